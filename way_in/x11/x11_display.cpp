/*
 * Opens an Xlib connection whose shared pointer closes it once the last holder lets go.
 */
#include "x11_display.h"

#include "way_in/qt_compat.h"

#include <X11/Xlib.h>

X11Display openX11Display()
{
    if (!qt_compat::onX11())
        return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    return X11Display(display, [](Display* d) { XCloseDisplay(d); });
}
