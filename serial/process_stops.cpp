/*
 * Keeps the monotonic time of the last SIGCONT in one lock-free atomic, written by the signal
 * handler and read by the reader, and judges from such times whether a wait spanned a stop.
 */
#include "process_stops.h"

#include <atomic>
#include <csignal>
#include <ctime>
#include <mutex>

namespace process_stops
{
namespace
{
std::atomic<qint64> g_continued{0};
static_assert(std::atomic<qint64>::is_always_lock_free, "set from a signal handler");

void continued(int)
{
    g_continued.store(now(), std::memory_order_relaxed); // clock_gettime is safe in a handler
}
} // namespace

void watch()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction old = {};
        // An ignored signal counts as taken too: only the default disposition is replaced.
        if (::sigaction(SIGCONT, nullptr, &old) != 0 || old.sa_handler != SIG_DFL ||
            (old.sa_flags & SA_SIGINFO))
            return;
        struct sigaction action = {};
        action.sa_handler = continued;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGCONT, &action, nullptr);
    });
}

qint64 now()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

qint64 lastContinued()
{
    return g_continued.load(std::memory_order_relaxed);
}

bool spannedStop(qint64 waitStart, qint64 woke, qint64 lateInWait, qint64 limitNs, qint64 continuedAt)
{
    if (continuedAt > waitStart && woke - continuedAt < kRightAfterNs)
        return true;
    // With a 50 ms limit, waking after 180 ms with 10 ms of run delay leaves 120 ms unexplained,
    // over the 100 ms allowed.
    return limitNs >= 0 && woke - waitStart - lateInWait - limitNs > kUnaccountedNs;
}
} // namespace process_stops
