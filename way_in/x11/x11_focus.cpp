#include "x11_focus.h"

#include "way_in/qt_compat.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <xcb/xcb.h>

namespace x11_windows
{
unsigned long focused(Display* display)
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // PointerRoot is the constant 1, not a window, so it must not reach the calls that take an id.
    return focus == PointerRoot ? None : focus;
}

unsigned long nearest(Display* d, unsigned long window, const std::function<bool(unsigned long)>& wanted)
{
    // Each step up costs a round trip, so the climb is bounded at 32 windows.
    for (int depth = 0; window != None && depth < 32; ++depth) {
        if (wanted(window))
            return window;
        Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, window, &root, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        window = parent == root ? None : parent;
    }
    return None;
}
} // namespace x11_windows

X11Focus::X11Focus(X11Display display) : m_display(std::move(display))
{
    // The same for every client of a server; the bits above it tell the clients apart.
    if (xcb_connection_t* c = qt_compat::xcbConnection())
        m_clientMask = xcb_get_setup(c)->resource_id_mask;
    int event = 0, error = 0;
    m_canAskProcess = m_display && XResQueryExtension(m_display.get(), &event, &error);
}

unsigned X11Focus::processOf(unsigned long window) const
{
    if (!m_canAskProcess || !m_clientMask || window == None)
        return 0;
    const unsigned long client = clientOf(window);
    const auto known = m_processes.constFind(client);
    if (known != m_processes.constEnd())
        return *known;
    XResClientIdSpec asked{XID(window), XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    unsigned pid = 0;
    if (XResQueryClientIds(m_display.get(), 1, &asked, &count, &ids) == Success) {
        for (long i = 0; i < count && !pid; ++i)
            if (XResGetClientIdType(&ids[i]) == XRES_CLIENT_ID_PID) {
                const pid_t got = XResGetClientPid(&ids[i]);
                pid = got > 0 ? unsigned(got) : 0;
            }
        XResClientIdsDestroy(count, ids);
    }
    // A 0 is kept too, so a failed query is not repeated until forgetProcesses().
    m_processes.insert(client, pid);
    return pid;
}

bool X11Focus::sameApplication(unsigned long a, unsigned long b) const
{
    if (sameClient(a, b))
        return true;
    const unsigned process = processOf(a);
    // Two unknown processes are both 0 and must not count as equal.
    return process && process == processOf(b);
}

quint64 X11Focus::applicationOf(unsigned long window) const
{
    // The top bit keeps process keys apart from client keys, as X ids fit in 32 bits: process 5
    // gives 0x8000000000000005.
    if (const unsigned process = processOf(window))
        return (quint64(1) << 63) | process;
    return clientOf(window);
}

unsigned long X11Focus::focusWindow() const
{
    return x11_windows::focused(m_display.get());
}

bool X11Focus::sameClient(unsigned long a, unsigned long b) const
{
    // With mask 0x1fffff, 0x3a00007 and 0x3a0001c share base 0x3a00000. Without a mask nothing
    // matches, not even a window with itself.
    return m_clientMask && (a & ~m_clientMask) == (b & ~m_clientMask);
}

QStringList X11Focus::windowClass(unsigned long window) const
{
    Display* d = m_display.get();
    QStringList names;
    x11_windows::nearest(d, window, [d, &names](unsigned long w) {
        XClassHint hint{};
        if (!XGetClassHint(d, w, &hint))
            return false;
        names = QStringList{QString::fromLocal8Bit(hint.res_name), QString::fromLocal8Bit(hint.res_class)};
        XFree(hint.res_name);
        XFree(hint.res_class);
        return true;
    });
    return names;
}

QStringList X11Focus::clientClasses() const
{
    Display* d = m_display.get();
    if (!d)
        return {};
    const Atom list = XInternAtom(d, "_NET_CLIENT_LIST", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (list == None || XGetWindowProperty(d, DefaultRootWindow(d), list, 0, 4096, False, XA_WINDOW, &type,
                                           &format, &count, &after, &data) != Success)
        return {};
    QStringList names;
    if (type == XA_WINDOW && format == 32)
        for (unsigned long i = 0; i < count; ++i)
            for (const QString& name : windowClass(reinterpret_cast<const Window*>(data)[i]))
                if (!name.isEmpty() && !names.contains(name))
                    names << name;
    if (data)
        XFree(data);
    return names;
}
