// "ANSI": the code page of the locale, or the one fyro.ini names, decoded the same in every build.
#include "delivery/code_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdio>
#include <iconv.h>
#include <iterator>
#include <string>

class CodePageTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_locales;

    // What this test program prints, run again with `args` under `locale` (from m_locales).
    QByteArray underLocale(const QString& locale, const QStringList& args)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LOCPATH"), m_locales.path());
        env.insert(QStringLiteral("LC_ALL"), locale);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), args);
        if (!child.waitForFinished(60000))
            return QByteArrayLiteral("(hung)");
        return child.readAllStandardOutput().trimmed();
    }

    // Decodes `bytes` in a process of its own started under `locale`.
    QString decodedUnder(const QString& locale, const QByteArray& bytes)
    {
        return QString::fromUtf8(QByteArray::fromHex(
            underLocale(locale, {QStringLiteral("--decode"), QString::fromLatin1(bytes.toHex())})));
    }

private slots:
    void initTestCase()
    {
        // The locales are made here, so the test needs none installed.
        for (const auto& [source, charmap] :
             {std::pair{"en_US", "ISO-8859-1"}, {"zh_CN", "GBK"}, {"ru_RU", "KOI8-R"}}) {
            const QString name = QStringLiteral("%1.%2").arg(QLatin1String(source), QLatin1String(charmap));
            const int rc =
                QProcess::execute(QStringLiteral("localedef"),
                                  {QStringLiteral("-i"), QLatin1String(source), QStringLiteral("-f"),
                                   QLatin1String(charmap), m_locales.filePath(name)});
            if (rc != 0 && rc != 1) // 1: made, with warnings
                QSKIP("localedef cannot make the test's locales (package locales)");
        }
    }

    void named_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("Latin-1") << QByteArray("ISO-8859-1") << QByteArray("caf\xe9")
                                 << QStringLiteral("caf\u00e9");
        QTest::newRow("GBK") << QByteArray("GBK") << QByteArray("\xb6\xab\xbe\xa9-1")
                             << QStringLiteral("\u4e1c\u4eac-1");
        QTest::newRow("Big5") << QByteArray("Big5")
                              << QByteArray("\xaa"
                                            "F\xa8\xca")
                              << QStringLiteral("\u6771\u4eac");
        QTest::newRow("Shift_JIS") << QByteArray("Shift_JIS") << QByteArray("\x93\x8c\x8b\x9e")
                                   << QStringLiteral("\u6771\u4eac");
        QTest::newRow("GBK, a lead byte cut off at the end")
            << QByteArray("GBK") << QByteArray("A\xb6") << QStringLiteral("A\ufffd");
        QTest::newRow("GBK, a byte that starts nothing, then more") << QByteArray("GBK")
                                                                    << QByteArray("A\xff"
                                                                                  "B\xb6\xab")
                                                                    << QStringLiteral("A\ufffd"
                                                                                      "B\u4e1c");
        QTest::newRow("UTF-8 as a code page")
            << QByteArray("UTF-8") << QByteArray("\xc3\xa9") << QStringLiteral("\u00e9");
    }
    void named()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QVERIFY(code_page::setAnsi(name));
        QCOMPARE(code_page::decodeAnsi(bytes.constData()), text);
        QVERIFY(code_page::setAnsi(QByteArray()));
    }

    void unknownNameKeepsTheLocales()
    {
        QVERIFY(code_page::setAnsi("GBK"));
        QVERIFY(!code_page::setAnsi("NO-SUCH-PAGE"));
        QCOMPARE(code_page::ansiName(), QByteArray("GBK")); // the last good one stays
        QVERIFY(code_page::setAnsi(QByteArray()));
        QVERIFY(code_page::ansiName() != "GBK");
    }

    // Without a name, the codeset of the locale the program was started in.
    void locales_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ISO-8859-1") << "en_US.ISO-8859-1" << QByteArray("caf\xe9")
                                    << QStringLiteral("caf\u00e9");
        QTest::newRow("GBK") << "zh_CN.GBK" << QByteArray("\xb6\xab\xbe\xa9")
                             << QStringLiteral("\u4e1c\u4eac");
        QTest::newRow("KOI8-R") << "ru_RU.KOI8-R" << QByteArray("\xf0\xd2\xc9")
                                << QStringLiteral("\u041f\u0440\u0438");
        QTest::newRow("C.UTF-8") << "C.UTF-8" << QByteArray("caf\xc3\xa9") << QStringLiteral("caf\u00e9");
        // The C locale's ASCII would lose every byte above 127; it is read byte for byte.
        QTest::newRow("C") << "C" << QByteArray("caf\xe9") << QStringLiteral("caf\u00e9");
    }
    void locales()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodedUnder(locale, bytes), text);
    }

    // Random bytes, decoded as the C library's iconv decodes them: a bad byte is one U+FFFD and
    // the rest follows unchanged; U+FEFF and U+FFFE are characters like any other.
    void likeIconv_data()
    {
        QTest::addColumn<QString>("locale");
        for (const char* locale : {"C", "C.UTF-8", "en_US.ISO-8859-1", "zh_CN.GBK"})
            QTest::newRow(locale) << QString::fromLatin1(locale);
    }
    void likeIconv()
    {
        QFETCH(QString, locale);
        const QStringList said =
            QString::fromLatin1(underLocale(locale, {QStringLiteral("--compare"), QStringLiteral("3000")}))
                .split(QLatin1Char(' '));
        QVERIFY2(said.size() >= 2 && said.at(1) == QLatin1String("0"),
                 qPrintable(said.join(QLatin1Char(' '))));
    }
};

