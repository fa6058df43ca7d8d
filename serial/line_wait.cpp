/*
 * Waits with ppoll() on two descriptors at once, the caller's and the read end of a private pipe,
 * so that a byte written by wake() ends a wait in another thread. An unread byte stays in the
 * pipe, which is why a wake sent before the wait still counts until a wait or reset() drains it.
 */
#include "line_wait.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

LineWait::LineWait()
{
    // Both ends are non-blocking: the drain loops stop at an empty pipe, and wake() cannot hang on
    // a full one.
    if (::pipe(m_pipe) == 0)
        for (int fd : m_pipe)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

LineWait::~LineWait()
{
    for (int fd : m_pipe)
        if (fd >= 0)
            ::close(fd);
}

LineWait::Result LineWait::wait(int fd, long long timeoutMicros)
{
    return waitFor(fd, POLLIN, timeoutMicros);
}

LineWait::Result LineWait::waitWritable(int fd, long long timeoutMicros)
{
    return waitFor(fd, POLLOUT, timeoutMicros);
}

LineWait::Result LineWait::waitFor(int fd, short events, long long timeoutMicros)
{
    pollfd fds[2] = {{fd, events, 0}, {m_pipe[0], POLLIN, 0}};
    // 2500000 µs becomes 2 s and 500000000 ns.
    timespec limit{timeoutMicros / 1000000, long(timeoutMicros % 1000000) * 1000};
    // Microsecond timeouts, so a code is handed over when its silence ends, not up to a
    // millisecond later.
    const int n = ::ppoll(fds, 2, timeoutMicros < 0 ? nullptr : &limit, nullptr);
    if (n < 0)
        return errno == EINTR ? TimedOut : Readable;
    // The pipe is looked at first, so a wake wins over bytes that arrived with it; those stay
    // unread for the next wait.
    if (fds[1].revents) {
        char drain[64];
        while (::read(m_pipe[0], drain, sizeof drain) > 0) {
        }
        return Woken;
    }
    return n == 0 ? TimedOut : Readable;
}

void LineWait::wake()
{
    const char one = 1;
    (void)!::write(m_pipe[1], &one, 1);
}

void LineWait::reset()
{
    char drain[64];
    while (::read(m_pipe[0], drain, sizeof drain) > 0) {
    }
}

bool LineWait::hungUp(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}
