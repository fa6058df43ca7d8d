// Keyboard-mode scanners: their key events turned into the exact code by the scanner's own
// layout, whatever the desktop's (real event streams: press and release order, Shift around
// capitals, autorepeat, Caps Lock and AltGr as the scanner sends them, Alt with keypad digits,
// control characters); and a scanner read as a reader through a stand-in for its device (a FIFO
// of input event records: this kernel has no uinput), keys lost by the system included.
#include "serial/hidpos_line.h"
#include "serial/input_line.h"
#include "serial/key_decoder.h"
#include "test_support.h"

#include "doubles/recording_injector.h"
#include "pty_line.h"

#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct Ev {
    int code;
    int value;
};
using Stream = QList<Ev>;

// A key pressed and let go; the same with a modifier held around it.
Stream tap(int code)
{
    return {{code, 1}, {code, 0}};
}
Stream with(int modifier, int code)
{
    return Stream{{modifier, 1}} + tap(code) + Stream{{modifier, 0}};
}
Stream shifted(int code)
{
    return with(KEY_LEFTSHIFT, code);
}
Stream altCode(const QList<int>& digits)
{
    Stream s{{KEY_LEFTALT, 1}};
    static const int keypad[10] = {KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4,
                                   KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};
    for (int d : digits)
        s += tap(keypad[d]);
    return s + Stream{{KEY_LEFTALT, 0}};
}

QString decoded(const QString& layout, const Stream& stream)
{
    KeyDecoder keys(layout);
    QByteArray out;
    for (const Ev& e : stream)
        out += keys.key(e.code, e.value);
    return QString::fromUtf8(out);
}

