#include "serial/reader_line.h"

#include "serial/port_problem.h"
#include "serial/serial_thread.h"

#include <QSerialPort>

#include <cerrno>
#include <unistd.h>
#include <utility>

ReaderLine::ReaderLine(QSerialPort& port, SerialThread& thread, QObject* parent)
    : QObject(parent), m_port(port), m_thread(thread)
{
    m_thread.setSerialPort(&m_port);
    connect(&m_thread, &SerialThread::sig_netOpened, this, [this] {
        if (m_state != State::Connecting)
            return; // closed while the answer was on its way
        m_state = State::Open;
        emit connected();
    });
    connect(&m_thread, &SerialThread::sig_netOpenFailed, this, [this](const QString& why) {
        if (m_state != State::Connecting)
            return;
        close();
        emit connectFailed(why);
    });
}

ReaderLine::~ReaderLine()
{
    close();
}

ReaderLine::Opened ReaderLine::open(const QString& name, const QString& baudText,
                                    const port_control::LineSettings& line)
{
    close();
    Opened opened;
    if (input_device::isInputPort(name)) {
        opened.location = name;
        m_device = input_device::open(name, &opened.systemError);
        if (m_device.fd < 0)
            return opened;
        m_input = std::make_unique<InputLine>(m_device.fd, m_layout);
        m_thread.setNetLine(nullptr);
        m_thread.setInputLine(m_input.get());
        m_state = opened.state = State::Open;
        m_thread.startReading();
        return opened;
    }
    if (hidpos::isHidPosPort(name)) {
        opened.location = name;
        m_hidFd = hidpos::open(name, &opened.systemError);
        if (m_hidFd < 0)
            return opened;
        m_input = std::make_unique<HidPosLine>(m_hidFd);
        m_thread.setNetLine(nullptr);
        m_thread.setInputLine(m_input.get());
        m_state = opened.state = State::Open;
        m_thread.startReading();
        return opened;
    }
    m_thread.setInputLine(nullptr);
    if (net_line::isNetPort(name)) {
        opened.location = name;
        if (!m_net.prepare(name, port_control::baudRateForText(baudText, line.baud), line,
                           &opened.systemError))
            return opened;
        m_thread.setNetLine(&m_net);
        m_state = opened.state = State::Connecting;
        m_thread.startReading();
        return opened;
    }
    m_thread.setNetLine(nullptr);
    opened.location = port_control::deviceLocation(name);
    // A lock held by a live program is respected in every form it takes: the serial port class
    // would take one without its own fields for stale, delete it and open the port.
    opened.lockedByOther = port_problem::lockOwner(opened.location).pid != 0;
    if (opened.lockedByOther)
        return opened;
    port_problem::clearDeadLock(opened.location);
    if (!port_control::openPort(m_port, name, baudText, line, &opened.refused)) {
        opened.systemError = m_port.errorString();
        return opened;
    }
    m_state = opened.state = State::Open;
    m_thread.startReading();
    return opened;
}

void ReaderLine::close()
{
    m_thread.stopThread();
    m_thread.join();
    m_port.close();
    m_net.close();
    // Given back to the desktop once the reader thread has let go of it.
    m_thread.setInputLine(nullptr);
    m_input.reset();
    input_device::close(m_device);
    if (m_hidFd >= 0)
        ::close(std::exchange(m_hidFd, -1));
    m_state = State::Closed;
}

bool ReaderLine::ask(const QByteArray& question)
{
    // Written on the descriptor while the reader thread reads from it: the port object itself
    // is the thread's during a run.
    const int fd = m_state == State::Open && !m_input && m_net.handle() < 0 ? int(m_port.handle()) : -1;
    if (fd < 0 || question.isEmpty())
        return false;
    qint64 done = 0;
    while (done < question.size()) {
        const ssize_t n = ::write(fd, question.constData() + done, size_t(question.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}
