#include "keyboard_guard.h"

#include "x11_injector.h"
#include "x11_keymap.h"

#include <X11/Xlib.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

extern char** environ;

namespace keyboard_guard
{
namespace
{
constexpr int kPipeInGuard = 3;
// What Fyro writes when it has given everything back itself.
constexpr char kAllGivenBack = 'k';

// The server gone as well: nothing is left to give back.
int leaveQuietly(Display*)
{
    std::_Exit(0);
}

bool spawnGuard(int readEnd, pid_t* guard)
{
    std::string pid = std::to_string(::getpid());
    char program[] = "fyro";
    char argument[sizeof kArgument];
    std::memcpy(argument, kArgument, sizeof kArgument);
    char* argv[] = {program, argument, pid.data(), nullptr};

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&files, readEnd, kPipeInGuard);
    // Its own process group, so a Ctrl+C in Fyro's terminal or a signal to Fyro's group does not
    // end the guard before the Fyro it guards; signals as a new program would have them.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    const int failed = posix_spawn(guard, "/proc/self/exe", &files, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    return failed == 0;
}
} // namespace

std::unique_ptr<Guard> Guard::start()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return nullptr;
    // Above the guard's own descriptor, so the copy made for it clears close-on-exec.
    const int readEnd = ::fcntl(ends[0], F_DUPFD_CLOEXEC, kPipeInGuard + 1);
    ::close(ends[0]);
    pid_t guard = 0;
    const bool started = readEnd >= 0 && spawnGuard(readEnd, &guard);
    if (readEnd >= 0)
        ::close(readEnd);
    if (!started) {
        ::close(ends[1]);
        return nullptr;
    }
    // Never waited for: ending after Fyro, as it does, it is init's to reap.
    return std::unique_ptr<Guard>(new Guard(ends[1]));
}

Guard::~Guard()
{
    const char word = kAllGivenBack;
    ssize_t written;
    do
        written = ::write(m_fd, &word, 1);
    while (written < 0 && errno == EINTR);
    ::close(m_fd);
}

bool isGuard(int argc, char** argv)
{
    return argc == 3 && std::strcmp(argv[1], kArgument) == 0;
}

int run(int, char** argv)
{
    // Named apart from Fyro in the process list (started as /proc/self/exe, it would be "exe").
    ::prctl(PR_SET_NAME, "fyro-guard", 0, 0, 0);
    // Nothing of Fyro's but the pipe: a port or a socket held here would outlive Fyro.
    ::close_range(kPipeInGuard + 1, ~0U, 0);
    // Fyro's own end comes from a closed pipe, not from a signal the guard gets with it.
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
    ::signal(SIGQUIT, SIG_IGN);
    const long guarded = std::strtol(argv[2], nullptr, 10);
    XSetIOErrorHandler(leaveQuietly);
    // Connected now, while Fyro's session still lets new clients in.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    char word = 0;
    ssize_t got;
    do
        got = ::read(kPipeInGuard, &word, 1);
    while (got < 0 && errno == EINTR);
    if (got == 1 && word == kAllGivenBack)
        return 0;
    X11Injector::releaseHeldKeys(display);
    X11Keymap::giveBackSparesOf(display, guarded);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
} // namespace keyboard_guard