// A stand-in for an event device: a FIFO the test writes input event records into.
class FakeScanner
{
public:
    FakeScanner() : m_path(m_dir.filePath(QStringLiteral("event-kbd")))
    {
        if (::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0)
            // Read and write, so that opening it waits for nobody and Fyro never sees it end.
            m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    ~FakeScanner()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    QString path() const { return m_path; }
    // The events as a scanner sends them, 2 ms apart, each followed by its SYN_REPORT.
    bool send(const Stream& stream)
    {
        QByteArray bytes;
        for (const Ev& e : stream) {
            add(&bytes, EV_KEY, e.code, e.value);
            add(&bytes, EV_SYN, SYN_REPORT, 0);
            m_us += 2000;
        }
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    bool dropped()
    {
        QByteArray bytes;
        add(&bytes, EV_SYN, SYN_DROPPED, 0);
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    void pause(int ms) { m_us += ms * 1000LL; }
    // The writer goes away, as an unplugged device does.
    void unplug()
    {
        ::close(m_fd);
        m_fd = -1;
    }

private:
    void add(QByteArray* bytes, int type, int code, int value) const
    {
        input_event e{};
        e.input_event_sec = time_t(m_us / 1000000);
        e.input_event_usec = suseconds_t(m_us % 1000000);
        e.type = quint16(type);
        e.code = quint16(code);
        e.value = value;
        bytes->append(reinterpret_cast<const char*>(&e), sizeof e);
    }

    QTemporaryDir m_dir;
    QString m_path;
    int m_fd = -1;
    long long m_us = 1000000000;
};
// A HID POS input report as the common scanners send one: ID 2, length, AIM identifier, data
// padded to 56 bytes, a further identifier, a reserved byte, and the continuation bit.
QByteArray report(const QByteArray& symbology, const QByteArray& data, bool more)
{
    QByteArray r(hidpos::kReportSize, '\0');
    r[0] = 2;
    r[1] = char(data.size());
    r.replace(2, 3, symbology);
    r.replace(5, int(data.size()), data);
    r[61] = 's';
    r[63] = more ? 1 : 0;
    return r;
}
// A dialog on a pseudo-terminal of its own, typing through a recording injector, with Open
// pressed: its readers are then open.
struct Opened {
    explicit Opened(const QByteArray& ini)
    {
        usePorts({QStringLiteral("ttyS0")});
        DeliveryKit kit;
        kit.keys.reset(keys);
        kit.ownFocus = [] { return false; };
        if (!line.ok())
            return;
        d = fx.start({line.path()}, ini, std::move(kit));
        d->show();
        child<QPushButton>(d, "m_open")->click();
    }
    PtyLine line; // the dialog's own port
    DialogFixture fx;
    RecordingInjector* keys = new RecordingInjector; // the kit's
    Dialog* d = nullptr;
};
} // namespace

Q_DECLARE_METATYPE(Stream)

class KeysTest : public QObject
{
    Q_OBJECT

private slots:
    void streams_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<Stream>("stream");
        QTest::addColumn<QString>("code");
        QTest::newRow("us: capitals with Shift around them, digits, Enter")
            << "us" << shifted(KEY_A) + tap(KEY_B) + tap(KEY_1) + tap(KEY_MINUS) + tap(KEY_ENTER) << "Ab1-\r";
        QTest::newRow("us: Shift let go after the next key went down")
            << "us"
            << Stream{{KEY_LEFTSHIFT, 1}, {KEY_A, 1}, {KEY_A, 0}, {KEY_B, 1}, {KEY_LEFTSHIFT, 0}, {KEY_B, 0}}
            << "AB";
        QTest::newRow("de: Z and Y where a German scanner has them")
            << "de" << shifted(KEY_Y) + tap(KEY_Z) + shifted(KEY_7) << "Zy/";
        QTest::newRow("de read as us: what the desktop's layout would have made of it")
            << "us" << shifted(KEY_Y) + tap(KEY_Z) + shifted(KEY_7) << "Yz&";
        QTest::newRow("de: AltGr") << "de" << with(KEY_RIGHTALT, KEY_Q) << "@";
        QTest::newRow("fr: digits need Shift")
            << "fr" << shifted(KEY_1) + shifted(KEY_2) + tap(KEY_Q) + tap(KEY_A) << "12aq";
        QTest::newRow("ru") << "ru" << shifted(KEY_R) + tap(KEY_J) + tap(KEY_L) + tap(KEY_MINUS) + tap(KEY_5)
                            << "\u041a\u043e\u0434-5";
        QTest::newRow("Caps Lock as the scanner sends it")
            << "us" << tap(KEY_CAPSLOCK) + tap(KEY_A) + tap(KEY_1) + tap(KEY_CAPSLOCK) + tap(KEY_A) << "A1a";
        QTest::newRow("autorepeat is no character")
            << "us" << Stream{{KEY_A, 1}, {KEY_A, 2}, {KEY_A, 2}, {KEY_A, 0}} + tap(KEY_B) << "ab";
        QTest::newRow("Alt and keypad: the Windows code page")
            << "us" << altCode({0, 2, 3, 3}) + altCode({0, 1, 2, 8}) + tap(KEY_X) << "\u00e9\u20acx";
        QTest::newRow("Alt and keypad: the DOS code page") << "us" << altCode({1, 3, 0}) << "\u00e9";
        QTest::newRow("Alt and keypad on a German scanner") << "de" << altCode({0, 1, 9, 6}) << "\u00c4";
        QTest::newRow("a group separator as Ctrl+]")
            << "us" << tap(KEY_0) + tap(KEY_1) + with(KEY_LEFTCTRL, KEY_RIGHTBRACE) + tap(KEY_2)
            << "01\x1d"
               "2";
        QTest::newRow("Tab and the keypad's Enter")
            << "us" << tap(KEY_A) + tap(KEY_TAB) + tap(KEY_KPENTER) << "a\t\r";
    }
    void streams()
    {
        QFETCH(QString, layout);
        QFETCH(Stream, stream);
        QFETCH(QString, code);
        QCOMPARE(decoded(layout, stream), code);
    }

    void hidPosReports()
    {
        const hidpos::Report one = hidpos::parse(report("]E0", "4006381333931", false));
        QVERIFY(one.ok && !one.more);
        QCOMPARE(one.symbology, QByteArray("]E0"));
        QCOMPARE(one.data, QByteArray("4006381333931"));
        QVERIFY(hidpos::parse(report("]Q0", QByteArray(56, 'x'), true)).more);
        QByteArray other = report("]E0", "1", false);
        other[0] = 4; // another report of the device (its status)
        QVERIFY(!hidpos::parse(other).ok);
        QByteArray tooLong = report("]E0", "1", false);
        tooLong[1] = char(57);
        QVERIFY(!hidpos::parse(tooLong).ok);
    }

    // A HID POS scanner as a reader: a code over two reports handed over whole, its identifier
    // used by the format and never typed; the next code right after it is a code of its own.
    void aHidPosScannerAsAReader()
    {
        FakeScanner scanner; // a FIFO of reports here
        Opened o("[config]\nencoding=UTF8\nsuffix=|\n[other]\nwaittimes=40000\n[delivery]\nmethod=type\n"
                 "[format]\nformat=gs1\nhri=1\n[reader2]\nport=hidpos:" +
                 scanner.path().toUtf8() + "\n");
        QVERIFY(scanner.ok() && o.d);
        Dialog* d = o.d;
        RecordingInjector* keys = o.keys;
        auto* tray = d->findChild<QSystemTrayIcon*>();
        QTRY_VERIFY2(tray->toolTip().contains(QStringLiteral(": open")), qPrintable(tray->toolTip()));
        const QByteArray gs1 = "0109506000134352"
                               "17271231"
                               "10" +
                               QByteArray(20, 'L') +
                               "\x1d"
                               "21" +
                               QByteArray(20, 'S');
        QByteArray reports = report("]d2", gs1.left(56), true) + report("]d2", gs1.mid(56), false) +
                             report("]E0", "4006381333931", false);
        QVERIFY(::write(scanner.fd(), reports.constData(), size_t(reports.size())) == reports.size());
        QTRY_COMPARE_WITH_TIMEOUT(keys->typed,
                                  QStringLiteral("(01)09506000134352(17)271231(10)") +
                                      QString(20, QLatin1Char('L')) + QStringLiteral("(21)") +
                                      QString(20, QLatin1Char('S')) + QStringLiteral("|4006381333931|"),
                                  3000);
        child<QPushButton>(d, "m_open")->click();
    }

    // Which keyboard is the scanner: the one that types a burst faster than a hand, ended by Enter.
    void aScannerIsTheFastOne()
    {
        input_device::BurstWatch watch;
        long long t = 0;
        // The person's keyboard: quick typing, 80 ms a key, and Enter.
        for (int i = 0; i < 10; ++i)
            QVERIFY(!watch.press(1, t += 80000, KEY_A));
        QVERIFY(!watch.press(1, t += 80000, KEY_ENTER));
        // The scanner, 4 ms a key, with the keyboard's keys between: only its Enter says so.
        int device = -1;
        for (int i = 0; i < 12 && device < 0; ++i) {
            if (watch.press(2, t += 4000, i == 11 ? KEY_ENTER : KEY_1))
                device = 2;
            if (i == 5 && watch.press(1, t += 1000, KEY_ENTER))
                device = 1;
        }
        QCOMPARE(device, 2);
        // Too short a code to be sure of: three digits and Enter.
        input_device::BurstWatch fresh;
        for (int i = 0; i < 3; ++i)
            QVERIFY(!fresh.press(3, t += 4000, KEY_1));
        QVERIFY(!fresh.press(3, t += 4000, KEY_ENTER));
    }

    void layoutsNotKnownAreSaid()
    {
        QVERIFY(KeyDecoder(QStringLiteral("us")).ok());
        QVERIFY(!KeyDecoder(QStringLiteral("no-such-layout")).ok());
        TempCwd dir;
        dir.writeIni("[reader2]\nport=input:05e0:1200\nlayout=no-such-layout\n");
        const settings::Config config = settings::load(settings::kFileName);
        QCOMPARE(config.readers.size(), 1);
        QCOMPARE(config.readers[0].layout, QStringLiteral("us"));
        QVERIFY(config.lineProblems.join(QLatin1Char(' ')).contains(QLatin1String("[reader2] layout")));
    }

    // The scanner as a reader: its codes typed into the application whatever its layout, each
    // ended by its Enter; keys the system lost take their code with them, and it is said; the
    // device unplugged is said and opened again when it is back.
    void aScannerAsAReader()
    {
        FakeScanner scanner;
        Opened o("[config]\nencoding=UTF8\n[other]\nwaittimes=40000\n[delivery]\nmethod=type\n"
                 "[reader2]\nport=input:" +
                 scanner.path().toUtf8() + "\nlayout=de\nframe=cr\nprefix=S:\n");
        QVERIFY(scanner.ok() && o.d);
        Dialog* d = o.d;
        RecordingInjector* keys = o.keys;
        auto* tray = d->findChild<QSystemTrayIcon*>();
        QTRY_VERIFY2(tray->toolTip().contains(QStringLiteral(": open")), qPrintable(tray->toolTip()));
        QVERIFY(scanner.send(shifted(KEY_Y) + tap(KEY_Z) + tap(KEY_1) + tap(KEY_ENTER)));
        QTRY_COMPARE_WITH_TIMEOUT(keys->typed, QStringLiteral("S:Zy1"), 3000);
        // Keys lost in the middle of a code: the whole of it is left out, the next one is whole.
        QVERIFY(scanner.send(tap(KEY_2) + tap(KEY_3)));
        QVERIFY(scanner.dropped());
        QVERIFY(scanner.send(tap(KEY_4) + tap(KEY_ENTER)));
        scanner.pause(300);
        QVERIFY(scanner.send(tap(KEY_5) + tap(KEY_6) + tap(KEY_ENTER)));
        QTRY_COMPARE_WITH_TIMEOUT(keys->typed, QStringLiteral("S:Zy1S:56"), 3000);
        QTRY_VERIFY2(noticeText().contains(QLatin1String("dropped some of the keys")),
                     qPrintable(noticeText()));
        scanner.unplug();
        QTRY_VERIFY2_WITH_TIMEOUT(tray->toolTip().contains(QStringLiteral(": closed")),
                                  qPrintable(tray->toolTip()), 3000);
        child<QPushButton>(d, "m_open")->click();
    }
};

QTEST_MAIN(KeysTest)
#include "tst_keys.moc"
