// A pseudo-terminal standing in for a serial line: the program opens the slave side by its path,
// the test writes into the master side as the device would.
#pragma once

#include <QByteArray>
#include <QString>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

class PtyLine
{
public:
    PtyLine()
    {
        char name[128] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0)
            m_path = QString::fromLocal8Bit(name);
    }
    ~PtyLine()
    {
        hangUp();
        if (m_slave >= 0)
            ::close(m_slave);
    }
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    bool ok() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }

    bool write(const QByteArray& bytes) const
    {
        qint64 done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    // What the program wrote to the line since the last call, without waiting.
    QByteArray read() const
    {
        QByteArray got;
        char buf[256];
        const int flags = ::fcntl(m_master, F_GETFL);
        ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
        for (ssize_t n; (n = ::read(m_master, buf, sizeof buf)) > 0;)
            got.append(buf, int(n));
        ::fcntl(m_master, F_SETFL, flags);
        return got;
    }
    // The line settings as the device side sees them.
    termios settings() const
    {
        termios t{};
        tcgetattr(m_slave, &t);
        return t;
    }
    // Like pulling the plug: the program's side sees a hang-up.
    void hangUp()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};
