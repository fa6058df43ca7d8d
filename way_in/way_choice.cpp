/*
 * Turns what a session offers into one choice of how keys travel, and words that choice for
 * people. choose() tests the facts from the best way to the poorest and returns at the first that
 * fits, with the Qt platform and the reason in the same value. report() prints the facts, then the
 * choice, and takes its paste line from pastes(), which combines both. Nothing here keeps state or
 * asks the system, so report() makes sense only with the facts that choose() was given.
 */
#include "way_in/way_choice.h"

namespace way_in
{

// The order of the tests is the ranking: with wayland, portalKeyboard and x11 all true and
// virtualKeyboard false, the result is Portal, and XWayland is not considered. The braces fill
// WayChoice in field order: way, platform, why, partial.
WayChoice choose(const SessionFacts& f)
{
    // x11 alone does not mean an X11 session, since XWayland sets it too; so wayland is tested
    // first. The platform stays empty in this branch, which leaves the pick to Qt.
    if (!f.wayland) {
        if (f.x11)
            return {WayIn::XTest, QByteArray(),
                    QStringLiteral("an X11 session: keys go through the X server's XTest extension"), false};
        return {WayIn::None, QByteArray(),
                QStringLiteral("neither an X display nor a Wayland display is there"), false};
    }
    if (f.virtualKeyboard)
        return {WayIn::VirtualKeyboard, QByteArrayLiteral("wayland"),
                QStringLiteral("the compositor offers the virtual keyboard protocol: each code is typed into "
                               "any application, Wayland and X11 alike"),
                false};
    if (f.portalKeyboard)
        return {
            WayIn::Portal, QByteArrayLiteral("wayland"),
            QStringLiteral("the compositor offers no virtual keyboard, but the RemoteDesktop portal offers a "
                           "keyboard: the desktop asks once for consent, when the port is first opened"),
            false};
    if (f.x11)
        return {
            // The one Wayland case that runs Qt on xcb, and the one result with partial set, which
            // report() shows as "(partial)".
            WayIn::XWaylandOnly, QByteArrayLiteral("xcb"),
            QStringLiteral("the compositor offers no virtual keyboard; keys go through XTest into XWayland, "
                           "which reaches X11 applications only, not native Wayland ones"),
            true};
    return {
        WayIn::None, QByteArrayLiteral("wayland"),
        QStringLiteral("the compositor offers no virtual keyboard and there is no XWayland: keys cannot be "
                       "sent here, each code only goes to the clipboard, until a RemoteDesktop portal that "
                       "offers a keyboard appears on the session bus"),
        false};
}

namespace
{
// How method=paste fares on the Wayland ways, where Qt's clipboard needs a focus Fyro lacks.
QString pastes(const SessionFacts& f, const WayChoice& c)
{
    // Pasting needs dataControl; windowList merely decides which advice is given, because without
    // it a terminal cannot be told from other windows.
    if (c.way == WayIn::VirtualKeyboard && f.dataControl)
        return f.windowList
                   ? QStringLiteral("through the compositor's clipboard (data-control) and Ctrl+V; "
                                    "terminals, known by their application id, are typed")
                   : QStringLiteral("through the compositor's clipboard (data-control) and Ctrl+V; the "
                                    "focused application is not known, so terminals are pasted into "
                                    "too: set method=type for them");
    if (c.way == WayIn::VirtualKeyboard)
        return QStringLiteral("no: the compositor offers no data-control, so every code is typed");
    if (c.way == WayIn::Portal)
        return QStringLiteral("no: the clipboard cannot be set while another application has the focus, so "
                              "every code is typed");
    // Empty for XTest, XWaylandOnly and None: report() then leaves out the "pastes" line.
    return QString();
}
} // namespace

QString wayName(WayIn way)
{
    // Indexed by the enumerator's value, so the names must stay in the order of WayIn, one for
    // each: a way added or moved there without the same change here gives a wrong name or reads
    // past the end.
    static const char* const names[] = {"XTest (X11)", "Wayland virtual keyboard", "RemoteDesktop portal",
                                        "XTest through XWayland", "none (clipboard only)"};
    return QString::fromLatin1(names[int(way)]);
}

QString report(const SessionFacts& f, const WayChoice& c)
{
    QString text;
    text +=
        QStringLiteral("session type:     %1\n")
            .arg(f.sessionType.isEmpty() ? QStringLiteral("(not set)") : QString::fromLatin1(f.sessionType));
    text += QStringLiteral("desktop:          %1\n")
                .arg(f.desktop.isEmpty() ? QStringLiteral("(not set)") : QString::fromLatin1(f.desktop));
    text += QStringLiteral("Wayland display:  %1\n")
                .arg(f.wayland ? QStringLiteral("yes") : QStringLiteral("no"));
    // These four facts concern a Wayland compositor or its desktop; choose() ignores them without
    // a Wayland display, so they are not printed then.
    if (f.wayland) {
        text += QStringLiteral("  virtual keyboard: %1\n")
                    .arg(f.virtualKeyboard ? QStringLiteral("offered") : QStringLiteral("not offered"));
        text += QStringLiteral("  data control:     %1\n")
                    .arg(f.dataControl ? QStringLiteral("offered") : QStringLiteral("not offered"));
        text += QStringLiteral("  window list:      %1\n")
                    .arg(f.windowList ? QStringLiteral("offered") : QStringLiteral("not offered"));
        text += QStringLiteral("  portal keyboard:  %1\n")
                    .arg(f.portalKeyboard ? QStringLiteral("offered") : QStringLiteral("not offered"));
    }
    text +=
        QStringLiteral("X display:        %1\n").arg(f.x11 ? QStringLiteral("yes") : QStringLiteral("no"));
    text += QStringLiteral("way in:           %1%2\n")
                .arg(wayName(c.way), c.partial ? QStringLiteral(" (partial)") : QString());
    text += QStringLiteral("why:              %1\n").arg(c.why);
    if (const QString how = pastes(f, c); !how.isEmpty())
        text += QStringLiteral("pastes:           %1\n").arg(how);
    text += QStringLiteral("Qt platform:      %1\n")
                .arg(c.platform.isEmpty() ? QStringLiteral("Qt's default") : QString::fromLatin1(c.platform));
    return text;
}

} // namespace way_in
