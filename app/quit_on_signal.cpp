/*
 * Turns SIGTERM, SIGINT and SIGHUP into a normal quit: the handler writes a byte to a pipe, and a
 * notifier on its other end calls quit() from the event loop.
 */
#include "quit_on_signal.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{

int g_pipe[2] = {-1, -1};

// All a signal handler may safely do: note the signal where the event loop will see it.
void noteSignal(int)
{
    const char one = 1;
    (void)!::write(g_pipe[1], &one, 1);
}

} // namespace

void quitOnTerminationSignals()
{
    if (::pipe(g_pipe) != 0)
        return;
    // Programs started from here do not inherit the pipe, and a full pipe cannot block the
    // handler.
    for (int fd : g_pipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char drain[16];
        (void)!::read(g_pipe[0], drain, sizeof drain);
        QCoreApplication::quit();
    });
    // Installed last, once the pipe and its reader are ready.
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

#else

void quitOnTerminationSignals() {}

#endif
