#include "net_line.h"

#include "line_wait.h"

#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <thread>

namespace
{

// Telnet's bytes (RFC 854) and the com port option (RFC 2217).
constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
constexpr unsigned char kBinary = 0, kSuppressGoAhead = 3, kComPort = 44;
constexpr unsigned char kSetBaud = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4, kSetControl = 5;

// A server that does not answer a connection in this time is taken as not there.
constexpr int kConnectMs = 3000;
// A subnegotiation still open after this long is taken as cut off.
constexpr int kSubnegotiationMs = 1000;

QByteArray command(unsigned char verb, unsigned char option)
{
    return QByteArray() + char(kIac) + char(verb) + char(option);
}

// One com port subnegotiation; an IAC among the value's bytes is doubled.
QByteArray subnegotiation(unsigned char what, const QByteArray& value)
{
    QByteArray out = QByteArray() + char(kIac) + char(kSb) + char(kComPort) + char(what);
    for (char c : value) {
        out += c;
        if (static_cast<unsigned char>(c) == kIac)
            out += c;
    }
    return out + char(kIac) + char(kSe);
}

// tcp://HOST:PORT or rfc2217://HOST:PORT, with an IPv6 host in brackets.
bool parse(const QString& name, bool* telnet, QString* host, QString* port)
{
    const QUrl url(name, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("tcp") && scheme != QLatin1String("rfc2217")) ||
        url.host().isEmpty() || url.port() <= 0 || !url.userInfo().isEmpty() ||
        (!url.path().isEmpty() && url.path() != QLatin1String("/")) || url.hasQuery() || url.hasFragment())
        return false;
    *telnet = scheme == QLatin1String("rfc2217");
    *host = url.host();
    *port = QString::number(url.port());
    return true;
}

} // namespace

namespace net_line
{

bool isNetPort(const QString& name)
{
    return name.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("rfc2217://"), Qt::CaseInsensitive);
}

} // namespace net_line

QByteArray TelnetStream::greeting()
{
    return command(kWill, kComPort) + command(kWill, kBinary) + command(kDo, kBinary) +
           command(kDo, kSuppressGoAhead);
}

QByteArray TelnetStream::lineSettings(int baud, const port_control::LineSettings& line)
{
    const auto byte = [](int v) { return QByteArray(1, char(v)); };
    const quint32 rate = quint32(baud);
    const QByteArray rateBytes =
        QByteArray() + char(rate >> 24) + char(rate >> 16) + char(rate >> 8) + char(rate);
    int parity = 1;
    switch (line.parity) {
    case QSerialPort::OddParity:
        parity = 2;
        break;
    case QSerialPort::EvenParity:
        parity = 3;
        break;
    case QSerialPort::MarkParity:
        parity = 4;
        break;
    case QSerialPort::SpaceParity:
        parity = 5;
        break;
    default:
        break;
    }
    const int control = line.flow == QSerialPort::SoftwareControl   ? 2
                        : line.flow == QSerialPort::HardwareControl ? 3
                                                                    : 1;
    return subnegotiation(kSetBaud, rateBytes) + subnegotiation(kSetDataSize, byte(int(line.dataBits))) +
           subnegotiation(kSetParity, byte(parity)) +
           subnegotiation(kSetStopSize, byte(line.stopBits == QSerialPort::TwoStop ? 2 : 1)) +
           subnegotiation(kSetControl, byte(control));
}

void TelnetStream::answer(unsigned char verb, unsigned char option, QByteArray* reply)
{
    // The client offered the com port and binary data at the start; those need no answer,
    // except that an agreed com port is sent the line's settings.
    bool& answered = m_answered[verb == kDo || verb == kDont ? 0 : 1][option];
    if (verb == kDo && option == kComPort) {
        if (!answered)
            *reply += m_settings;
        answered = true;
        return;
    }
    if (answered || verb == kDont || verb == kWont)
        return;
    answered = true;
    if (verb == kDo && option != kBinary)
        *reply += command(kWont, option);
    else if (verb == kWill && option != kBinary && option != kSuppressGoAhead)
        *reply += command(kDont, option);
}

void TelnetStream::take(const char* in, int len, QByteArray* data, QByteArray* reply)
{
    for (int i = 0; i < len; ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        switch (m_state) {
        case State::Data:
            if (c == kIac)
                m_state = State::Command;
            else
                *data += char(c);
            break;
        case State::Command:
            if (c == kIac) {
                *data += char(c); // a doubled IAC is one data byte
                m_state = State::Data;
            } else if (c >= kWill && c <= kDont) {
                m_verb = c;
                m_state = State::Option;
            } else {
                // SB starts the server's news of its line (left unread); NOP, GA and the like
                // stand alone.
                m_state = c == kSb ? State::Sub : State::Data;
                m_subBytes = 0;
            }
            break;
        case State::Option:
            answer(m_verb, c, reply);
            m_state = State::Data;
            break;
        case State::Sub:
            if (c == kIac)
                m_state = State::SubCommand;
            else if (++m_subBytes > kMaxSubnegotiation)
                resync();
            break;
        case State::SubCommand:
            m_state = c == kSe ? State::Data : State::Sub;
            break;
        }
    }
}

void TelnetStream::resync()
{
    m_state = State::Data;
    m_subBytes = 0;
    m_resynced = true;
}

NetLine::~NetLine()
{
    close();
}

