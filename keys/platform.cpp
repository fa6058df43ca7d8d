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
#include "wayland/wayland_clipboard.h"
#include "wayland/wayland_focus.h"
#include "wayland/wayland_keyboard.h"
#include "wayland/wayland_session.h"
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

// Under Wayland with the virtual keyboard: one compositor connection for keys, clipboard and focus.
std::shared_ptr<WaylandSession> sharedWayland()
{
    if (way_in::current().way != WayIn::VirtualKeyboard)
        return nullptr;
    static std::weak_ptr<WaylandSession> shared;
    std::shared_ptr<WaylandSession> session = shared.lock();
    if (!session) {
        session = WaylandSession::connect();
        shared = session;
    }
    return session;
}
#endif
} // namespace

std::unique_ptr<KeyInjector> makePlatformInjector()
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsInjector>();
#else
    if (auto session = sharedWayland())
        if (auto wayland = WaylandKeyboard::create(session)) {
            wayland->setPasteReaches(session->dataControl() != nullptr);
            return wayland;
        }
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
    if (auto session = sharedWayland())
        if (auto clipboard = WaylandClipboard::create(session, parent))
            return clipboard.release();
    if (way_in::current().way == WayIn::VirtualKeyboard)
        return new FetchWatch(parent); // XWayland's clipboard is not the one pastes use here
    if (X11Display display = sharedDisplay())
        return new X11FetchWatch(display, parent);
#endif
    return new FetchWatch(parent);
}

std::unique_ptr<FocusProbe> makePlatformFocusProbe()
{
#ifndef Q_OS_WIN
    if (auto session = sharedWayland())
        if (auto probe = WaylandFocusProbe::create(session))
            return probe;
    // XWayland knows only of X11 windows, and would name the last of them even while a Wayland
    // one has the focus.
    if (way_in::current().way == WayIn::VirtualKeyboard)
        return std::make_unique<FocusProbe>();
    if (X11Display display = sharedDisplay())
        return std::make_unique<X11FocusProbe>(display);
#endif
    return std::make_unique<FocusProbe>();
}
