// Waiting on the serial line without spinning: until bytes arrive, the silence runs out, or
// another thread asks the waiter to wake up.
#pragma once

class LineWait
{
public:
    enum Result { Readable, TimedOut, Woken };

    LineWait();
    ~LineWait();
    LineWait(const LineWait&) = delete;
    LineWait& operator=(const LineWait&) = delete;

    // Waits on the file descriptor `fd`; a negative timeout waits without a limit. A hang-up or
    // an error condition on the line counts as readable, so the read that follows sees it.
    Result wait(int fd, long long timeoutMicros);
    // The same for a connection being made: Readable stands for writable, or failed.
    Result waitWritable(int fd, long long timeoutMicros);
    // Safe from any thread: ends the current or the next wait.
    void wake();
    // Forgets a wake that no wait took, while no other thread waits: a stop meant for an earlier
    // run must not end the next one.
    void reset();

    // True when the line reports a hang-up or an error condition, without waiting.
    static bool hungUp(int fd);

private:
    Result waitFor(int fd, short events, long long timeoutMicros);

    int m_pipe[2] = {-1, -1};
};
