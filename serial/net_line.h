// Readers on the network: a serial device server or ser2net offers the line as a TCP
// connection, raw (tcp://HOST:PORT) or with the line's settings sent to the server by RFC 2217
// (rfc2217://HOST:PORT), which frames the data as telnet does.
#pragma once

#include "serial/port_control.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <utility>

#include <sys/socket.h>

class LineWait;

namespace net_line
{

// Whether `name` is written as a network port at all (well formed or not).
bool isNetPort(const QString& name);

} // namespace net_line

// The telnet framing of an RFC 2217 connection, one byte at a time so that a command split
// between two reads is still taken whole. Commands are taken out of the data; the server's
// questions are answered, and once it agrees to the com port option the line's settings go.
class TelnetStream
{
public:
    // `settings`: the subnegotiations that set the server's line, sent when it agrees.
    explicit TelnetStream(QByteArray settings = QByteArray()) : m_settings(std::move(settings)) {}

    // What the client says first: it will set the com port, and binary data both ways.
    static QByteArray greeting();
    // The subnegotiations that set rate, data bits, parity, stop bits and flow control.
    static QByteArray lineSettings(int baud, const port_control::LineSettings& line);

    // Appends the data bytes of `in` to `data` and what must be sent back to `reply`.
    void take(const char* in, int len, QByteArray* data, QByteArray* reply);

    // A subnegotiation longer than this is no server's news of its line (those are a few bytes):
    // it is dropped and what follows is data again.
    static constexpr int kMaxSubnegotiation = 1024;
    bool inSubnegotiation() const { return m_state == State::Sub || m_state == State::SubCommand; }
    // Ends a subnegotiation that never ended: what follows is data.
    void resync();
    // Whether a subnegotiation was dropped since the last call.
    bool takeResynced() { return std::exchange(m_resynced, false); }

private:
    enum class State { Data, Command, Option, Sub, SubCommand };
    void answer(unsigned char verb, unsigned char option, QByteArray* reply);

    QByteArray m_settings;
    State m_state = State::Data;
    unsigned char m_verb = 0;
    int m_subBytes = 0; // in the subnegotiation under way
    bool m_resynced = false;
    // Each option is answered once a direction (what the server does, what it asks of us), so
    // two ends never loop.
    bool m_answered[2][256] = {};
};

// One connection to a network reader. Its name is read in the calling thread; the lookup, the
// connection, the reads and a new connection after a loss are the reader thread's, so that a
// resolver or a server that never answers holds up no window, and Close ends the wait at once.
class NetLine
{
public:
    NetLine() = default;
    ~NetLine();
    NetLine(const NetLine&) = delete;
    NetLine& operator=(const NetLine&) = delete;

    // Takes the name apart and keeps the line's settings for later; false with the reason in
    // `why` when it is not written as a network port.
    bool prepare(const QString& name, int baud, const port_control::LineSettings& line, QString* why);
    // Looks up the host prepare() was given and connects within a few seconds; false with the
    // reason in `why`, or with `why` empty when a wake of `wait` ended it. An RFC 2217 line is
    // then sent the rate and the settings.
    bool connectFirst(LineWait& wait, QString* why);
    // Connects again to the address connectFirst() found. A wake of `wait` ends the attempt at once.
    bool reconnect(LineWait& wait);
    // Whether an address was found, so that a run goes on with reconnect().
    bool looked() const { return m_addressLength > 0; }
    void close();
    int handle() const { return m_fd; }

    enum Read { Got, Nothing, Ended, Failed };
    // Reads what has come, up to `max` data bytes into `buf` with the count in `n`: Got,
    // Nothing for now, Ended when the server closed the connection, Failed when it broke. A
    // server that sends only telnet commands gets Nothing after a while, so the reader waits
    // and yields between.
    Read read(char* buf, int max, int* n);
    // A subnegotiation that never ended was dropped since the last call (a broken or hostile
    // server): what followed it was read as data.
    bool takeResynced() { return m_stream.takeResynced(); }

private:
    bool connectNow(LineWait& wait, int timeoutMs, QString* why);

    int m_fd = -1;
    QString m_host, m_port;
    bool m_telnet = false;
    QByteArray m_settings;
    TelnetStream m_stream;
    QElapsedTimer m_subSince; // a subnegotiation has been under way since
    sockaddr_storage m_address = {};
    socklen_t m_addressLength = 0;
};
