// Code delivery with a recording injector: texts, key streams, the clipboard and pacing.
#include "keys/code_delivery.h"
#include "keys/delivery_queue.h"
#include "keys/null_injector.h"
#include "keys/paste_backend.h"
#include "keys/recording_injector.h"
#include "test_support.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTextCodec>
#include <cstring>

using Events = std::vector<RecordingInjector::Event>;
Q_DECLARE_METATYPE(Events)

namespace
{

char* block(const QByteArray& code)
{
    char* b = new char[5000];
    std::memcpy(b, code.constData(), size_t(code.size()));
    b[code.size()] = '\0';
    return b;
}

Events chord()
{
    return {{vk::Control, true}, {vk::V, true}, {vk::V, false}, {vk::Control, false}};
}

Events tap(int key)
{
    return {{key, true}, {key, false}};
}

Events operator+(Events a, const Events& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

class DeliveryTest : public QObject
{
    Q_OBJECT
private slots:
    void keyStreams_data()
    {
        QTest::addColumn<int>("end1");
        QTest::addColumn<int>("end2");
        QTest::addColumn<Events>("events");
        QTest::newRow("both none") << 0 << 0 << chord();
        QTest::newRow("none then Tab") << 0 << 2 << chord() + tap(vk::Tab);
        QTest::newRow("Enter twice") << 1 << 1 << chord() + tap(vk::Enter) + tap(vk::Enter);
        QTest::newRow("Up then Right") << 3 << 6 << chord() + tap(vk::Up) + tap(vk::Right);
        QTest::newRow("Down, Left") << 4 << 5 << chord() + tap(vk::Down) + tap(vk::Left);
        QTest::newRow("out of range") << 7 << -1 << chord();
    }
    void keyStreams()
    {
        QFETCH(int, end1);
        QFETCH(int, end2);
        QFETCH(Events, events);
        RecordingInjector keys;
        DeliveryForm form;
        form.end1 = end1;
        form.end2 = end2;
        deliverCode(keys, *QGuiApplication::clipboard(), form, "x");
        QVERIFY(keys.events == events);
    }

    void texts_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("text");
        QTest::newRow("wrapped") << QByteArray("4006381333931") << 1 << "["
                                 << "]"
                                 << "[4006381333931]";
        QTest::newRow("NUL inside") << QByteArray("ab\0cd", 5) << 1 << ""
                                    << ""
                                    << "ab";
        QTest::newRow("NUL first") << QByteArray("\0cd", 3) << 1 << "<"
                                   << ">"
                                   << "<>";
        QTest::newRow("NUL first, nothing around") << QByteArray("\0cd", 3) << 0 << ""
                                                   << ""
                                                   << "";
        QTest::newRow("UTF8 C3 A9") << QByteArray("\xc3\xa9") << 1 << ""
                                    << "" << QStringLiteral("\u00e9");
        QTest::newRow("ANSI C3 A9") << QByteArray("\xc3\xa9") << 0 << ""
                                    << "" << QStringLiteral("\u00c3\u00a9");
    }
    void texts()
    {
        QFETCH(QByteArray, code);
        QFETCH(int, encoding);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, text);
        // A Western European 8-bit code page stands for the local one.
        QTextCodec* old = QTextCodec::codecForLocale();
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("what was there before"));
        RecordingInjector keys;
        std::unique_ptr<char[]> b(block(code));
        deliverCode(keys, *clipboard, DeliveryForm{prefix, suffix, encoding, 0, 0}, b.get());
        QTextCodec::setCodecForLocale(old);
        QCOMPARE(clipboard->text(), text);
        QVERIFY(keys.events == chord()); // sent even for an empty text
    }

    // Codes wait their turn: the next one is pasted only after the previous paste had its time.
    void queuedInOrder()
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        QString prefix = QStringLiteral("A-");
        DeliveryQueue queue(clipboard, [&] { return DeliveryForm{prefix, QString(), 1, 1, 0}; });
        auto* keys = new RecordingInjector;
        queue.setInjector(std::unique_ptr<KeyInjector>(keys));
        QElapsedTimer clock;
        clock.start();
        queue.enqueue(block("1"));
        queue.enqueue(block("2"));
        queue.enqueue(block("3"));
        QCOMPARE(clipboard->text(), QStringLiteral("A-1"));
        QCOMPARE(queue.waiting(), 2);
        prefix = QStringLiteral("B-"); // read when each delivery starts
        QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(), QStringLiteral("B-2"), 2000);
        QVERIFY(clock.elapsed() >= PasteBackend::kPasteWaitMs - 20);
        QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(), QStringLiteral("B-3"), 2000);
        QCOMPARE(queue.waiting(), 0);
        QCOMPARE(keys->events.size(), size_t(3 * 6));
    }

    // Blocks still waiting when the program ends are released with the queue.
    void waitingBlocksReleased()
    {
        DeliveryQueue queue(QGuiApplication::clipboard(), [] { return DeliveryForm{}; });
        queue.setInjector(std::make_unique<RecordingInjector>());
        for (int i = 0; i < 5; ++i)
            queue.enqueue(block("leak?"));
        QCOMPARE(queue.waiting(), 4);
    }

    void toldOnceWhenKeysCannotBeSent()
    {
        DeliveryQueue queue(QGuiApplication::clipboard(), [] { return DeliveryForm{}; });
        queue.setInjector(std::make_unique<NullInjector>());
        QSignalSpy told(&queue, &DeliveryQueue::keysUnavailable);
        queue.enqueue(block("one"));
        queue.enqueue(block("two"));
        QTRY_COMPARE_WITH_TIMEOUT(queue.waiting(), 0, 2000);
        QCOMPARE(told.count(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("two"));
    }

    // Through the dialog's slot: the form's current values are used, and they may change between codes.
    void dialogUsesTheFormOfTheMoment()
    {
        TempCwd dir;
        usePorts({});
        Dialog d;
        auto* keys = new RecordingInjector;
        d.findChild<DeliveryQueue*>()->setInjector(std::unique_ptr<KeyInjector>(keys));
        child<QLineEdit>(&d, "m_prefix")->setText(QStringLiteral("<"));
        child<QLineEdit>(&d, "m_suffix")->setText(QStringLiteral(">"));
        child<QComboBox>(&d, "m_encoding")->setCurrentIndex(1);
        child<QComboBox>(&d, "m_end1")->setCurrentIndex(2);
        QVERIFY(QMetaObject::invokeMethod(&d, "slo_receiveCode", Q_ARG(char*, block("\xe4\xb8\xad")),
                                          Q_ARG(int, 3)));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("<\u4e2d>"));
        QVERIFY(keys->events == chord() + tap(vk::Tab));
        child<QComboBox>(&d, "m_end1")->setCurrentIndex(0);
        child<QComboBox>(&d, "m_end2")->setCurrentIndex(1);
        QVERIFY(QMetaObject::invokeMethod(&d, "slo_receiveCode", Q_ARG(char*, block("z")), Q_ARG(int, 1)));
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("<z>"), 2000);
        QVERIFY(keys->events == chord() + tap(vk::Tab) + chord() + tap(vk::Enter));
    }
};

QTEST_MAIN(DeliveryTest)
#include "tst_delivery.moc"
