/*
 * Keeps a list of the compositor's windows, each with its application id and active flag, and
 * answers both queries from it. The static callbacks fill the list: a new handle adds a window,
 * its events collect changes, "done" makes them count, and "closed" removes it. Each query makes a
 * roundtrip first, so that it reads the list after the events already under way.
 */
#include "wayland_focus.h"

#include "wayland_session.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>

struct ToplevelEvents {
    using Window = WaylandFocusProbe::Window;
    static Window* window(void* data) { return static_cast<Window*>(data); }

    static void title(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
    static void appId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* id)
    {
        window(data)->nextAppId = QString::fromUtf8(id);
    }
    static void output(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    // The array holds the whole set of states and its size is in bytes: 8 bytes are two states,
    // and an empty array leaves the window inactive.
    static void state(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states)
    {
        const auto* begin = static_cast<const uint32_t*>(states->data);
        const auto* end = begin + states->size / sizeof(uint32_t);
        window(data)->nextActive =
            std::find(begin, end, uint32_t(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)) != end;
    }
    // Commits id and state together, so a query doesn't see half a change. The next values are
    // kept, not reset: after a state event alone, the id committed is the one from before.
    static void done(void* data, zwlr_foreign_toplevel_handle_v1*)
    {
        Window* w = window(data);
        w->appId = w->nextAppId;
        w->active = w->nextActive;
    }
    static void closed(void* data, zwlr_foreign_toplevel_handle_v1*);
    static void parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

    static void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                         zwlr_foreign_toplevel_handle_v1* handle);
    static void finished(void*, zwlr_foreign_toplevel_manager_v1* list)
    {
        zwlr_foreign_toplevel_manager_v1_destroy(list);
    }
};

namespace
{
// The order is that of the protocol's events; output stands twice, for entering and for leaving
// one.
const zwlr_foreign_toplevel_handle_v1_listener kWindowEvents = {
    &ToplevelEvents::title, &ToplevelEvents::appId, &ToplevelEvents::output, &ToplevelEvents::output,
    &ToplevelEvents::state, &ToplevelEvents::done,  &ToplevelEvents::closed, &ToplevelEvents::parent};
const zwlr_foreign_toplevel_manager_v1_listener kListEvents = {&ToplevelEvents::toplevel,
                                                               &ToplevelEvents::finished};
} // namespace

void ToplevelEvents::toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                              zwlr_foreign_toplevel_handle_v1* handle)
{
    auto* probe = static_cast<WaylandFocusProbe*>(data);
    // Windows announced before the compositor has handled the stop still arrive; the destructor's
    // null keeps them away from the freed probe.
    if (!probe) { // a list that was stopped
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        return;
    }
    // On the heap, because the listener keeps this address while the vector may move its elements.
    auto window = std::make_unique<Window>();
    window->probe = probe;
    window->handle = handle;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kWindowEvents, window.get());
    probe->m_windows.push_back(std::move(window));
}

// Frees the window that data points to, so nothing may read it after the erase; the lambda
// compares addresses only.
void ToplevelEvents::closed(void* data, zwlr_foreign_toplevel_handle_v1* handle)
{
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
    auto& windows = window(data)->probe->m_windows;
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [data](const std::unique_ptr<Window>& w) { return w.get() == data; }),
                  windows.end());
}

std::unique_ptr<WaylandFocusProbe> WaylandFocusProbe::create(std::shared_ptr<WaylandSession> session)
{
    if (!session || !session->listsWindows())
        return nullptr;
    std::unique_ptr<WaylandFocusProbe> self(new WaylandFocusProbe);
    self->m_session = std::move(session);
    self->m_list = self->m_session->listWindows();
    zwlr_foreign_toplevel_manager_v1_add_listener(self->m_list, &kListEvents, self.get());
    self->m_session->roundtrip();
    return self;
}

WaylandFocusProbe::~WaylandFocusProbe()
{
    for (const auto& window : m_windows)
        zwlr_foreign_toplevel_handle_v1_destroy(window->handle);
    if (m_list) {
        // The compositor answers a stop with "finished" and then forgets the list; the proxy
        // goes with the connection.
        zwlr_foreign_toplevel_manager_v1_set_user_data(m_list, nullptr);
        zwlr_foreign_toplevel_manager_v1_stop(m_list);
        m_session->flush();
    }
}

QStringList WaylandFocusProbe::openWindows() const
{
    m_session->roundtrip();
    QStringList ids;
    // Windows without an id are skipped, and two of one application give a single entry.
    for (const auto& window : m_windows)
        if (!window->appId.isEmpty() && !ids.contains(window->appId))
            ids << window->appId;
    return ids;
}

QStringList WaylandFocusProbe::focusedWindowClass() const
{
    m_session->roundtrip(); // a window the user has just clicked into counts
    // At most one id comes back; the list is empty when no active window has one.
    for (const auto& window : m_windows)
        if (window->active && !window->appId.isEmpty())
            return {window->appId};
    return {};
}