namespace
{
// The C library's own iconv, straight to code points: a byte that starts no character, or a
// character cut off at the end, is one U+FFFD, and decoding goes on after it.
std::u32string referenceDecode(const QByteArray& from, const QByteArray& code)
{
    iconv_t cd = iconv_open("UTF-32LE", from.constData());
    std::u32string out;
    char* in = const_cast<char*>(code.constData());
    size_t inLeft = size_t(code.size());
    while (inLeft > 0) {
        char32_t buffer[64];
        char* o = reinterpret_cast<char*>(buffer);
        size_t oLeft = sizeof buffer;
        const size_t done = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, (sizeof buffer - oLeft) / sizeof(char32_t));
        if (done == size_t(-1) && errno != E2BIG) {
            out += U'\ufffd';
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

// Random codes, rich in what trips decoders up: byte-order marks in every form, bytes that start
// no character, characters cut off.
QByteArray randomCode(QRandomGenerator& random)
{
    static const QByteArray pieces[] = {"\xef\xbb\xbf", "\xef\xbf\xbe", "\xfe\xff", "\xff\xfe", "\xc3",
                                        "\xe4\xb8",     "\x80",         "ABC",      "\xb6\xab", "\xa1"};
    QByteArray code;
    const int n = 1 + int(random.bounded(12));
    for (int i = 0; i < n; ++i) {
        if (random.bounded(2))
            code += pieces[random.bounded(int(std::size(pieces)))];
        else
            code += char(1 + random.bounded(255));
    }
    return code;
}

// In a process started under a locale: decodes random codes as the program does and with the
// reference; prints how many differ, and the first that does.
int compareWithIconv(int count)
{
    QRandomGenerator random(20261216);
    int differ = 0;
    QByteArray first;
    const QByteArray page = code_page::ansiName();
    for (int i = 0; i < count; ++i) {
        const QByteArray code = randomCode(random);
        if (code_page::decodeAnsi(code.constData()).toStdU32String() != referenceDecode(page, code)) {
            if (!differ++)
                first = code.toHex();
        }
    }
    std::printf("%s %d %s\n", page.constData(), differ, first.constData());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--compare") == 0) {
        QCoreApplication app(argc, argv);
        return compareWithIconv(QByteArray(argv[2]).toInt());
    }
    if (argc == 3 && qstrcmp(argv[1], "--decode") == 0) {
        QCoreApplication app(argc, argv); // sets the locale from the environment, as the program's does
        const QByteArray code = QByteArray::fromHex(argv[2]);
        std::printf("%s\n", code_page::decodeAnsi(code.constData()).toUtf8().toHex().constData());
        return 0;
    }
    QCoreApplication app(argc, argv);
    CodePageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_codepage.moc"
