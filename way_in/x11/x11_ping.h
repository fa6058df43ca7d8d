// Whether the window keys were typed into has read them yet: a _NET_WM_PING sent after the keys,
// on the connection that sent them, is answered by the window's toolkit when it comes to it in
// its queue of events, behind those keys. The answer comes to the root window, where this
// watches for it on a connection of its own, so the keys' connection sees no events of it. A
// window that never answers costs the wait the caller allows, no more.
#pragma once

#include "x11_display.h"

#include <QHash>
#include <QSocketNotifier>
#include <functional>
#include <memory>

class X11Ping
{
public:
    // `keys` is the connection the keys go out on; `answered` is told each answer.
    X11Ping(X11Display keys, std::function<void(quint32)> answered);
    ~X11Ping();
    X11Ping(const X11Ping&) = delete;
    X11Ping& operator=(const X11Ping&) = delete;

    // Pings the window that has the keyboard focus; its number, or 0 where that window does not
    // answer pings (it lists no _NET_WM_PING) or none can be watched for here.
    quint32 send();

private:
    void readAnswers();
    unsigned long focusedClient() const;

    X11Display m_keys;
    X11Display m_watch; // selects the root window's substructure events, for the answers
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void(quint32)> m_answered;
    QHash<quint32, unsigned long> m_sent; // ping: window, until answered
    quint32 m_last = 0;
    unsigned long m_protocols = 0, m_ping = 0;
};
