/*
 * Runs several readers side by side, each with its own port, thread and timers, and brings what
 * they report together in the signals of one object. setReaders() builds and connects them closed;
 * open() then stores the dialog's rate and port and takes each through openOne(), and closeOne()
 * is the common way down. From there the thread's signals drive things: a code is passed on with
 * its reader's number, a lost device is closed and retried by timer, and a broken network line is
 * marked until it is back. The shared m_wanted tells a late signal or timer whether the readers
 * are still meant to be open.
 */
#include "more_readers.h"

#include "serial/net_line.h"

#include <QCoreApplication>

#include <utility>

namespace
{
// Every text shown goes through the dialog's translation context.
QString text(const char* source)
{
    return QCoreApplication::translate("Dialog", source);
}
} // namespace

QString MoreReaders::stoppedText(const QString& reader)
{
    return text("%1 sent codes while Fyro was stopped: those may have been joined or cut. If the reader "
                "ends each code with CR, LF or ETX, set frame= for it in fyro.ini, and its codes stay whole "
                "whatever happens.")
        .arg(reader);
}

QString MoreReaders::resyncedText(const QString& reader)
{
    // The port is what follows the last space: of "[reader2] COM5" that is COM5, and a bare port
    // name is taken whole.
    if (input_device::isInputPort(reader.section(QLatin1Char(' '), -1)))
        return text("The system dropped some of the keys of %1: the code they were in was left out. Scan it "
                    "again.")
            .arg(reader);
    return text("%1 sent a telnet command that never ended: it was left out, and what came after it is read "
                "as codes again.")
        .arg(reader);
}

// Held through a unique_ptr, so its address stays the same when the vector grows; the connections
// made in setReaders() rely on that pointer.
struct MoreReaders::Reader {
    Config config;
    QSerialPort port;
    SerialThread thread;
    // Refers to the two members above, so it has to be declared after them: it is then built after
    // them and destroyed before them.
    ReaderLine line{port, thread};
    QTimer retry;
    int retryMs = 0;
    bool open = false; // or being connected
    bool down = false; // a network line that broke, being made again
    // This and toldStopped are not cleared when the reader is reopened, so each message comes once
    // until setReaders() builds new readers. toldSilent is cleared by the next code.
    bool toldResynced = false;
    bool toldStopped = false;
    QTimer asking;   // askevery=
    QTimer answered; // askwait= after each question
    bool toldSilent = false;
};

MoreReaders::MoreReaders(int waitTimes, QObject* parent) : QObject(parent), m_waitTimes(waitTimes) {}

MoreReaders::~MoreReaders()
{
    // Not close(), which would emit stateChanged from an object that is being destroyed.
    for (auto& r : m_readers)
        closeOne(*r);
}

void MoreReaders::setReaders(const QList<Config>& readers)
{
    // The old readers are stopped before they are destroyed. This also clears m_wanted, so the new
    // ones stay closed until open() is called.
    close();
    m_readers.clear();
    for (const Config& config : readers) {
        auto reader = std::make_unique<Reader>();
        Reader* r = reader.get();
        r->config = config;
        r->thread.setWaitTimes(m_waitTimes);
        r->thread.setFrame(config.frame);
        connect(&r->thread, &SerialThread::sig_sendCode, this, [this, r](char* block, int len) {
            r->thread.acquireBlock();
            // Whatever arrives counts as the answer, asked for or not. It ends the wait and lets a
            // later silence be reported anew.
            r->answered.stop();
            r->toldSilent = false;
            emit code(block, len, r->config.number);
        });
        // The run has ended by itself: closed here, and tried again until the device is back.
        connect(&r->thread, &SerialThread::sig_lineLost, this, [this, r] {
            // Before the retry is started below, because closeOne() stops that timer.
            closeOne(*r);
            emit said(text("%1 was lost; it is opened again when it comes back.").arg(r->config.name()));
            emit stateChanged();
            // Tested after the signals: a slot that calls close() in response keeps the retry from
            // starting.
            if (m_wanted) {
                r->retryMs = 500;
                r->retry.start(r->retryMs);
            }
        });
        connect(&r->thread, &SerialThread::sig_netLost, this, [this, r] {
            // Unlike a lost device, the line is not closed here and no retry timer runs; the flag
            // makes states() say reconnecting until sig_netBack.
            r->down = true;
            emit said(text("%1 was lost; it is opened again when it comes back.").arg(r->config.name()));
            emit stateChanged();
        });
        connect(&r->thread, &SerialThread::sig_lineResynced, this, [this, r] {
            // exchange returns the earlier value, so the message goes out the first time only.
            if (!std::exchange(r->toldResynced, true))
                emit said(resyncedText(r->config.name()));
        });
        connect(&r->thread, &SerialThread::sig_stoppedWhileReading, this, [this, r] {
            if (!std::exchange(r->toldStopped, true))
                emit said(stoppedText(r->config.name()));
        });
        connect(&r->thread, &SerialThread::sig_netBack, this, [this, r] {
            r->down = false;
            emit stateChanged();
        });
        connect(&r->line, &ReaderLine::connected, this, &MoreReaders::stateChanged);
        connect(&r->line, &ReaderLine::connectFailed, this, [this, r](const QString& why) {
            // Lets a later open() try this reader again, and makes askOne() pass over it
            // meanwhile.
            r->open = false;
            emit said(text("%1 could not be opened: %2.").arg(r->config.name(), why));
            emit stateChanged();
        });
        r->answered.setSingleShot(true);
        connect(&r->asking, &QTimer::timeout, this, [this, r] { askOne(*r); });
        connect(&r->answered, &QTimer::timeout, this, [this, r] {
            if (!std::exchange(r->toldSilent, true))
                emit said(text("%1 did not answer its question within %2 ms.")
                              .arg(r->config.name())
                              .arg(r->config.askWait));
        });
        r->retry.setSingleShot(true);
        connect(&r->retry, &QTimer::timeout, this, [this, r] {
            // The readers may have been closed, or this one opened by open(), since the timer was
            // set.
            if (!m_wanted || r->open)
                return;
            QString why;
            QStringList refused;
            // The reason for a failure is dropped here: the loss has been reported once, and
            // repeating it at each try would flood the user.
            if (openOne(*r, &why, &refused)) {
                emit stateChanged();
                return;
            }
            // The waits run 500, 1000, 2000, 4000 and then 5000 ms, where they stay until the
            // reader opens.
            r->retryMs = qMin(r->retryMs * 2, 5000);
            r->retry.start(r->retryMs);
        });
        m_readers.push_back(std::move(reader));
    }
}

