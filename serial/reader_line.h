// Opening and closing one reader, whatever its kind: a serial device, or a network port
// (tcp://HOST:PORT, rfc2217://HOST:PORT). The dialog's port and every [readerN] go through it
// alike. A device opens at once; a network port is looked up and connected by the reader
// thread, which says how it went, so no window waits on a resolver or a server that never
// answers, and close() ends the attempt at once.
#pragma once

#include "serial/hidpos_line.h"
#include "serial/input_line.h"
#include "serial/net_line.h"
#include "serial/port_control.h"

#include <QObject>
#include <QStringList>
#include <memory>

class QSerialPort;
class SerialThread;

class ReaderLine : public QObject
{
    Q_OBJECT
public:
    // The port and its worker are the owner's; the line reads the one through the other.
    ReaderLine(QSerialPort& port, SerialThread& thread, QObject* parent = nullptr);
    ~ReaderLine() override; // closed

    enum class State { Closed, Connecting, Open };
    struct Opened {
        State state = State::Closed; // Closed: it failed
        QString location;            // the device's path, or the network port's name
        bool lockedByOther = false;  // a live program holds the device's lock: it was not tried
        QString systemError;         // the port's or the system's reason, where it failed
        QStringList refused;         // settings the port did not take
    };
    // Opens `name` at the rate `baudText` stands for (or line.baud) with `line`'s settings, and
    // starts the worker.
    Opened open(const QString& name, const QString& baudText, const port_control::LineSettings& line);
    // Stops the worker, waits for it, closes the port; a connection being made is given up.
    void close();
    State state() const { return m_state; }
    // Sends `question` to a reader that answers when asked (a serial device opened writable);
    // false where it cannot be sent.
    bool ask(const QByteArray& question);
    // The layout a keyboard-mode scanner types by (layout= of its reader), for the next open.
    void setLayout(const QString& layout) { m_layout = layout; }

signals:
    // A network port is connected: Connecting became Open.
    void connected();
    // It could not be (the system's reason): Connecting became Closed, and the worker has ended.
    void connectFailed(const QString& why);

private:
    QSerialPort& m_port;
    SerialThread& m_thread;
    NetLine m_net;
    input_device::Device m_device;
    std::unique_ptr<LineSource> m_input; // a keyboard-mode or HID POS scanner's
    int m_hidFd = -1;
    QString m_layout = QStringLiteral("us");
    State m_state = State::Closed;
};
