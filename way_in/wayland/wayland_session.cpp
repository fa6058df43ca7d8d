/*
 * Connects to the compositor, binds the globals it announces and from then on reads that socket
 * from Qt's event loop. SessionGlobals holds the C callbacks, which get the session as their data
 * pointer and run while events are dispatched, as in a roundtrip or in readEvents. Failures gather
 * in m_broken, which nothing resets, so a session that has failed stays failed. probeWayland
 * stands apart: it opens a short connection of its own and only collects interface names.
 */
#include "wayland_session.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <QSocketNotifier>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>

struct SessionGlobals {
    template <typename T>
    static void bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered,
                     uint32_t wanted, T** into)
    {
        // The first global of an interface wins: if two seats are announced, the second finds the
        // pointer set and is passed over. The lower version is taken because binding above the
        // offered one is a protocol error.
        if (!*into)
            *into = static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
    }
    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version)
    {
        auto* self = static_cast<WaylandSession*>(data);
        const auto is = [interface](const wl_interface& i) { return std::strcmp(interface, i.name) == 0; };
        if (is(wl_seat_interface))
            bind(registry, name, &wl_seat_interface, version, 1, &self->m_seat);
        else if (is(zwp_virtual_keyboard_manager_v1_interface))
            bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, version, 1, &self->m_keyboards);
        else if (is(zwlr_data_control_manager_v1_interface))
            bind(registry, name, &zwlr_data_control_manager_v1_interface, version, 1, &self->m_dataControl);
        else if (is(zwlr_foreign_toplevel_manager_v1_interface)) {
            // Its events come on the manager itself: each user binds one of its own.
            self->m_toplevelsName = name;
            // Capped at 3: a compositor offering 2 gives 2, one offering 5 gives 3.
            self->m_toplevelsVersion = std::min(version, 3u);
        }
    }
    static void remove(void*, wl_registry*, uint32_t) {}
    static void capabilities(void* data, wl_seat*, uint32_t caps)
    {
        static_cast<WaylandSession*>(data)->m_seatCapabilities = caps;
    }
    static void seatName(void*, wl_seat*, const char*) {}
};

namespace
{
const wl_registry_listener kGlobals = {&SessionGlobals::global, &SessionGlobals::remove};
const wl_seat_listener kSeat = {&SessionGlobals::capabilities, &SessionGlobals::seatName};
} // namespace

std::shared_ptr<WaylandSession> WaylandSession::connect()
{
    // Without a display named, libwayland would try a default one and complain on stderr.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return nullptr;
    // From here on an early return drops the only reference, so the destructor has to cope with a
    // half-made session.
    std::shared_ptr<WaylandSession> self(new WaylandSession);
    self->m_display = wl_display_connect(nullptr);
    if (!self->m_display)
        return nullptr;
    self->m_registry = wl_display_get_registry(self->m_display);
    wl_registry_add_listener(self->m_registry, &kGlobals, self.get());
    // The globals arrive during this roundtrip, so whether there is a seat is known only after it.
    if (wl_display_roundtrip(self->m_display) < 0 || !self->m_seat)
        return nullptr;
    // What the seat has (a keyboard?) comes once it is bound.
    wl_seat_add_listener(self->m_seat, &kSeat, self.get());
    if (wl_display_roundtrip(self->m_display) < 0)
        return nullptr;
    self->m_notifier =
        new QSocketNotifier(wl_display_get_fd(self->m_display), QSocketNotifier::Read, self.get());
    QObject::connect(self->m_notifier, &QSocketNotifier::activated, self.get(), &WaylandSession::readEvents);
    return self;
}

WaylandSession::~WaylandSession()
{
    if (!m_display)
        return;
    // Goes before the disconnect, which closes the descriptor it watches.
    delete m_notifier;
    if (m_dataControl)
        zwlr_data_control_manager_v1_destroy(m_dataControl);
    // Frees the client's side only; no request is sent for it.
    if (m_keyboards)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_keyboards));
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    // Sends the destroy requests still buffered and waits until the compositor has handled them,
    // before the socket closes.
    wl_display_roundtrip(m_display);
    wl_display_disconnect(m_display);
}

zwlr_foreign_toplevel_manager_v1* WaylandSession::listWindows()
{
    if (!m_toplevelsName)
        return nullptr;
    return static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
        m_registry, m_toplevelsName, &zwlr_foreign_toplevel_manager_v1_interface, m_toplevelsVersion));
}

bool WaylandSession::broken() const
{
    // The second test catches errors libwayland has recorded that no call here has yet put into
    // m_broken.
    return m_broken || wl_display_get_error(m_display) != 0;
}

bool WaylandSession::flush()
{
    // A full socket buffer gives EAGAIN: wait up to a second for room, then try again with what is
    // left. Another error, or a poll that times out or fails, sets m_broken and so ends the loop.
    while (!m_broken && wl_display_flush(m_display) < 0) {
        pollfd out{wl_display_get_fd(m_display), POLLOUT, 0};
        if (errno != EAGAIN || ::poll(&out, 1, 1000) <= 0)
            m_broken = true;
    }
    return !broken();
}

bool WaylandSession::roundtrip()
{
    if (broken() || wl_display_roundtrip(m_display) < 0)
        m_broken = true;
    return !m_broken;
}

void WaylandSession::readEvents()
{
    // What a roundtrip has read is handled already; read only what the socket holds now.
    while (wl_display_prepare_read(m_display) != 0)
        wl_display_dispatch_pending(m_display);
    // The prepared read must be ended by either a read or a cancel. The notifier can fire for data
    // a roundtrip has since taken, so a poll with no timeout decides which.
    pollfd in{wl_display_get_fd(m_display), POLLIN, 0};
    if (::poll(&in, 1, 0) > 0) {
        if (wl_display_read_events(m_display) < 0)
            m_broken = true;
    } else {
        wl_display_cancel_read(m_display);
    }
    // Reading only queues the events; their listeners run here.
    if (wl_display_dispatch_pending(m_display) < 0)
        m_broken = true;
    // Listeners may have made requests, which would otherwise stay buffered until the next flush.
    flush();
    if (broken())
        m_notifier->setEnabled(false); // a hung-up socket stays readable
}

namespace
{
void listGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t)
{
    static_cast<QStringList*>(data)->append(QString::fromLatin1(interface));
}
void noRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kLister = {&listGlobal, &noRemove};
} // namespace

WaylandOffer probeWayland()
{
    WaylandOffer offer;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return offer;
    offer.connected = true;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kLister, &offer.globals);
    // The listener fills the list during this roundtrip, so the flags can be worked out only
    // afterwards.
    wl_display_roundtrip(display);
    offer.virtualKeyboard = offer.globals.contains(QStringLiteral("zwp_virtual_keyboard_manager_v1"));
    offer.dataControl = offer.globals.contains(QStringLiteral("zwlr_data_control_manager_v1"));
    offer.windowList = offer.globals.contains(QStringLiteral("zwlr_foreign_toplevel_manager_v1"));
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offer;
}
