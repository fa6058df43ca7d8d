#include "run_delay.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

RunDelay::RunDelay() : m_fd(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}

RunDelay::~RunDelay()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 RunDelay::ns() const
{
    // "time on the processor, time waiting for it, time slices", in one line.
    char text[96];
    const ssize_t n = m_fd >= 0 ? ::pread(m_fd, text, sizeof text - 1, 0) : -1;
    if (n <= 0)
        return 0;
    text[n] = '\0';
    char* end = nullptr;
    std::strtoll(text, &end, 10);
    return end && *end == ' ' ? std::strtoll(end, nullptr, 10) : 0;
}

qint64 silenceBeforeBytes(qint64 sinceCounted, qint64 lateSinceCounted, qint64 waitBegan, qint64 limitNs,
                          qint64 lateInWait)
{
    // A timer fires no sooner than asked; the run delay is read a little after it is counted.
    constexpr qint64 kSlackNs = 200000;
    const qint64 wokeAt = sinceCounted - lateInWait;
    const bool limitRanOut = limitNs >= 0 && wokeAt >= waitBegan + limitNs - kSlackNs;
    return std::max<qint64>(0, limitRanOut ? sinceCounted : sinceCounted - lateSinceCounted);
}
