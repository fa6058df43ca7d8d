// One connection to the Wayland compositor for everything delivery does through it: the virtual
// keyboard, the clipboard and the list of windows share it, so the compositor takes a new
// clipboard before the paste keys that were sent after it. Its events are read from Qt's event
// loop; nothing runs while the compositor has nothing to say.
#pragma once

#include <QObject>
#include <QStringList>
#include <cstdint>
#include <memory>

class QSocketNotifier;
struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_data_control_manager_v1;
struct zwlr_foreign_toplevel_manager_v1;
struct zwp_virtual_keyboard_manager_v1;

// What the Wayland compositor of this session offers, as its globals say.
struct WaylandOffer {
    bool connected = false;
    bool virtualKeyboard = false; // zwp_virtual_keyboard_manager_v1
    bool dataControl = false;     // zwlr_data_control_manager_v1
    bool windowList = false;      // zwlr_foreign_toplevel_manager_v1
    QStringList globals;
};
WaylandOffer probeWayland();

class WaylandSession : public QObject
{
    Q_OBJECT
public:
    // Null where there is no Wayland display, or it has no seat.
    static std::shared_ptr<WaylandSession> connect();
    ~WaylandSession() override;

    wl_display* display() const { return m_display; }
    wl_seat* seat() const { return m_seat; }
    // WL_SEAT_CAPABILITY_KEYBOARD and the others, as the compositor last said.
    uint32_t seatCapabilities() const { return m_seatCapabilities; }
    // The globals Fyro uses, null where the compositor does not offer them.
    zwp_virtual_keyboard_manager_v1* keyboards() const { return m_keyboards; }
    zwlr_data_control_manager_v1* dataControl() const { return m_dataControl; }
    bool listsWindows() const { return m_toplevelsName != 0; }
    // A list of windows of its own for the caller, who stops it; null where not offered.
    zwlr_foreign_toplevel_manager_v1* listWindows();

    bool broken() const;
    // Sends what is waiting; false (and broken from then on) where the compositor is gone.
    bool flush();
    // Returns once the compositor has taken everything sent so far; its answers are handled.
    bool roundtrip();

private:
    WaylandSession() = default;
    void readEvents();

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    zwp_virtual_keyboard_manager_v1* m_keyboards = nullptr;
    zwlr_data_control_manager_v1* m_dataControl = nullptr;
    uint32_t m_seatCapabilities = 0;
    uint32_t m_toplevelsName = 0;
    uint32_t m_toplevelsVersion = 0;
    QSocketNotifier* m_notifier = nullptr;
    bool m_broken = false;

    friend struct SessionGlobals;
};
