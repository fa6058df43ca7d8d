#include "serial_thread.h"

#include "line_wait.h"
#include "reader_priority.h"
#include "run_delay.h"
#include "silence_framer.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <algorithm>
#include <limits>

namespace
{

// Read errors in a row for this long, with no byte in between, mean the line is gone even
// where the handle shows no hang-up.
constexpr qint64 kErrorStormNs = 1000 * 1000 * 1000;

// The port lives in the worker thread during a run; this gives it back on every way out.
class PortLoan
{
public:
    PortLoan(QSerialPort* port, QThread* home) : m_port(port), m_home(home) {}
    ~PortLoan() { m_port->moveToThread(m_home); }
    PortLoan(const PortLoan&) = delete;
    PortLoan& operator=(const PortLoan&) = delete;

private:
    QSerialPort* m_port;
    QThread* m_home;
};

} // namespace

SerialThread::SerialThread() : m_wait(std::make_unique<LineWait>())
{
    setObjectName(QStringLiteral("fyro-reader")); // the name the thread runs under, as ps shows it
}

SerialThread::~SerialThread() = default;

void SerialThread::setSerialPort(QSerialPort* port)
{
    m_serialPort = port;
}

void SerialThread::setWaitTimes(int waitTimes)
{
    m_waitTimes = waitTimes;
}

void SerialThread::stopThread()
{
    m_running.store(false);
    m_wait->wake();
}

void SerialThread::startReading()
{
    // Not running here, so nothing else touches the flag; a stop that came after a run ended
    // by itself must not keep the next run from starting.
    m_running.store(true);
    m_portHome = m_serialPort->thread();
    m_serialPort->moveToThread(this);
    start(QThread::InheritPriority);
}

void SerialThread::run()
{
    if (!m_serialPort || m_waitTimes == 0)
        return;
    raiseCallingThread(); // the best the desktop allows; --diagnose says which
    readUntilStopped();
    m_running.store(true);
    // Last act, after the port has been given back: whoever joins sees all this thread did.
    m_published.fetch_add(1, std::memory_order_release);
}

void SerialThread::join()
{
    wait(std::numeric_limits<unsigned long>::max());
    (void)m_published.load(std::memory_order_acquire);
}

// A function of its own so the thread sanitizer's suppression can name it: the queued call that
// carries the block is written here, by Qt, and read by Qt in the receiving thread, across a lock
// of Qt's that the sanitizer cannot see.
void SerialThread::handOver(char* block, int len)
{
    m_published.fetch_add(1, std::memory_order_release);
    emit sig_sendCode(block, len);
}

void SerialThread::readUntilStopped()
{
    QSerialPort* port = m_serialPort;
    PortLoan loan(port, m_portHome);

    SilenceFramer framer(
        m_waitTimes, [this](char* block, int len) { handOver(block, len); },
        [this](long long bytes) { emit sig_codeTooLong(qint64(bytes)); });
    framer.setFrame(m_frame);
    char chunk[SilenceFramer::kBlockSize] = {};
    QElapsedTimer clock;
    clock.start();
    qint64 counted = clock.nsecsElapsed(); // silence accounted for up to here
    const RunDelay late;                   // time this thread was kept from running
    qint64 lateAtCounted = late.ns();
    qint64 errorsSince = -1; // start of the current run of read errors

    while (m_running.load()) {
        const long long due = framer.pollsUntilEmit();
        // Idle lines are waited on without a limit; a stop request wakes the wait. The silence
        // still due is the line's: time the thread could not run is not taken for it.
        const qint64 waitStart = clock.nsecsElapsed();
        const qint64 lateAtWait = late.ns();
        const long long limit =
            due < 0 ? -1 : std::max(0LL, due - (waitStart - counted - (lateAtWait - lateAtCounted)) / 1000);
        bool ready = port->bytesAvailable() > 0;
        if (!ready && m_wait->wait(port->handle(), limit) == LineWait::Readable)
            ready = port->waitForReadyRead(0);
        else if (!ready)
            port->clearError();
        const qint64 now = clock.nsecsElapsed();

        if (ready) {
            // A busy machine holding the reader back is no silence on the line (see run_delay.h);
            // a code that was due is still handed over before the new bytes join anything.
            const qint64 lateNow = late.ns();
            framer.silence(silenceBeforeBytes(now - counted, lateNow - lateAtCounted, waitStart - counted,
                                              limit < 0 ? -1 : limit * 1000, lateNow - lateAtWait) /
                           1000);
            lateAtCounted = lateNow;
            qint64 n;
            while ((n = port->read(chunk, sizeof chunk)) > 0)
                framer.bytes(chunk, int(n));
            if (n < 0)
                framer.readError();
            counted = now;
            errorsSince = -1;
            continue;
        }
        const QSerialPort::SerialPortError error = port->error();
        if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) {
            const qint64 micros = (now - counted) / 1000;
            framer.silence(std::max<qint64>(1, micros));
            counted += micros * 1000;
            lateAtCounted = late.ns();
            continue;
        }
        port->clearError();
        framer.readError();
        if (errorsSince < 0)
            errorsSince = now;
        if (error == QSerialPort::ResourceError || LineWait::hungUp(port->handle()) ||
            now - errorsSince >= kErrorStormNs) {
            emit sig_lineLost();
            break;
        }
        // A failing read returns at once; pause so a run of errors does not spin.
        msleep(1);
        counted = clock.nsecsElapsed();
        lateAtCounted = late.ns();
    }
    // The unfinished code is dropped with the framer, and the port goes home with the loan.
}
