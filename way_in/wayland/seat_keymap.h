// The desktop's own keyboard layout, as its compositor gives it to every client's keyboard:
// which keysyms a key of the layout in use can give. A desktop that types keysyms for us
// (the RemoteDesktop portal) can type only those; mutter and KWin drop the others.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class WaylandSession;
struct wl_keyboard;
struct xkb_context;

class SeatKeymap
{
public:
    // Null where the session's seat has no keyboard.
    static std::unique_ptr<SeatKeymap> open(std::shared_ptr<WaylandSession> session);
    ~SeatKeymap();
    SeatKeymap(const SeatKeymap&) = delete;
    SeatKeymap& operator=(const SeatKeymap&) = delete;

    // Whether the compositor has said what its layout is.
    bool known() const { return !m_groups.empty(); }
    // Whether a key of the layout in use gives `keysym`, at any shift level. True while the
    // layout is not known: nothing is held back on a guess.
    bool has(uint32_t keysym) const;
    // The name of the layout in use, such as "English (US)".
    QString layoutName() const;

private:
    SeatKeymap() = default;
    void load(int fd, uint32_t size);

    std::shared_ptr<WaylandSession> m_session;
    wl_keyboard* m_keyboard = nullptr;
    xkb_context* m_context = nullptr;
    std::vector<std::unordered_set<uint32_t>> m_groups; // the keysyms of each layout
    std::vector<QString> m_names;
    uint32_t m_group = 0; // the layout in use, as the last modifiers event said

    friend struct SeatKeymapEvents;
};
