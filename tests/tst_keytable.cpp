// The one table every way in types by: each key delivery sends, and what each character of a
// text becomes in its place in the text.
#include "way_in/key_injector.h"
#include "way_in/key_table.h"

#include <QTest>
#include <xkbcommon/xkbcommon.h>

class KeyTableTest : public QObject
{
    Q_OBJECT
private slots:
    void keys()
    {
        const std::pair<int, xkb_keysym_t> table[] = {
            {vk::Enter, XKB_KEY_Return},      {vk::Tab, XKB_KEY_Tab},   {vk::Up, XKB_KEY_Up},
            {vk::Down, XKB_KEY_Down},         {vk::Left, XKB_KEY_Left}, {vk::Right, XKB_KEY_Right},
            {vk::Control, XKB_KEY_Control_L}, {vk::V, XKB_KEY_v},       {0x41, 0},
        };
        for (const auto& [key, sym] : table)
            QCOMPARE(key_table::ofKey(key), sym);
    }

    // Each row: a text, and what each of its characters becomes (0: nothing).
    void typed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<uint>>("syms");
        QTest::newRow("letters, shifted or not") << "aZ" << QList<uint>{XKB_KEY_a, XKB_KEY_Z};
        QTest::newRow("beyond Latin-1")
            << "\u00e9\u6771\u20ac" << QList<uint>{XKB_KEY_eacute, 0x1006771, XKB_KEY_EuroSign};
        QTest::newRow("space and tab") << " \t" << QList<uint>{XKB_KEY_space, XKB_KEY_Tab};
        QTest::newRow("CR, LF") << "\r\n" << QList<uint>{XKB_KEY_Return, 0}; // CR LF is one Return
        QTest::newRow("LF CR") << "\n\r" << QList<uint>{XKB_KEY_Return, XKB_KEY_Return};
        QTest::newRow("CR CR LF") << "\r\r\n" << QList<uint>{XKB_KEY_Return, XKB_KEY_Return, 0};
        QTest::newRow("LF alone, in a code") << "a\nb" << QList<uint>{XKB_KEY_a, XKB_KEY_Return, XKB_KEY_b};
        QTest::newRow("controls are no key")
            << QString::fromLatin1("\x1b\x08\x02\x03\x1d\x7f", 6) << QList<uint>{0, 0, 0, 0, 0, 0};
    }
    void typed()
    {
        QFETCH(QString, text);
        QFETCH(QList<uint>, syms);
        const std::u32string chars = text.toStdU32String();
        QCOMPARE(chars.size(), size_t(syms.size()));
        for (size_t i = 0; i < chars.size(); ++i)
            QCOMPARE(key_table::ofTyped(chars, i), syms.at(int(i)));
    }
};

QTEST_MAIN(KeyTableTest)
#include "tst_keytable.moc"
