// The whole road on a real X server: bytes on a pseudo-terminal, the real worker, the real
// delivery with XTest, and a real target application receiving the pastes and the end keys.
#include "delivery/delivery_queue.h"
#include "pty_line.h"
#include "test_support.h"
#include "way_in/key_injector.h"
#include "way_in/platform_kit.h"

#include <QClipboard>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <csignal>
#include <cstring>
#include <thread>

// Sends the keys on with the real injector and notes, at every paste, what the clipboard holds
// and how many codes are still waiting behind it.
class PasteLog : public KeyInjector
{
public:
    explicit PasteLog(std::unique_ptr<KeyInjector> real) : m_real(std::move(real)) {}

    bool canSendKeys() const override { return m_real && m_real->canSendKeys(); }
    void press(int key) override
    {
        if (key == vk::V) {
            pasted << QGuiApplication::clipboard()->text();
            mostWaiting = std::max(mostWaiting, queue->waiting());
        }
        m_real->press(key);
    }
    void release(int key) override { m_real->release(key); }

    QStringList pasted;
    int mostWaiting = 0;
    DeliveryQueue* queue = nullptr;

private:
    std::unique_ptr<KeyInjector> m_real;
};

// What a Fyro killed in the middle of a code leaves: a key held on the XTest device and a spare
// keycode bound to a character the layout lacks. The child takes the platform's keys, as Fyro
// does, holds Control (as in the middle of a paste), types that character, and dies.
constexpr char kDieTyping[] = "--die-typing";

[[noreturn]] void dieTyping(int argc, char** argv)
{
    QApplication app(argc, argv);
    DeliveryKit kit =
        way_in::makeKit(way_in::choose(way_in::probe([](const char* n) { return qgetenv(n); })));
    kit.keys->press(vk::Control);
    kit.keys->typeText(U"\u03a9");
    std::fputs("typing\n", stdout);
    std::fflush(stdout);
    for (;;)
        pause(); // killed by the test
}

// The keys the server has down now, on any device, and the spare keycodes claimed.
struct KeyboardState {
    QList<int> down;
    long claims = 0;
};

KeyboardState keyboardState()
{
    KeyboardState state;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return state;
    char keys[32] = {};
    XQueryKeymap(d, keys);
    for (int code = 8; code < 256; ++code)
        if (keys[code / 8] & (1 << (code % 8)))
            state.down << code;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_FYRO_SPARE_KEYCODES", False), 0, 4096, False,
                       XA_INTEGER, &type, &format, &count, &after, &data);
    state.claims = long(count);
    if (data)
        XFree(data);
    XCloseDisplay(d);
    return state;
}

class RoadTest : public QObject
{
    Q_OBJECT
    QProcess m_target;
    QString m_out;
    std::unique_ptr<TempCwd> m_cwd;

    bool run(const QString& program, const QStringList& args)
    {
        return QProcess::execute(program, args) == 0;
    }

