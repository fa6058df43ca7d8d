#include "x11_injector.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{

KeySym keysymFor(int virtualKey)
{
    switch (virtualKey) {
    case vk::Control:
        return XK_Control_L;
    case vk::V:
        return XK_v;
    case vk::Enter:
        return XK_Return;
    case vk::Tab:
        return XK_Tab;
    case vk::Up:
        return XK_Up;
    case vk::Down:
        return XK_Down;
    case vk::Left:
        return XK_Left;
    case vk::Right:
        return XK_Right;
    default:
        return NoSymbol;
    }
}

Display* dpy(void* d)
{
    return static_cast<Display*>(d);
}

} // namespace

std::unique_ptr<X11Injector> X11Injector::create()
{
    // A connection of our own: Qt's xcb connection is not an Xlib Display.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<X11Injector>(new X11Injector(display));
}

X11Injector::X11Injector(void* display) : m_display(display) {}

X11Injector::~X11Injector()
{
    XCloseDisplay(dpy(m_display));
}

void X11Injector::press(int virtualKey)
{
    send(virtualKey, true);
}

void X11Injector::release(int virtualKey)
{
    send(virtualKey, false);
}

void X11Injector::send(int virtualKey, bool down)
{
    // Looked up in the keyboard map in force now, so the keys are right on any layout.
    KeyCode code = XKeysymToKeycode(dpy(m_display), keysymFor(virtualKey));
    if (code == 0 && virtualKey == vk::V)
        code = XKeysymToKeycode(dpy(m_display), XK_V);
    if (code == 0)
        return;
    XTestFakeKeyEvent(dpy(m_display), code, down ? True : False, CurrentTime);
    // Flushed one by one so the events reach the server in the order they were made.
    XFlush(dpy(m_display));
}
