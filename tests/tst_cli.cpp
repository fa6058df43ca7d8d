// The command line, and the platform chosen where the user did not name one.
#include "app/command_line.h"
#include "app/platform_choice.h"
#include "way_in/way_choice.h"

#include <QTest>
#include <vector>

// Table-driven checks of three decisions: what a command line leads to, which way in suits a
// session, and whether a platform is set for Qt. Each slot ending in _data fills a table, and Qt
// Test then runs the slot of the same name once per row, where QFETCH reads the columns back by
// name and type. The session facts and the environment come from the rows, not from the machine,
// so the results for them do not depend on where the test runs.
class CliTest : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("run");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out"); // the start of standard output
        QTest::addColumn<QString>("err"); // the start of standard error
        // Only as many characters as a row gives are compared: for "Usage: " the first 7. An empty
        // string accepts whatever was printed.
        QTest::newRow("nothing") << QStringList() << true << 0 << ""
                                 << "";
        QTest::newRow("--version") << QStringList{"--version"} << false << 0 << "fyro 1.0\n"
                                   << "";
        QTest::newRow("-v") << QStringList{"-v"} << false << 0 << "fyro 1.0\n"
                            << "";
        QTest::newRow("--help") << QStringList{"--help"} << false << 0 << "Usage: "
                                << "";
        QTest::newRow("-h") << QStringList{"-h"} << false << 0 << "Usage: "
                            << "";
        // Wrong usage is told apart by exit code 2 and a message on standard error; help and
        // version end with 0.
        QTest::newRow("unknown option") << QStringList{"--bogus"} << false << 2 << ""
                                        << "fyro: Unknown option 'bogus'.\nTry 'fyro --help'";
        QTest::newRow("an argument") << QStringList{"ttyUSB0"} << false << 2 << ""
                                     << "fyro: unexpected argument 'ttyUSB0'.";
        // "offscreen" belongs to the option before it, so it must not be refused as a stray
        // argument the way "ttyUSB0" is.
        QTest::newRow("Qt's -platform") << QStringList{"-platform", "offscreen"} << true << 0 << ""
                                        << "";
        QTest::newRow("Qt's -style and -reverse")
            << QStringList{"-style", "fusion", "-reverse"} << true << 0 << ""
            << "";
        QTest::newRow("-platform without its value") << QStringList{"-platform"} << false << 2 << ""
                                                     << "fyro: ";
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, run);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // Owns the bytes that argv points into, so it must outlive the call to parse(). The first
        // entry is the program name, as in a real argv.
        std::vector<QByteArray> storage{QByteArrayLiteral("fyro")};
        for (const QString& a : args)
            storage.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        // The reference is not const, so data() detaches from shared or literal bytes such as
        // "fyro" and gives a writable pointer into the element itself.
        for (QByteArray& a : storage)
            argv.push_back(a.data());
        // C programs expect argv[argc] to be null. The terminator is not counted: "-platform
        // offscreen" gives argc 3 and four entries.
        argv.push_back(nullptr);
        const command_line::Outcome outcome = command_line::parse(int(storage.size()), argv.data());
        QCOMPARE(outcome.run, run);
        QCOMPARE(outcome.exitCode, exitCode);
        QVERIFY2(outcome.out.left(out.size()) == out, qPrintable(outcome.out));
        QVERIFY2(outcome.err.left(err.size()) == err, qPrintable(outcome.err));
        // Matches the long form alone, so the "-h" row skips these checks.
        if (args.contains(QStringLiteral("--help"))) {
            QVERIFY(!outcome.out.contains(QStringLiteral("platform"))); // Qt's own stay out of the help
            QVERIFY(outcome.out.contains(QStringLiteral("man fyro")) &&
                    outcome.out.contains(QStringLiteral("manual.html")));
        }
    }

    // The way in, from what the session offers, and the platform that goes with it.
    void wayIn_data()
    {
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<bool>("x11");
        QTest::addColumn<bool>("virtualKeyboard");
        QTest::addColumn<bool>("portal");
        // The enum travels as an int, which needs no metatype declaration; a failed comparison
        // then prints numbers.
        QTest::addColumn<int>("way");
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<bool>("partial");
        // wayland, x11, virtual keyboard, portal -> way, platform, partial
        QTest::newRow("X11 session") << false << true << false << false << int(WayIn::XTest) << QByteArray()
                                     << false;
        // X11 is on offer here too, yet the compositor's virtual keyboard wins and the platform
        // stays Wayland.
        QTest::newRow("wlroots compositor")
            << true << true << true << false << int(WayIn::VirtualKeyboard) << QByteArray("wayland") << false;
        QTest::newRow("wlroots without XWayland")
            << true << false << true << false << int(WayIn::VirtualKeyboard) << QByteArray("wayland")
            << false;
        QTest::newRow("GNOME or KDE: the portal")
            << true << true << false << true << int(WayIn::Portal) << QByteArray("wayland") << false;
        // The one row that expects a partial way in: keys go through XWayland, so the platform has
        // to be xcb although the session is Wayland.
        QTest::newRow("no virtual keyboard, no portal, XWayland")
            << true << true << false << false << int(WayIn::XWaylandOnly) << QByteArray("xcb") << true;
        QTest::newRow("nothing offered, no XWayland (weston)")
            << true << false << false << false << int(WayIn::None) << QByteArray("wayland") << false;
        // Without Wayland the expected platform is empty, here as in the X11 session.
        QTest::newRow("no display at all")
            << false << false << false << false << int(WayIn::None) << QByteArray() << false;
    }
    void wayIn()
    {
        QFETCH(bool, wayland);
        QFETCH(bool, x11);
        QFETCH(bool, virtualKeyboard);
        QFETCH(bool, portal);
        QFETCH(int, way);
        QFETCH(QByteArray, platform);
        QFETCH(bool, partial);
        SessionFacts facts;
        facts.wayland = wayland;
        facts.x11 = x11;
        facts.virtualKeyboard = virtualKeyboard;
        facts.portalKeyboard = portal;
        const WayChoice choice = way_in::choose(facts);
        QCOMPARE(int(choice.way), way);
        QCOMPARE(choice.platform, platform);
        QCOMPARE(choice.partial, partial);
        // Ties the report to the reason given with the choice, without fixing the wording of
        // either.
        QVERIFY(way_in::report(facts, choice).contains(choice.why));
    }

    // The user's own choice of platform stands over Fyro's.
    void platform_data()
    {
        QTest::addColumn<QString>("environment"); // NAME=value, separated by blanks
        QTest::addColumn<bool>("platformArgument");
        QTest::addColumn<QByteArray>("chosen");
        QTest::newRow("Fyro's") << "DISPLAY=:0 WAYLAND_DISPLAY=w" << false << QByteArray("xcb");
        // An empty result means no platform is imposed, so the user's variable stands.
        QTest::newRow("the user's variable") << "QT_QPA_PLATFORM=wayland" << false << QByteArray();
        QTest::newRow("the user's -platform") << "" << true << QByteArray();
    }
    void platform()
    {
        QFETCH(QString, environment);
        QFETCH(bool, platformArgument);
        QFETCH(QByteArray, chosen);
        QHash<QByteArray, QByteArray> env;
        // Splits at the first "=" only: "DISPLAY=:0" gives "DISPLAY" and ":0", and a further "="
        // would stay in the value. Skipping empty parts makes "" an environment with no variables.
        for (const QString& pair : environment.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            env.insert(pair.section(QLatin1Char('='), 0, 0).toLatin1(),
                       pair.section(QLatin1Char('='), 1).toLatin1());
        // A name not in the hash yields a null QByteArray, which stands for an unset variable. The
        // last argument is the same in each row, so the result is either "xcb" or empty.
        QCOMPARE(platform_choice::choose([&](const char* name) { return env.value(name); }, platformArgument,
                                         QByteArrayLiteral("xcb")),
                 chosen);
    }
};

// This main creates no application object, so the functions under test cannot count on one being
// there.
QTEST_APPLESS_MAIN(CliTest)
#include "tst_cli.moc"
