// Typing through the virtual keyboard of wlroots compositors (sway and others): Fyro uploads a
// keymap of its own that holds just the characters of the text, one key each, types them, and
// then puts back a keymap of the ordinary layout, so the compositor and other clients (XWayland
// among them) are left with the keys they had.
#pragma once

#include "way_in/key_injector.h"

#include <QStringList>
#include <QTimer>
#include <map>
#include <memory>
#include <vector>

class WaylandSession;
struct zwp_virtual_keyboard_v1;

class WaylandKeyboard : public KeyInjector
{
public:
    // Null where the compositor offers no virtual keyboard.
    static std::unique_ptr<WaylandKeyboard> create(std::shared_ptr<WaylandSession> session);
    ~WaylandKeyboard() override;

    bool canSendKeys() const override;
    bool canType() const override { return canSendKeys(); }
    void press(int virtualKey) override;
    void release(int virtualKey) override;
    size_t typeText(const std::u32string& text) override;

private:
    WaylandKeyboard() = default;
    bool uploadKeymap(const std::string& keymap);
    // Makes a keymap of our own with the text's characters in force, unless the one in force
    // has them all; `count` is how much of the text it serves. Returns whether it changed.
    bool useKeymapFor(const std::u32string& text, size_t* count);
    void restoreOrdinary();
    unsigned evdevNow(int virtualKey) const;
    void key(unsigned evdevCode, bool down);
    void sync();
    void flushAll();
    void prime(unsigned shiftCode);

    std::shared_ptr<WaylandSession> m_session;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    std::string m_baseKeymap;
    unsigned m_controlMask = 0;
    unsigned m_chordGroup = 0; // of the ordinary keymap, with a Latin v; 0 where the layout has one
    unsigned m_mods = 0;
    bool m_own = false;                   // a keymap of ours is in force, not the ordinary one
    std::map<uint32_t, unsigned> m_keyOf; // keysym to keycode in our keymap
    std::vector<uint32_t> m_order;
    QTimer m_restore;
};
