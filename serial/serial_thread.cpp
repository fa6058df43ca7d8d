#include "serial_thread.h"

#include "line_source.h"
#include "line_wait.h"
#include "net_line.h"
#include "process_stops.h"
#include "reader_priority.h"
#include "run_delay.h"
#include "silence_framer.h"

#include <QSerialPort>
#include <QString>
#include <algorithm>
#include <limits>
#include <utility>

namespace
{

// Read errors in a row for this long, with no byte in between, mean the line is gone even
// where the handle shows no hang-up.
constexpr qint64 kErrorStormNs = 1000 * 1000 * 1000;

// The port lives in the worker thread during a run; this gives it back on every way out.
class FromPort final : public LineSource
{
public:
    FromPort(QSerialPort* port, QThread* home) : m_port(port), m_home(home) {}
    ~FromPort() override { m_port->moveToThread(m_home); }
    FromPort(const FromPort&) = delete;
    FromPort& operator=(const FromPort&) = delete;

    int handle() const override { return m_port->handle(); }
    bool pending() override { return m_port->bytesAvailable() > 0; }
    bool fill() override { return m_port->waitForReadyRead(0); }
    void quiet() override { m_port->clearError(); }
    Drained drain(SilenceFramer& framer, char* chunk, int size) override
    {
        qint64 n;
        while ((n = m_port->read(chunk, size)) > 0)
            framer.bytes(chunk, int(n));
        return n < 0 ? ReadFailed : Read;
    }
    Health health() override
    {
        const QSerialPort::SerialPortError error = m_port->error();
        if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError)
            return Quiet;
        m_port->clearError();
        return error == QSerialPort::ResourceError || LineWait::hungUp(m_port->handle()) ? Lost : Failing;
    }

private:
    QSerialPort* m_port;
    QThread* m_home;
};

class FromNetwork final : public LineSource
{
public:
    explicit FromNetwork(NetLine* line) : m_line(line) {}
    int handle() const override { return m_line->handle(); }
    bool pending() override { return false; }
    bool fill() override { return true; }
    Drained drain(SilenceFramer& framer, char* chunk, int size) override
    {
        for (;;) {
            int n = 0;
            switch (m_line->read(chunk, size, &n)) {
            case NetLine::Got:
                framer.bytes(chunk, n);
                continue;
            case NetLine::Nothing:
                return Read;
            case NetLine::Ended:
                return Ended;
            case NetLine::Failed:
                return Broken;
            }
        }
    }

    bool takeResynced() override { return m_line->takeResynced(); }

private:
    NetLine* m_line;
};

} // namespace

SerialThread::SerialThread() : m_wait(std::make_unique<LineWait>())
{
    setObjectName(QStringLiteral("fyro-reader")); // the name the thread runs under, as ps shows it
    process_stops::watch();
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
    m_wait->reset();
    if (!m_netLine) {
        m_portHome = m_serialPort->thread();
        m_serialPort->moveToThread(this);
    }
    start(QThread::InheritPriority);
}

void SerialThread::run()
{
    if ((!m_serialPort && !m_netLine && !m_inputLine) || m_waitTimes == 0)
        return;
    if (m_inputLine) {
        // A scanner's keys: its Enter, or the silence after its last key, ends each code.
        raiseCallingThread();
        if (readUntilStopped(*m_inputLine))
            tell(&SerialThread::sig_lineLost);
        m_running.store(true);
        m_published.fetch_add(1, std::memory_order_release);
        return;
    }
    // The best the desktop allows (--diagnose says which), for a serial line, whose silences frame
    // the codes. Not for a network reader: its timing is the network's, and a server that sends
    // nothing but telnet commands would run a real-time thread out of its budget, and the kernel
    // would end the program.
    if (!m_netLine)
        raiseCallingThread();
    if (m_netLine) {
        readNetwork();
    } else {
        FromPort port(m_serialPort, m_portHome);
        if (readUntilStopped(port))
            tell(&SerialThread::sig_lineLost);
    }
    m_running.store(true);
    // Last act, after the port has been given back: whoever joins sees all this thread did.
    m_published.fetch_add(1, std::memory_order_release);
}

// A connection that breaks is made again here, at a growing interval, for as long as the line
// is open: a server restarted or a cable plugged again is back without anyone pressing Open.
void SerialThread::readNetwork()
{
    QString why;
    if (!m_netLine->connectFirst(*m_wait, &why)) {
        if (m_running.load() && !why.isEmpty())
            tell(&SerialThread::sig_netOpenFailed, why);
        return;
    }
    tell(&SerialThread::sig_netOpened);
    FromNetwork network(m_netLine);
    while (m_running.load()) {
        if (!readUntilStopped(network))
            return;
        tell(&SerialThread::sig_netLost);
        for (int pause = 500;; pause = std::min(pause * 2, 5000)) {
            if (m_wait->wait(-1, pause * 1000LL) == LineWait::Woken && !m_running.load())
                return;
            if (!m_running.load())
                return;
            if (m_netLine->reconnect(*m_wait))
                break;
        }
        tell(&SerialThread::sig_netBack);
    }
}

