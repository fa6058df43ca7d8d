#include "x11_focus.h"

#include "way_in/qt_compat.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

X11Display openX11Display()
{
    if (!qt_compat::onX11())
        return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    return X11Display(display, [](Display* d) { XCloseDisplay(d); });
}

X11Focus::X11Focus(X11Display display) : m_display(std::move(display))
{
    // The same for every client of a server; the bits above it tell the clients apart.
    if (xcb_connection_t* c = qt_compat::xcbConnection())
        m_clientMask = xcb_get_setup(c)->resource_id_mask;
}

unsigned long X11Focus::focusWindow() const
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_display.get(), &focus, &revert);
    return focus == PointerRoot ? None : focus;
}

bool X11Focus::sameClient(unsigned long a, unsigned long b) const
{
    return m_clientMask && (a & ~m_clientMask) == (b & ~m_clientMask);
}

QStringList X11Focus::windowClass(unsigned long window) const
{
    Display* d = m_display.get();
    for (int depth = 0; window != None && depth < 32; ++depth) {
        XClassHint hint{};
        if (XGetClassHint(d, window, &hint)) {
            const QStringList names{QString::fromLocal8Bit(hint.res_name),
                                    QString::fromLocal8Bit(hint.res_class)};
            XFree(hint.res_name);
            XFree(hint.res_class);
            return names;
        }
        Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, window, &root, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        window = parent == root ? None : parent;
    }
    return {};
}