    // Starts the target and gives it the keyboard focus.
    void startTarget(const QString& mode)
    {
        m_out = m_cwd->file(QStringLiteral("target.txt"));
        m_target.start(QStringLiteral(FYRO_TARGET), {mode, m_out});
        QVERIFY(m_target.waitForStarted());
        QVERIFY(run("xdotool", {"search", "--sync", "--name", "^fyro-target$", "windowactivate", "--sync"}));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_out), 5000);
        QTest::qWait(200);
    }
    QString target() const
    {
        QFile f(m_out);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The pieces of this X11 session, as the program makes them.
    static DeliveryKit platformKit()
    {
        const SessionFacts session = way_in::probe([](const char* name) { return qgetenv(name); });
        return way_in::makeKit(way_in::choose(session));
    }

    // The dialog, never shown, so the target keeps the focus.
    std::unique_ptr<Dialog> dialogOn(const QString& port, const QByteArray& ini, DeliveryKit keys)
    {
        m_cwd->writeIni(ini);
        usePorts({port});
        return newDialog(std::move(keys));
    }

    void twoHundredCodes()
    {
        PtyLine line;
        DeliveryKit kit = platformKit();
        QVERIFY(kit.keys);
        auto* watch = new PasteLog(std::move(kit.keys));
        kit.keys.reset(watch);
        auto d = dialogOn(line.path(), "[other]\nwaittimes=1000\n[config]\nendkey1=Enter\nencoding=UTF8\n",
                          std::move(kit));
        watch->queue = d->findChild<DeliveryQueue*>();
        QVERIFY(watch->queue);
        startTarget(QStringLiteral("lines"));
        child<QPushButton>(d.get(), "m_open")->click();
        QStringList sent;
        for (int i = 0; i < 200; ++i)
            sent << QStringLiteral("CODE-%1").arg(1000 + i);
        std::thread device([&] {
            for (const QString& code : sent) {
                line.write(code.toLatin1());
                std::this_thread::sleep_for(std::chrono::microseconds(code.endsWith('0') ? 2000 : 3000));
            }
        });
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000 && watch->pasted.join(QString()) != sent.join(QString()))
            QTest::qWait(50);
        device.join();
        QTRY_COMPARE_WITH_TIMEOUT(target().split('\n', Qt::SkipEmptyParts).size(), watch->pasted.size(),
                                  5000);
        QTest::qWait(300);

        // Framing: every byte handed over once, in order.
        QCOMPARE(watch->pasted.join(QString()), sent.join(QString()));
        // Delivery: the target holds exactly what was pasted, line by line, though the codes
        // came faster than they could be delivered.
        QCOMPARE(target().split('\n', Qt::SkipEmptyParts), watch->pasted);
        QVERIFY2(watch->mostWaiting >= 2, "deliveries never queued up");
        // A pseudo-terminal hands written bytes to the reader from a kernel worker; on a busy
        // machine two writes 2 ms apart now and then reach the reader together, and no reader
        // can then see the silence between them. Count those, and fail if it is more than now
        // and then.
        const int together = int(sent.size() - watch->pasted.size());
        if (together)
            qInfo("%d time(s) two codes reached the reader together", together);
        QVERIFY2(together <= 10, "codes joined far more often than the line can explain");
    }

private slots:
    void init() { m_cwd = std::make_unique<TempCwd>(); }
    void cleanup()
    {
        m_target.kill();
        m_target.waitForFinished();
        m_cwd.reset();
    }

    void pasteTabAndEnterReachTheTarget()
    {
        startTarget(QStringLiteral("fields"));
        DeliveryKit kit = platformKit();
        QVERIFY(kit.keys && kit.keys->canSendKeys());
        DeliveryQueue queue(std::move(kit), [] { return DeliveryForm{"<", ">", 1, 2, 0}; });
        char* b = new char[5000];
        qstrcpy(b, "\xc3\xa9t\xc3\xa9");
        queue.enqueue(b, int(qstrlen(b)));
        QTRY_VERIFY_WITH_TIMEOUT(target().contains(QStringLiteral("first=<\u00e9t\u00e9>\n")), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(target().contains("focus=second"), 5000);

        DeliveryQueue enter(platformKit(), [] { return DeliveryForm{"", "", 1, 0, 1}; });
        b = new char[5000];
        qstrcpy(b, "next");
        QTest::qWait(400);
        enter.enqueue(b, int(qstrlen(b)));
        QTRY_VERIFY_WITH_TIMEOUT(target().contains("second=next\n"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(target().contains("enters=1"), 5000);
    }

    // However Fyro ends, its guard gives the keyboard back at once, with no other Fyro started.
    void keyboardGivenBackWhenKilled()
    {
        for (int signal : {SIGKILL, SIGSEGV}) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {kDieTyping, "-platform", "xcb"});
            QVERIFY(child.waitForReadyRead(10000));
            QCOMPARE(child.readAllStandardOutput(), QByteArray("typing\n"));
            const KeyboardState typing = keyboardState();
            QVERIFY2(!typing.down.isEmpty() && typing.claims > 0,
                     "the child holds no key and binds no spare");
            ::kill(pid_t(child.processId()), signal);
            QVERIFY(child.waitForFinished(5000));
            QTRY_VERIFY_WITH_TIMEOUT(keyboardState().down.isEmpty() && keyboardState().claims == 0, 3000);
        }
    }

    void wholeRoadUsLayout()
    {
        QVERIFY(run("setxkbmap", {"us"}));
        twoHundredCodes();
    }

    void wholeRoadGermanLayout()
    {
        QVERIFY(run("setxkbmap", {"de"}));
        twoHundredCodes();
        run("setxkbmap", {"us"});
    }
};

// The platform kit starts its helpers (the keyboard guard) as this same program.
int main(int argc, char** argv)
{
    if (way_in::startedAsHelper(argc, argv))
        return way_in::runHelper(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], kDieTyping) == 0)
        dieTyping(argc, argv);
    QApplication app(argc, argv);
    RoadTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_road.moc"