bool MoreReaders::openOne(Reader& r, QString* why, QStringList* refused)
{
    if (!net_line::isNetPort(r.config.port) && port_control::deviceLocation(r.config.port) == m_dialogPort) {
        // Its lock is our own: the lock's error would name the wrong cause.
        *why = text("it is already open as the dialog's port");
        return false;
    }
    // A copy, so the configuration keeps the USB name and the next try looks the device up afresh.
    QString port = r.config.port;
    if (namesUsbDevice(port)) {
        // Found on whichever device it has now: a reader plugged into another socket is still itself.
        port = m_portList ? findByUsb(m_portList(), port) : QString();
        if (port.isEmpty()) {
            *why = text("no such device is plugged in");
            return false;
        }
        if (port == m_dialogPort) {
            *why = text("it is already open as the dialog's port");
            return false;
        }
    }
    const QString baud = r.config.ownBaud ? QString::number(r.config.line.baud) : m_baudText;
    r.line.setLayout(r.config.layout);
    const ReaderLine::Opened opened = r.line.open(port, baud, r.config.line);
    // A line that is still connecting passes as opened; connected or connectFailed tells later how
    // it ended.
    if (opened.state == ReaderLine::State::Closed) {
        *why = opened.lockedByOther ? text("another program holds it") : opened.systemError;
        return false;
    }
    *refused = opened.refused;
    r.down = false;
    // Set before the first question, since askOne() does nothing for a reader that is not open.
    r.open = true;
    if (!r.config.ask.isEmpty()) {
        askOne(r);
        if (r.config.askEvery > 0)
            r.asking.start(r.config.askEvery);
    }
    return true;
}

void MoreReaders::askOne(Reader& r)
{
    if (!r.open || r.config.ask.isEmpty())
        return;
    if (r.line.ask(r.config.ask)) {
        // A wait already running is not restarted. With a question each 300 ms and a wait of 1000
        // ms, restarting would move the deadline on with every question, and a silent reader would
        // go unreported.
        if (!r.answered.isActive())
            r.answered.start(r.config.askWait);
    }
}

bool MoreReaders::askNow()
{
    for (auto& r : m_readers)
        askOne(*r);
    // Tells whether some reader has a question set, not whether one was open or took it.
    return anyAsked();
}

bool MoreReaders::anyAsked() const
{
    for (const auto& r : m_readers)
        if (!r->config.ask.isEmpty())
            return true;
    return false;
}

void MoreReaders::closeOne(Reader& r)
{
    r.retry.stop();
    r.asking.stop();
    r.answered.stop();
    r.line.close();
    r.open = false;
    r.down = false;
}

void MoreReaders::open(const QString& baudText, const QString& dialogPort)
{
    m_baudText = baudText;
    m_dialogPort = port_control::deviceLocation(dialogPort);
    // Set, like the rate and the port above, before the loop: openOne() reads those two, and the
    // retry timer checks this one.
    m_wanted = true;
    for (auto& r : m_readers) {
        // Makes a second call harmless to running readers; they keep the rate they were opened
        // with until they are closed.
        if (r->open)
            continue;
        QString why;
        QStringList refused;
        if (!openOne(*r, &why, &refused))
            emit said(text("%1 could not be opened: %2.").arg(r->config.name(), why));
        else if (!refused.isEmpty())
            emit said(text("%1 did not take %2 from fyro.ini; it is open with the settings it has.")
                          .arg(r->config.name(), refused.join(QStringLiteral(", "))));
    }
    emit stateChanged();
}

void MoreReaders::close()
{
    // Cleared first, so that a loss reported late, after the closing, starts no new retry.
    m_wanted = false;
    for (auto& r : m_readers)
        closeOne(*r);
    emit stateChanged();
}

QStringList MoreReaders::states() const
{
    QStringList lines;
    for (const auto& r : m_readers)
        lines << QStringLiteral("%1: %2").arg(
            r->config.name(), !r->open                                           ? text("closed")
                              : r->line.state() == ReaderLine::State::Connecting ? text("connecting")
                              : r->down                                          ? text("reconnecting")
                                                                                 : text("open"));
    return lines;
}

const MoreReaders::Config* MoreReaders::config(int number) const
{
    for (const auto& r : m_readers)
        if (r->config.number == number)
            return &r->config;
    return nullptr;
}
