/*
 * Turns the program's arguments into an Outcome for main() to act on; it prints nothing and does
 * none of the requested jobs itself. parse() has a temporary QCoreApplication and a
 * QCommandLineParser read the arguments, and decide() picks one action from what was set. Misuse
 * ends with code 2 and a message for standard error. A result with `run` false may still carry a
 * job flag such as `diagnose`, so the caller has to look at those flags before it ends on `run`.
 */
#include "command_line.h"

#include "ui/settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace command_line
{
namespace
{
// Builds a result that stops the normal start. The texts are only carried here; main() writes them
// out.
Outcome ended(int exitCode, const QString& out, const QString& err)
{
    Outcome outcome;
    outcome.run = false;
    outcome.exitCode = exitCode;
    outcome.out = out;
    outcome.err = err;
    return outcome;
}
} // namespace

namespace
{
// Fyro's own options, in the order --help lists them.
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version and exit.")};
    QCommandLineOption diagnose{QStringLiteral("diagnose"),
                                QStringLiteral("Print the session type, the way keys get into other "
                                               "applications here and why, and exit.")};
    QCommandLineOption tryCode{QStringLiteral("try"),
                               QStringLiteral("Print what CODE would become with the fyro.ini of this "
                                              "directory (the text, then the keys), and exit."),
                               QStringLiteral("CODE")};
    QCommandLineOption window{QStringLiteral("window"),
                              QStringLiteral("With --try: the window class (X11) or application id "
                                             "(Wayland) the code goes into, for the profiles."),
                              QStringLiteral("CLASS")};
    QCommandLineOption findScanner{
        QStringLiteral("find-scanner"),
        QStringLiteral("Wait up to 30 s for a code scanned with a keyboard-mode "
                       "scanner, say which device it is and how fyro.ini names it, "
                       "and exit. Nothing typed is read or kept.")};
    QCommandLineOption tray{QStringLiteral("tray"),
                            QStringLiteral("Start hidden in the system tray (minimised "
                                           "where there is none).")};
    QCommandLineOption autostart{QStringLiteral("autostart"),
                                 QStringLiteral("on: start 'fyro --tray' in this directory at each "
                                                "login (an XDG autostart entry); off: no longer."),
                                 QStringLiteral("on|off")};

    void addTo(QCommandLineParser& parser) const
    {
        // The order here is the order in the help text. An option declared above must also be in
        // this list, or the parser refuses it as unknown.
        for (const QCommandLineOption* option :
             {&help, &version, &diagnose, &tryCode, &window, &findScanner, &tray, &autostart})
            parser.addOption(*option);
        // Qt's own, handled by the application object.
        for (const char* name :
             {"platform", "platformpluginpath", "platformtheme", "plugin", "display", "style", "stylesheet",
              "qwindowgeometry", "qwindowtitle", "qwindowicon", "session", "geometry"}) {
            // The value name is what makes the option take a value. Without it, the `xcb` of
            // `-platform xcb` would count as a positional argument and decide() would refuse it.
            QCommandLineOption qt(QString::fromLatin1(name), QString(), QStringLiteral("value"));
            qt.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(qt);
        }
        for (const char* name : {"reverse", "sync", "nograb", "dograb"}) {
            // No value name here: these are plain switches, and the word after one is still read
            // on its own.
            QCommandLineOption qt(QString::fromLatin1(name));
            qt.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(qt);
        }
    }
};

const QString kTryHelp = QStringLiteral("Try 'fyro --help' for more information.\n");

// `why` is a whole sentence with its full stop. For a stray `x` the user reads `fyro: unexpected
// argument 'x'.` and, on the next line, the hint about --help.
Outcome misused(const QString& why)
{
    return ended(2, QString(), QStringLiteral("fyro: %1\n").arg(why) + kTryHelp);
}

// What the parsed options ask for; the first that ends the program wins.
Outcome decide(const QCommandLineParser& parser, const Options& o)
{
    Outcome outcome;
    // Tested before the version and the jobs below, so `--version --help` prints the help alone.
    if (parser.isSet(o.help))
        return ended(0, parser.helpText(), QString());
    if (parser.isSet(o.version))
        return ended(0, QStringLiteral("fyro %1\n").arg(QStringLiteral(FYRO_VERSION)), QString());
    if (parser.isSet(o.diagnose)) {
        // ended() clears `run`, and the flag then tells main() which job is left to do. The texts
        // stay empty because the report is made there.
        outcome = ended(0, QString(), QString());
        outcome.diagnose = true;
    } else if (parser.isSet(o.tryCode)) {
        outcome = ended(0, QString(), QString());
        outcome.tryCode = true;
        outcome.code = parser.value(o.tryCode);
        outcome.window = parser.value(o.window);
    } else if (parser.isSet(o.findScanner)) {
        outcome = ended(0, QString(), QString());
        outcome.findScanner = true;
    } else if (parser.isSet(o.autostart)) {
        // The parser accepts whatever text follows the option, so it is checked here. The match is
        // exact: `On` is refused with code 2.
        const QString value = parser.value(o.autostart);
        if (value != QLatin1String("on") && value != QLatin1String("off"))
            return misused(QStringLiteral("--autostart takes on or off, not '%1'.").arg(value));
        outcome = ended(0, QString(), QString());
        // Both 1 and 0 ask for work. The default of -1 means the option was not given, which is
        // why main() tests for >= 0.
        outcome.autostart = value == QLatin1String("on") ? 1 : 0;
    } else if (!parser.positionalArguments().isEmpty()) {
        // Reached only when none of the options above is set: `fyro --tray x` is refused, while
        // `fyro --diagnose x` prints the report and ignores the `x`.
        return misused(QStringLiteral("unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    }
    // `run` is still true only if no branch above ended the program, so --tray beside --diagnose
    // has no effect.
    outcome.tray = outcome.run && parser.isSet(o.tray);
    return outcome;
}
} // namespace

Outcome parse(int argc, char** argv)
{
    if (argc <= 1)
        return Outcome(); // the usual start costs nothing here

    // The parser names the program from the application object; this one needs no display and
    // is gone before the real one is made.
    int count = argc;
    // The constructor takes the count by reference, and it must stay valid as long as the object
    // does, hence a variable declared before it.
    QCoreApplication app(count, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fyro"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FYRO_VERSION));

    QCommandLineParser parser;
    // In the parser's default mode `-platform` would be read as a row of one-letter options, -p -l
    // -a and so on. Here one dash or two mean the same for long names, and -h and -v still work.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral(
            "Types the codes a reader (barcode scanner, card or tag reader, scale) sends on a serial port\n"
            "into the application that has the keyboard focus. The choices are kept in fyro.ini in the\n"
            "directory Fyro is started from.\n"
            "See man fyro for the settings, and the manual: %1 (F1 opens it).")
            .arg(settings::manualPage()));
    const Options options;
    options.addTo(parser);
    // parse(), unlike process(), neither prints nor exits on its own. It fails on an unknown
    // option or a missing value, and that comes before any option is acted on: `--help --nosuch`
    // ends with code 2 and not with the help.
    if (!parser.parse(QCoreApplication::arguments()))
        return misused(parser.errorText());
    return decide(parser, options);
}

} // namespace command_line
