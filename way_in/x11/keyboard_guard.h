// A Fyro that dies in the middle of a code (killed, crashed, its session's last signal) leaves
// keys down on the X server's XTest device and spare keycodes bound, and the user's own typing
// comes out shifted until the next Fyro starts. The guard is a second, small process: this same
// program started with `kArgument`, with a connection of its own to the server. It waits on a
// pipe whose other end only Fyro holds; when that closes without the word that all was given
// back, Fyro is gone however it ended, and the guard gives back its keys and spares at once.
#pragma once

#include <memory>

namespace keyboard_guard
{
constexpr const char kArgument[] = "--keyboard-guard";

class Guard
{
public:
    // Null when no guard could be started: Fyro types on without one, as before.
    static std::unique_ptr<Guard> start();
    // Says that the keys and spares were given back; the guard leaves without doing a thing.
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    explicit Guard(int fd) : m_fd(fd) {}
    int m_fd;
};

// Whether this process was started to be a guard: `program kArgument pid`.
bool isGuard(int argc, char** argv);
// The guard's life, from main before anything else; its end of the pipe is descriptor 3.
int run(int argc, char** argv);
} // namespace keyboard_guard
