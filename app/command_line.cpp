#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace command_line
{
namespace
{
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

Outcome parse(int argc, char** argv)
{
    Outcome outcome;
    if (argc <= 1)
        return outcome; // the usual start costs nothing here

    // The parser names the program from the application object; this one needs no display and
    // is gone before the real one is made.
    int count = argc;
    QCoreApplication app(count, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fyro"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FYRO_VERSION));

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Types the codes a reader (barcode scanner, card or tag reader, scale) sends on a serial port\n"
        "into the application that has the keyboard focus. The choices are kept in fyro.ini in the\n"
        "directory Fyro is started from."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption diagnose(QStringLiteral("diagnose"),
                                      QStringLiteral("Print the session type, the way keys get into other "
                                                     "applications here and why, and exit."));
    const QCommandLineOption tryCode(QStringLiteral("try"),
                                     QStringLiteral("Print what CODE would become with the fyro.ini of this "
                                                    "directory (the text, then the keys), and exit."),
                                     QStringLiteral("CODE"));
    const QCommandLineOption window(QStringLiteral("window"),
                                    QStringLiteral("With --try: the window class (X11) or application id "
                                                   "(Wayland) the code goes into, for the profiles."),
                                    QStringLiteral("CLASS"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(diagnose);
    const QCommandLineOption tray(QStringLiteral("tray"),
                                  QStringLiteral("Start hidden in the system tray (minimised where there "
                                                 "is none)."));
    const QCommandLineOption autostart(QStringLiteral("autostart"),
                                       QStringLiteral("on: start 'fyro --tray' in this directory at each "
                                                      "login (an XDG autostart entry); off: no longer."),
                                       QStringLiteral("on|off"));
    parser.addOption(tryCode);
    parser.addOption(window);
    parser.addOption(tray);
    parser.addOption(autostart);
    // Qt's own, handled by the application object.
    for (const char* name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "display", "style", "stylesheet",
          "qwindowgeometry", "qwindowtitle", "qwindowicon", "session", "geometry"}) {
        QCommandLineOption qt(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    for (const char* name : {"reverse", "sync", "nograb", "dograb"}) {
        QCommandLineOption qt(QString::fromLatin1(name));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }

    const QString tryHelp = QStringLiteral("Try 'fyro --help' for more information.\n");
    if (!parser.parse(QCoreApplication::arguments())) {
        outcome = ended(2, QString(), QStringLiteral("fyro: %1\n").arg(parser.errorText()) + tryHelp);
    } else if (parser.isSet(help)) {
        outcome = ended(0, parser.helpText(), QString());
    } else if (parser.isSet(version)) {
        outcome = ended(0, QStringLiteral("fyro %1\n").arg(QStringLiteral(FYRO_VERSION)), QString());
    } else if (parser.isSet(diagnose)) {
        outcome = ended(0, QString(), QString());
        outcome.diagnose = true;
    } else if (parser.isSet(tryCode)) {
        outcome = ended(0, QString(), QString());
        outcome.tryCode = true;
        outcome.code = parser.value(tryCode);
        outcome.window = parser.value(window);
    } else if (parser.isSet(autostart)) {
        const QString value = parser.value(autostart);
        if (value == QLatin1String("on") || value == QLatin1String("off")) {
            outcome = ended(0, QString(), QString());
            outcome.autostart = value == QLatin1String("on") ? 1 : 0;
        } else {
            outcome =
                ended(2, QString(),
                      QStringLiteral("fyro: --autostart takes on or off, not '%1'.\n").arg(value) + tryHelp);
        }
    } else if (!parser.positionalArguments().isEmpty()) {
        outcome = ended(
            2, QString(),
            QStringLiteral("fyro: unexpected argument '%1'.\n").arg(parser.positionalArguments().first()) +
                tryHelp);
    }
    outcome.tray = outcome.run && parser.isSet(tray);
    return outcome;
}

} // namespace command_line
