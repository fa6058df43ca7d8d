// Which application has the focus on a wlroots compositor, from its list of windows
// (foreign-toplevel): the active window's application id, which the list of terminals that get
// typing is matched against, as X11 window classes are.
#pragma once

#include "way_in/focus_probe.h"

#include <memory>
#include <vector>

class WaylandSession;
struct zwlr_foreign_toplevel_handle_v1;
struct zwlr_foreign_toplevel_manager_v1;

class WaylandFocusProbe : public FocusProbe
{
public:
    // Null where the compositor does not list its windows.
    static std::unique_ptr<WaylandFocusProbe> create(std::shared_ptr<WaylandSession> session);
    ~WaylandFocusProbe() override;

    QStringList focusedWindowClass() const override;
    QStringList openWindows() const override;

private:
    struct Window {
        WaylandFocusProbe* probe;
        zwlr_foreign_toplevel_handle_v1* handle;
        QString appId;
        bool active = false;
        // What the events since the last "done" say.
        QString nextAppId;
        bool nextActive = false;
    };
    WaylandFocusProbe() = default;

    std::shared_ptr<WaylandSession> m_session;
    zwlr_foreign_toplevel_manager_v1* m_list = nullptr;
    std::vector<std::unique_ptr<Window>> m_windows;

    friend struct ToplevelEvents;
};
