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
