// The reader worker: while the port is open it reads it in a thread of its own and hands over
// each code, framed by silence, with sig_sendCode.
#pragma once

#include "serial/silence_framer.h"

#include <QThread>
#include <atomic>
#include <memory>

class LineWait;
class NetLine;
class LineSource;
class RunDelay;
class QSerialPort;

class SerialThread : public QThread
{
    Q_OBJECT
public:
    SerialThread();
    ~SerialThread() override;

    // What the next run reads: the serial port, or where one is set, the network line
    // (prepared: the run looks it up and connects first).
    void setSerialPort(QSerialPort* port);
    void setNetLine(NetLine* line) { m_netLine = line; }
    // Or a keyboard-mode scanner's input device.
    void setInputLine(LineSource* line) { m_inputLine = line; }
    // Silence limit in empty polls; one empty poll stands for one microsecond of silence on the line.
    void setWaitTimes(int waitTimes);
    // What else ends a code besides the silence (a terminator), from the next run on.
    void setFrame(SilenceFramer::Frame frame) { m_frame = frame; }
    // Asks the run to end after its current poll; does not wait.
    void stopThread();

    // Hands the open, configured port to the worker thread and starts it. The port comes back to
    // the calling thread before the run ends, so the caller may close it after wait().
    void startReading();
    // Waits without a time limit for the run to end.
    void join();
    // Called by the receiver before it reads a block. Queued signals already order the block's
    // bytes before its delivery; this makes that order visible to the thread sanitizer, which
    // cannot see inside Qt's locks.
    void acquireBlock() const { (void)m_published.load(std::memory_order_acquire); }

signals:
    // One complete code: a block made with array new (5000 bytes, more for a longer code), owned by the
    // receiver, `len` bytes of code and a NUL after them.
    void sig_sendCode(char* str, int len);
    // The device went away (unplugged, hung up); the run has ended by itself.
    void sig_lineLost();
    // A burst longer than the longest code (`bytes` of it) was left out whole.
    void sig_codeTooLong(qint64 bytes);
    // The network line broke; the run goes on, making it again until it is back.
    void sig_netLost();
    void sig_netBack();
    // The network reader sent a telnet subnegotiation that never ended: it was dropped, and what
    // came after it is read as data again.
    void sig_lineResynced();
    // The process was stopped (SIGSTOP, Ctrl+Z, a debugger) while the reader sent, and silence
    // alone frames its codes: those read across the stop may be joined or cut. Once a run.
    void sig_stoppedWhileReading();
    // A network line's first connection is made: the port is open from now on.
    void sig_netOpened();
    // It could not be made (`why`, the system's reason); the run has ended. Not sent when the
    // run was asked to stop first.
    void sig_netOpenFailed(QString why);

protected:
    void run() override;

private:
    // What a wait on the line came back with: bytes or not, at what time and run delay, and
    // whether it spanned a stop of the process.
    struct Woken {
        bool ready = false;
        bool stopped = false;
        qint64 now = 0;
        qint64 lateNow = 0;
    };
    Woken waitForBytes(LineSource& line, long long limit, qint64 waitStart, qint64 lateAtWait,
                       const RunDelay& late);
    // True when the line went, false when asked to stop.
    bool readUntilStopped(LineSource& line);
    void readNetwork();
    void handOver(char* block, int len);
    // Every signal of this thread goes out here, so the thread sanitizer's suppression can name
    // it: the queued call is written here, by Qt, and read and freed by Qt in the receiving
    // thread, across a lock of Qt's that the sanitizer cannot see.
    template <typename... Args>
    [[gnu::noinline]] void tell(void (SerialThread::*signal)(Args...), Args... args)
    {
        (this->*signal)(args...);
    }

private:
    std::atomic<bool> m_running{true};
    std::unique_ptr<LineWait> m_wait; // lets stopThread end a wait at once
    // Bumped with release after each block is filled and at the end of each run.
    std::atomic<unsigned> m_published{0};
    int m_waitTimes = 0;
    SilenceFramer::Frame m_frame = SilenceFramer::Frame::Silence;
    QSerialPort* m_serialPort = nullptr;
    NetLine* m_netLine = nullptr;
    LineSource* m_inputLine = nullptr;
    QThread* m_portHome = nullptr;
};
