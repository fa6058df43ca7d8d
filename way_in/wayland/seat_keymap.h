// The desktop's own keyboard layout, as its compositor gives it to every client's keyboard:
// which keysyms a key of the layout in use can give. A desktop that types keysyms for us
// (the RemoteDesktop portal) can type only those; mutter and KWin drop the others.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class WaylandSession;
struct wl_keyboard;
struct xkb_context;
struct xkb_keymap;

class SeatKeymap
{
public:
    // Null where the session's seat has no keyboard.
    static std::unique_ptr<SeatKeymap> open(std::shared_ptr<WaylandSession> session);
    // The keymap of these XKB layouts ("us,ru"), as a compositor would give it; null where the
    // system's XKB data has no such layout.
    static std::unique_ptr<SeatKeymap> ofLayouts(const char* layouts);
    ~SeatKeymap();
    SeatKeymap(const SeatKeymap&) = delete;
    SeatKeymap& operator=(const SeatKeymap&) = delete;

    // Whether the compositor has said what its layout is.
    bool known() const { return !m_groups.empty(); }
    // Whether a key of the layout in use gives `keysym`, at any shift level. True while the
    // layout is not known: nothing is held back on a guess.
    bool has(uint32_t keysym) const { return has(keysym, m_group); }
    // The same for layout `group` of the keymap (the first where there is no such group).
    bool has(uint32_t keysym, uint32_t group) const;
    // Whether `keysym` is on the same key, at the same level, in every layout of the keymap: what
    // can be typed without knowing which layout is in use. True while the layout is not known.
    bool hasInEvery(uint32_t keysym) const;
    // Whether some layout of the keymap has a key for `keysym`.
    bool hasInAny(uint32_t keysym) const;
    // How many layouts the keymap holds.
    size_t layouts() const { return m_groups.size(); }
    // The name of the layout in use, such as "English (US)".
    QString layoutName() const;

private:
    SeatKeymap() = default;
    void load(int fd, uint32_t size);
    void load(xkb_keymap* keymap);

    std::shared_ptr<WaylandSession> m_session;
    wl_keyboard* m_keyboard = nullptr;
    xkb_context* m_context = nullptr;
    struct Layout {
        std::unordered_map<uint32_t, std::vector<uint32_t>> places; // keysym: key * 256 + level
        std::unordered_map<uint32_t, uint32_t> symAt;               // key * 256 + level: keysym
    };
    std::vector<Layout> m_groups;
    std::vector<QString> m_names;
    uint32_t m_group = 0; // the layout in use, as the last modifiers event said

    friend struct SeatKeymapEvents;
};
