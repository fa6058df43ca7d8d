// The reader worker: while the port is open it reads it in a thread of its own and hands over
// each code, framed by silence, with sig_sendCode.
#pragma once

#include <QThread>
#include <atomic>

class QSerialPort;

class SerialThread : public QThread
{
    Q_OBJECT
public:
    SerialThread();

    void setSerialPort(QSerialPort* port);
    // Silence limit in empty polls; one empty poll stands for one microsecond of silence on the line.
    void setWaitTimes(int waitTimes);
    // Asks the run to end after its current poll; does not wait.
    void stopThread();

    // Hands the open, configured port to the worker thread and starts it. The port comes back to
    // the calling thread before the run ends, so the caller may close it after wait().
    void startReading();

signals:
    // One complete code: a block of 5000 bytes made with array new, owned by the receiver,
    // `len` bytes of code and a NUL after them.
    void sig_sendCode(char* str, int len);
    // The device went away (unplugged, hung up); the run has ended by itself.
    void sig_lineLost();

protected:
    void run() override;

private:
    std::atomic<bool> m_running{true};
    int m_waitTimes = 0;
    QSerialPort* m_serialPort = nullptr;
    QThread* m_portHome = nullptr;
};
