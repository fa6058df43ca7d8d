#include "x11_ping.h"

#include "x11_focus.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
// Pings not answered are forgotten past this many: a window that lists the protocol and never
// answers must not grow the table.
constexpr int kMaxOutstanding = 256;
} // namespace

X11Ping::X11Ping(X11Display keys, std::function<void(quint32)> answered)
    : m_keys(std::move(keys)), m_answered(std::move(answered))
{
    Display* d = m_keys.get();
    m_protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    m_ping = XInternAtom(d, "_NET_WM_PING", False);
    Display* watch = XOpenDisplay(DisplayString(d));
    if (!watch)
        return;
    m_watch = X11Display(watch, [](Display* w) { XCloseDisplay(w); });
    // Answers come with either mask: the protocol's SubstructureNotify, or StructureNotify, as Qt
    // sends them.
    XSelectInput(watch, DefaultRootWindow(watch), SubstructureNotifyMask | StructureNotifyMask);
    XFlush(watch);
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(watch), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readAnswers(); });
}

X11Ping::~X11Ping() = default;

unsigned long X11Ping::focusedClient() const
{
    Display* d = m_keys.get();
    // The window that lists the protocol, from the focus up.
    return x11_windows::nearest(d, x11_windows::focused(d), [this, d](unsigned long window) {
        Atom* protocols = nullptr;
        int count = 0;
        bool answers = false;
        if (XGetWMProtocols(d, window, &protocols, &count)) {
            for (int i = 0; i < count; ++i)
                answers = answers || protocols[i] == m_ping;
            XFree(protocols);
        }
        return answers;
    });
}

quint32 X11Ping::send()
{
    if (!m_watch)
        return 0;
    const Window window = focusedClient();
    if (window == None)
        return 0;
    if (m_sent.size() >= kMaxOutstanding)
        m_sent.clear();
    // Our numbers stand where the protocol has a time; they are small beside the server times a
    // window manager's own pings carry, so it takes no answer of ours for its own.
    const quint32 number = ++m_last ? m_last : ++m_last;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = m_protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(m_ping);
    event.xclient.data.l[1] = long(number);
    event.xclient.data.l[2] = long(window);
    // On the keys' own connection, so the server queues it for the window behind them.
    XSendEvent(m_keys.get(), window, False, NoEventMask, &event);
    XFlush(m_keys.get());
    m_sent.insert(number, window);
    return number;
}

void X11Ping::readAnswers()
{
    Display* watch = m_watch.get();
    while (XPending(watch)) {
        XEvent event;
        XNextEvent(watch, &event);
        if (event.type != ClientMessage || event.xclient.message_type != m_protocols ||
            Atom(event.xclient.data.l[0]) != m_ping)
            continue;
        const quint32 number = quint32(event.xclient.data.l[1]);
        const auto sent = m_sent.find(number);
        if (sent == m_sent.end() || sent.value() != Window(event.xclient.data.l[2]))
            continue;
        m_sent.erase(sent);
        m_answered(number);
    }
}