bool NetLine::prepare(const QString& name, int baud, const port_control::LineSettings& line, QString* why)
{
    close();
    m_addressLength = 0;
    if (!parse(name, &m_telnet, &m_host, &m_port)) {
        *why = QStringLiteral("%1 is not written as tcp://HOST:PORT or rfc2217://HOST:PORT").arg(name);
        return false;
    }
    m_settings = m_telnet ? TelnetStream::lineSettings(baud, line) : QByteArray();
    return true;
}

namespace
{
// A lookup made in a thread of its own, which the reader waits for through a pipe: the resolver
// cannot be interrupted, so a reader told to stop leaves it to end by itself, with this.
struct Lookup {
    int pipe[2] = {-1, -1};
    std::mutex lock; // the results are the helper's until it has said it is done
    int failed = 0;
    addrinfo* found = nullptr;
    ~Lookup()
    {
        if (found)
            ::freeaddrinfo(found);
        for (int fd : pipe)
            if (fd >= 0)
                ::close(fd);
    }
};
} // namespace

bool NetLine::connectFirst(LineWait& wait, QString* why)
{
    close();
    why->clear();
    auto lookup = std::make_shared<Lookup>();
    if (::pipe2(lookup->pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    std::thread([lookup, host = m_host.toUtf8(), port = m_port.toLatin1()] {
        addrinfo hints = {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int failed = ::getaddrinfo(host.constData(), port.constData(), &hints, &found);
        {
            const std::lock_guard<std::mutex> hold(lookup->lock);
            lookup->failed = failed;
            lookup->found = found;
        }
        (void)!::write(lookup->pipe[1], "", 1);
    }).detach();
    LineWait::Result waited;
    while ((waited = wait.wait(lookup->pipe[0], -1)) == LineWait::TimedOut) {
        // a signal broke the wait off; the lookup goes on
    }
    if (waited == LineWait::Woken)
        return false;
    char done;
    (void)!::read(lookup->pipe[0], &done, 1);
    const std::lock_guard<std::mutex> hold(lookup->lock);
    if (lookup->failed) {
        *why = QString::fromLocal8Bit(::gai_strerror(lookup->failed));
        return false;
    }
    // The lookup is made once, here: a reconnect goes to the address found.
    for (addrinfo* a = lookup->found; a; a = a->ai_next) {
        if (a->ai_addrlen > sizeof m_address)
            continue;
        std::memcpy(&m_address, a->ai_addr, a->ai_addrlen);
        m_addressLength = socklen_t(a->ai_addrlen);
        why->clear();
        if (connectNow(wait, kConnectMs, why))
            return true;
        if (why->isEmpty())
            return false; // woken: asked to stop
    }
    return false;
}

bool NetLine::reconnect(LineWait& wait)
{
    close();
    QString why;
    return m_addressLength > 0 && connectNow(wait, kConnectMs, &why);
}

bool NetLine::connectNow(LineWait& wait, int timeoutMs, QString* why)
{
    const int fd = ::socket(m_address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    int error = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&m_address), m_addressLength) < 0) {
        error = errno;
        if (error == EINPROGRESS) {
            const LineWait::Result waited = wait.waitWritable(fd, timeoutMs * 1000LL);
            if (waited == LineWait::Woken) {
                ::close(fd);
                return false; // asked to stop: no reason to give
            }
            socklen_t size = sizeof error;
            if (waited != LineWait::Readable)
                error = ETIMEDOUT;
            else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) < 0)
                error = errno;
        }
    }
    if (error) {
        *why = QString::fromLocal8Bit(std::strerror(error));
        ::close(fd);
        return false;
    }
    // A server switched off sends no word that it went; the keepalive notices within half a
    // minute, and the line is made again as for any other loss.
    const int on = 1, idle = 10, interval = 5, count = 3;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    m_fd = fd;
    if (m_telnet) {
        m_stream = TelnetStream(m_settings);
        m_subSince.invalidate();
        const QByteArray hello = TelnetStream::greeting();
        (void)!::send(m_fd, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL);
    }
    return true;
}

void NetLine::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

NetLine::Read NetLine::read(char* buf, int max, int* n)
{
    *n = 0;
    // Telnet's own bytes without data, read in one go at most this many times over.
    constexpr int kCommandOnlyReads = 16;
    for (int commandOnly = 0; commandOnly < kCommandOnlyReads;) {
        const ssize_t got = ::recv(m_fd, buf, size_t(max), 0);
        if (got == 0)
            return Ended;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? Nothing : Failed;
        }
        if (!m_telnet) {
            *n = int(got);
            return Got;
        }
        // A subnegotiation is news of a few bytes, sent at once; one left open this long was cut
        // off, and the data that comes after it would be lost with it.
        if (m_stream.inSubnegotiation() && m_subSince.isValid() && m_subSince.hasExpired(kSubnegotiationMs))
            m_stream.resync();
        QByteArray data, reply;
        m_stream.take(buf, int(got), &data, &reply);
        if (!m_stream.inSubnegotiation())
            m_subSince.invalidate();
        else if (!m_subSince.isValid())
            m_subSince.start();
        if (!reply.isEmpty())
            (void)!::send(m_fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (!data.isEmpty()) {
            std::memcpy(buf, data.constData(), size_t(data.size()));
            *n = int(data.size());
            return Got;
        }
        // Only telnet's own bytes came: read on, to see whether data follows them.
        ++commandOnly;
    }
    return Nothing;
}
