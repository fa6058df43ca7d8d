/*
 * Does one of the short jobs the command line can ask for, or else shows the dialog and stays in
 * the event loop until it ends. The jobs return before a QApplication is made, so they do not
 * depend on Qt loading a display platform. The session is probed once, and the way chosen from it
 * serves the diagnosis, the Qt platform and the dialog's kit alike. Environment variables that
 * steer Qt are set before the application object is constructed, because Qt reads them then.
 */
#include "autostart.h"
#include "command_line.h"
#include "platform_choice.h"
#include "quit_on_signal.h"
#include "serial/input_line.h"
#include "serial/port_source.h"
#include "serial/reader_priority.h"
#include "try_code.h"
#include "ui/dialog.h"
#include "way_in/platform_kit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Asked before the options are parsed, so a process started as the helper never gets to the
    // option checks or the dialog.
    if (way_in::startedAsHelper(argc, argv))
        return way_in::runHelper(argc, argv);
    const command_line::Outcome command = command_line::parse(argc, argv);
    if (command.autostart >= 0) {
        // /proc/self/exe links to the running program's file, so the entry gets a full path even
        // where argv[0] is a bare name found through PATH.
        const autostart::Result done =
            autostart::set(command.autostart == 1, QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                           QDir::currentPath());
        std::fputs(done.out.toLocal8Bit().constData(), stdout);
        std::fputs(done.err.toLocal8Bit().constData(), stderr);
        return done.exitCode;
    }
    if (command.findScanner) {
        // The prompt goes to standard error, which leaves only the result on standard output.
        std::fputs("Scan a code with the scanner now (within 30 s)...\n", stderr);
        int unreadable = 0;
        const input_device::Found found = input_device::findScanner(30, &unreadable);
        if (found.path.isEmpty()) {
            std::fprintf(stderr, "No scanner was seen.%s\n",
                         unreadable
                             ? qPrintable(QStringLiteral(" %1 input device(s) could not be read for want of "
                                                         "access: a scanner among them needs the udev rule "
                                                         "of the manual first.")
                                              .arg(unreadable))
                             : "");
            return 1;
        }
        // The identity is preferred and the path is the fallback: with no identity, a path of
        // /dev/input/event7 gives `port=input:/dev/input/event7`.
        const QString port = found.identity.isEmpty() ? QStringLiteral("input:") + found.path
                                                      : QStringLiteral("input:") + found.identity;
        // One arg() call with four values fills the places in a single pass, so a `%4` inside a
        // device name stays as it is. Chained calls would replace it.
        std::printf(
            "%s\n",
            qPrintable(QStringLiteral("found: %1%2%3\nin fyro.ini:\n[reader2]\nport=%4\nframe=cr")
                           .arg(found.byId.isEmpty() ? found.path : found.byId,
                                found.name.isEmpty() ? QString()
                                                     : QStringLiteral(" (") + found.name + QLatin1Char(')'),
                                found.identity.isEmpty() ? QString() : QStringLiteral(", ") + found.identity,
                                port)));
        return 0;
    }
    if (command.tryCode) {
        const try_code::Result tried = try_code::run(command.code, command.window);
        std::fputs(tried.out.toLocal8Bit().constData(), stdout);
        std::fputs(tried.err.toLocal8Bit().constData(), stderr);
        return tried.exitCode;
    }
    const auto env = [](const char* name) { return qgetenv(name); };
    const SessionFacts session = way_in::probe(env);
    const WayChoice way = way_in::choose(session);
    // Has to come before the test of `run`: decide() clears `run` for this job too, and its texts
    // are empty, so the program would end without a report.
    if (command.diagnose) {
        std::fputs(way_in::report(session, way).toLocal8Bit().constData(), stdout);
        if (way.way == WayIn::Portal) {
            const QString permission =
                QStringLiteral("permission:       %1\n").arg(way_in::portalPermission());
            std::fputs(permission.toLocal8Bit().constData(), stdout);
        }
        const QString reader = QStringLiteral("reader thread:    %1\n").arg(describe(tryReaderPriority()));
        std::fputs(reader.toLocal8Bit().constData(), stdout);
        std::fputs(try_code::inForce().toLocal8Bit().constData(), stdout);
        return 0;
    }
    // What is left here is help, version or misuse, with the text and exit code already filled in.
    if (!command.run) {
        std::fputs(command.out.toLocal8Bit().constData(), stdout);
        std::fputs(command.err.toLocal8Bit().constData(), stderr);
        return command.exitCode;
    }
    // Fyro draws nothing with OpenGL, yet Qt's X11 platform would load the GL stack (a software
    // one where there is no driver: most of the start-up time and memory). A value the user set
    // is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    // Looked up in argv before QApplication is constructed, since that takes the arguments it
    // knows out of the list.
    bool platformArgument = false;
    for (int i = 1; i < argc; ++i)
        platformArgument = platformArgument || std::strcmp(argv[i], "-platform") == 0 ||
                           std::strcmp(argv[i], "--platform") == 0;
    const QByteArray platform = platform_choice::choose(env, platformArgument, way.platform);
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);

    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/logo/pic/f.png")));
    quitOnTerminationSignals();
    // Declared outside the block so that the exit code outlives the dialog, which is destroyed at
    // the inner brace.
    int code = 0;
    {
        // Destroyed before the application object: its destructor saves the settings.
        Dialog dialog(way_in::makeKit(way), makeSystemPortSource());
        if (command.tray)
            dialog.startInTray();
        else
            dialog.show();
        code = app.exec();
    }
    return code;
}