void SerialThread::join()
{
    wait(std::numeric_limits<unsigned long>::max());
    (void)m_published.load(std::memory_order_acquire);
}

void SerialThread::handOver(char* block, int len)
{
    m_published.fetch_add(1, std::memory_order_release);
    tell(&SerialThread::sig_sendCode, block, len);
}

SerialThread::Woken SerialThread::waitForBytes(LineSource& line, long long limit, qint64 waitStart,
                                               qint64 lateAtWait, const RunDelay& late)
{
    Woken woken;
    woken.ready = line.pending();
    if (!woken.ready && m_wait->wait(line.handle(), limit) == LineWait::Readable)
        woken.ready = line.fill();
    else if (!woken.ready)
        line.quiet();
    woken.now = process_stops::now();
    woken.lateNow = late.ns();
    // A wait that spans a stop of the process ends by its limit, as if nothing had come, though
    // the bytes sent meanwhile are waiting: they are read now.
    woken.stopped = process_stops::spannedStop(waitStart, woken.now, woken.lateNow - lateAtWait,
                                               limit < 0 ? -1 : limit * 1000, process_stops::lastContinued());
    if (!woken.ready && woken.stopped && m_wait->wait(line.handle(), 0) == LineWait::Readable)
        woken.ready = line.fill();
    return woken;
}

bool SerialThread::readUntilStopped(LineSource& line)
{
    SilenceFramer framer(
        m_waitTimes, [this](char* block, int len) { handOver(block, len); },
        [this](long long bytes) { tell(&SerialThread::sig_codeTooLong, qint64(bytes)); });
    framer.setFrame(m_frame);
    char chunk[SilenceFramer::kBlockSize] = {};
    bool toldStopped = false;
    qint64 counted = process_stops::now(); // silence accounted for up to here
    const RunDelay late;                   // time this thread was kept from running
    qint64 lateAtCounted = late.ns();
    qint64 errorsSince = -1; // start of the current run of read errors

    while (m_running.load()) {
        const long long due = framer.pollsUntilEmit();
        // Idle lines are waited on without a limit; a stop request wakes the wait. The silence
        // still due is the line's: time the thread could not run is not taken for it.
        const qint64 waitStart = process_stops::now();
        const qint64 lateAtWait = late.ns();
        const long long limit =
            due < 0 ? -1 : std::max(0LL, due - (waitStart - counted - (lateAtWait - lateAtCounted)) / 1000);
        const qint64 limitNs = limit < 0 ? -1 : limit * 1000;
        const Woken woken = waitForBytes(line, limit, waitStart, lateAtWait, late);
        const bool ready = woken.ready, stopped = woken.stopped;
        const qint64 now = woken.now, lateNow = woken.lateNow;

        if (ready) {
            // A busy machine holding the reader back is no silence on the line (see run_delay.h);
            // a code that was due is still handed over before the new bytes join anything. Nor is
            // a stop of the process: where the reader ends each code with a terminator, the bytes
            // found after one go on the code they belong to; where silence alone frames the codes,
            // there is no knowing where they met, and that is said.
            if (stopped && m_frame == SilenceFramer::Frame::Silence && !std::exchange(toldStopped, true))
                tell(&SerialThread::sig_stoppedWhileReading);
            if (!stopped || m_frame == SilenceFramer::Frame::Silence)
                framer.silence(silenceBeforeBytes(now - counted, lateNow - lateAtCounted, waitStart - counted,
                                                  limitNs, lateNow - lateAtWait) /
                               1000);
            lateAtCounted = lateNow;
            const LineSource::Drained drained = line.drain(framer, chunk, int(sizeof chunk));
            if (line.takeResynced())
                tell(&SerialThread::sig_lineResynced);
            if (drained == LineSource::Ended) {
                // The server closed the connection after what it sent: that ends a code as the
                // silence would, and nothing it sent is lost.
                framer.silence(std::numeric_limits<long long>::max());
                return true;
            }
            if (drained != LineSource::Read)
                framer.readError();
            if (drained == LineSource::Broken)
                return true;
            counted = now;
            errorsSince = -1;
            continue;
        }
        const LineSource::Health health = line.health();
        if (health == LineSource::Quiet) {
            const qint64 micros = (now - counted) / 1000;
            framer.silence(std::max<qint64>(1, micros));
            counted += micros * 1000;
            lateAtCounted = late.ns();
            continue;
        }
        framer.readError();
        if (errorsSince < 0)
            errorsSince = now;
        if (health == LineSource::Lost || now - errorsSince >= kErrorStormNs)
            return true;
        // A failing read returns at once; pause so a run of errors does not spin.
        msleep(1);
        counted = process_stops::now();
        lateAtCounted = late.ns();
    }
    // Stopped: the unfinished code is dropped with the framer.
    return false;
}
