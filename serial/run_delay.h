// How long the calling thread has waited, ready to run, for a processor: the kernel's run delay
// (schedstat). Time in which it wanted to look at the line and could not is no silence of the
// line, so the reader takes it off what it counts.
#pragma once

#include <QtGlobal>

class RunDelay
{
public:
    RunDelay(); // opens the counter of the thread that makes it, and only that one's
    ~RunDelay();
    RunDelay(const RunDelay&) = delete;
    RunDelay& operator=(const RunDelay&) = delete;

    // Nanoseconds since the thread started; 0 where the kernel does not count it.
    qint64 ns() const;

private:
    int m_fd = -1;
};

// How long the line was silent before bytes that a wait just returned with, in ns. `sinceCounted`
// is the time since the silence was last accounted up to; `lateSinceCounted` and `lateInWait`
// the run delay since then and during the wait; `waitedFor` how long the wait began since
// `counted`, and `limitNs` its limit (negative: none). When the bytes woke the wait, they came
// when the thread became ready to run, so all the time it then waited for a processor is no
// silence; when the limit ran out first, the whole stretch was.
qint64 silenceBeforeBytes(qint64 sinceCounted, qint64 lateSinceCounted, qint64 waitBegan, qint64 limitNs,
                          qint64 lateInWait);
