// Which way keys get into other applications in this session: decided once, at start, in this
// one place, from what the session offers (way_in::probe, in platform_kit.h). The Qt platform
// Fyro runs on follows from it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class WayIn {
    XTest,           // an X11 session: the X server's XTest extension
    VirtualKeyboard, // a Wayland compositor's virtual keyboard (wlroots: sway, Hyprland, labwc...)
    Portal,          // the RemoteDesktop portal (GNOME, KDE), with the user's consent
    XWaylandOnly,    // XTest into XWayland: X11 applications only
    None,            // no way: codes only go to the clipboard
};

struct SessionFacts {
    QByteArray sessionType; // XDG_SESSION_TYPE
    QByteArray desktop;     // XDG_CURRENT_DESKTOP
    bool wayland = false;   // a Wayland display to connect to
    bool x11 = false;       // an X display (the session's own, or XWayland)
    bool virtualKeyboard = false;
    bool dataControl = false;
    bool windowList = false;     // the compositor lists its windows (foreign-toplevel)
    bool portalKeyboard = false; // the RemoteDesktop portal offers a keyboard
};

struct WayChoice {
    WayIn way = WayIn::None;
    QByteArray platform; // the Qt platform that goes with it; empty: Qt's own choice
    QString why;
    bool partial = false; // only some applications can be typed into
};

namespace way_in
{

WayChoice choose(const SessionFacts& facts);
// The report of --diagnose.
QString report(const SessionFacts& facts, const WayChoice& choice);
// The way's name, as --diagnose and About say it.
QString wayName(WayIn way);

} // namespace way_in
