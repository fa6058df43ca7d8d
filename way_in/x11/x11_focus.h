// The window that has the keyboard focus on X11, and whose it is.
#pragma once

#include "way_in/focus_probe.h"
#include "x11_display.h"

#include <QHash>
#include <functional>

namespace x11_windows
{
// The window that has the keyboard focus; 0 when none has, or it follows the pointer.
unsigned long focused(_XDisplay* display);
// `window`, or the nearest of its ancestors below the root, for which `wanted` holds; 0 for none.
// Toolkits set their properties on their own top-level window, which the focus may be a child
// of, inside a frame of the window manager's.
unsigned long nearest(_XDisplay* display, unsigned long window,
                      const std::function<bool(unsigned long)>& wanted);
} // namespace x11_windows

class X11Focus
{
public:
    explicit X11Focus(X11Display display);

    // 0 when no window has the focus, or it follows the pointer.
    unsigned long focusWindow() const;
    // Whether two windows were made by the same client: its resource base, the part of an id the
    // server hands out per connection, is the same.
    bool sameClient(unsigned long a, unsigned long b) const;
    unsigned long clientOf(unsigned long window) const { return window & ~m_clientMask; }
    // The process behind the client that made the window, as the server knows it (X-Resource);
    // 0 where it cannot tell (a client on another host, a server without the extension).
    unsigned processOf(unsigned long window) const;
    // Whether the two windows belong to one application: one client, or two clients of one
    // process (LibreOffice reads the clipboard on a connection of its own).
    bool sameApplication(unsigned long a, unsigned long b) const;
    // A key for the application behind the window: its process, or its client where the process
    // is not known.
    quint64 applicationOf(unsigned long window) const;
    // The processes asked are kept until then: a client's resource base is handed to the next
    // client once it has gone, so an answer holds only for a while (a paste).
    void forgetProcesses() { m_processes.clear(); }
    // WM_CLASS of the window or of the nearest ancestor that has one: instance, then class.
    QStringList windowClass(unsigned long window) const;
    // The instance and class names of the window manager's clients, each once.
    QStringList clientClasses() const;

private:
    X11Display m_display;
    unsigned long m_clientMask = 0;
    bool m_canAskProcess = false;
    mutable QHash<unsigned long, unsigned> m_processes; // by client, as asked
};

class X11FocusProbe : public FocusProbe
{
public:
    explicit X11FocusProbe(X11Display display) : m_focus(std::move(display)) {}
    // A window keeps its class, so only a change of focus costs more than one round trip.
    QStringList focusedWindowClass() const override
    {
        const unsigned long window = m_focus.focusWindow();
        if (window != m_window) {
            m_window = window;
            m_class = m_focus.windowClass(window);
        }
        return m_class;
    }
    // From the window manager's list of its clients (_NET_CLIENT_LIST).
    QStringList openWindows() const override { return m_focus.clientClasses(); }

private:
    X11Focus m_focus;
    mutable unsigned long m_window = 0;
    mutable QStringList m_class;
};
