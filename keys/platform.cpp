// The platform's pieces of delivery, chosen at run time in this one place.
#include "delivery_queue.h"
#include "fetch_watch.h"
#include "focus_probe.h"
#include "null_injector.h"
#include "way_in.h"

#ifdef Q_OS_WIN
#include "windows/windows_injector.h"
#else
#include "portal/portal_keyboard.h"
#include "wayland/wayland_keyboard.h"
#include "x11/x11_fetch_watch.h"
#include "x11/x11_focus.h"
#include "x11/x11_injector.h"
#endif

namespace
{
#ifndef Q_OS_WIN
// One connection for all of them, opened on first use.
X11Display sharedDisplay()
{
    static std::weak_ptr<_XDisplay> shared;
    X11Display display = shared.lock();
    if (!display) {
        display = openX11Display();
        shared = display;
    }
    return display;
}
#endif
} // namespace

std::unique_ptr<KeyInjector> makePlatformInjector()
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsInjector>();
#else
    if (way_in::current().way == WayIn::VirtualKeyboard)
        if (auto wayland = WaylandKeyboard::create())
            return wayland;
    if (way_in::current().way == WayIn::Portal)
        return std::make_unique<PortalKeyboard>();
    if (auto x11 = X11Injector::create(sharedDisplay()))
        return x11;
    return std::make_unique<NullInjector>();
#endif
}

FetchWatch* makePlatformFetchWatch(QObject* parent)
{
#ifndef Q_OS_WIN
    if (X11Display display = sharedDisplay())
        return new X11FetchWatch(display, parent);
#endif
    return new FetchWatch(parent);
}

std::unique_ptr<FocusProbe> makePlatformFocusProbe()
{
#ifndef Q_OS_WIN
    if (X11Display display = sharedDisplay())
        return std::make_unique<X11FocusProbe>(display);
#endif
    return std::make_unique<FocusProbe>();
}
