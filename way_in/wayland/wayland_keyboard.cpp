#include "wayland_keyboard.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "way_in/key_table.h"
#include "wayland_session.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <sys/mman.h>
#include <unistd.h>

namespace
{

// Evdev codes of the keys of an ordinary layout that delivery sends outside text.
unsigned evdevFor(int virtualKey)
{
    switch (virtualKey) {
    case vk::Enter:
        return 28;
    case vk::Tab:
        return 15;
    case vk::Up:
        return 103;
    case vk::Down:
        return 108;
    case vk::Left:
        return 105;
    case vk::Right:
        return 106;
    case vk::Control:
        return 29;
    case vk::V:
        return 47;
    default:
        return 0;
    }
}

unsigned nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return unsigned(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

// In a keymap of Fyro's own, keycode 9 is a Shift key and 10 to 255 hold one character each;
// 8 is the lowest a keymap may use and stays free.
constexpr unsigned kShiftKey = 9;
constexpr unsigned kFirstKey = 10;
constexpr unsigned kLastKey = 255;
// Shift_L in the ordinary layout, as an evdev code.
constexpr unsigned kOrdinaryShift = 42;
// How long the keys must have stopped before the ordinary keymap is put back.
constexpr int kRestoreMs = 300;

// Whether the keymap's first group has a Latin v on the V key's place (evdev 47).
bool latinV(xkb_keymap* keymap, xkb_layout_index_t group)
{
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, 47 + 8, group, 0, &syms);
    return count > 0 && (syms[0] == XKB_KEY_v || syms[0] == XKB_KEY_V);
}

QByteArray envOr(const char* name, const char* otherwise)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? QByteArray(otherwise) : value;
}

std::string ordinaryKeymap(unsigned* controlMask, unsigned* chordGroup)
{
    std::string text;
    *chordGroup = 0;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return text;
    // The layout the environment names (XKB_DEFAULT_LAYOUT and the like), else the default one.
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap && !latinV(keymap, 0)) {
        // No Latin letters there (ru, gr, ...): a US group after the session's, so that the paste
        // chord can go as Control and a real v; applications take Control plus another letter
        // for another shortcut, or for none.
        const QByteArray layout = envOr("XKB_DEFAULT_LAYOUT", "us") + ",us";
        const QByteArray variant = envOr("XKB_DEFAULT_VARIANT", "") + ",";
        xkb_rule_names names{};
        names.layout = layout.constData();
        names.variant = variant.constData();
        if (xkb_keymap* withLatin = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS)) {
            const xkb_layout_index_t last = xkb_keymap_num_layouts(withLatin) - 1;
            if (latinV(withLatin, last)) {
                xkb_keymap_unref(keymap);
                keymap = withLatin;
                *chordGroup = last;
            } else {
                xkb_keymap_unref(withLatin);
            }
        }
    }
    if (keymap) {
        if (char* s = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1)) {
            text = s;
            free(s);
        }
        const xkb_mod_index_t control = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
        *controlMask = control == XKB_MOD_INVALID ? 0 : 1u << control;
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return text;
}

} // namespace

std::unique_ptr<WaylandKeyboard> WaylandKeyboard::create(std::shared_ptr<WaylandSession> session)
{
    if (!session || !session->keyboards())
        return nullptr;
    std::unique_ptr<WaylandKeyboard> self(new WaylandKeyboard);
    self->m_session = std::move(session);
    self->m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(self->m_session->keyboards(),
                                                                               self->m_session->seat());
    self->m_baseKeymap = ordinaryKeymap(&self->m_controlMask, &self->m_chordGroup);
    if (self->m_baseKeymap.empty() || !self->uploadKeymap(self->m_baseKeymap))
        return nullptr;
    self->m_restore.setSingleShot(true);
    self->m_restore.setInterval(kRestoreMs);
    QObject::connect(&self->m_restore, &QTimer::timeout,
                     [keyboard = self.get()] { keyboard->restoreOrdinary(); });
    self->sync();
    self->prime(kOrdinaryShift);
    if (!self->canSendKeys())
        return nullptr;
    return self;
}

WaylandKeyboard::~WaylandKeyboard()
{
    if (!m_session)
        return;
    restoreOrdinary();
    if (m_keyboard)
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
    m_session->flush();
}

bool WaylandKeyboard::canSendKeys() const
{
    return m_keyboard && !m_session->broken();
}

bool WaylandKeyboard::uploadKeymap(const std::string& keymap)
{
    const int fd = memfd_create("fyro-keymap", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    const size_t size = keymap.size() + 1;
    bool written = true;
    for (size_t done = 0; done < size && written;) {
        const ssize_t n = ::write(fd, keymap.c_str() + done, size - done);
        written = n > 0;
        done += written ? size_t(n) : 0;
    }
    if (written)
        zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
    ::close(fd); // the request carries a copy
    m_mods = 0;
    zwp_virtual_keyboard_v1_modifiers(m_keyboard, 0, 0, 0, 0);
    return written;
}

void WaylandKeyboard::key(unsigned evdevCode, bool down)
{
    zwp_virtual_keyboard_v1_key(m_keyboard, nowMs(), evdevCode,
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
}

void WaylandKeyboard::prime(unsigned shiftCode)
{
    // Some clients (foot) drop the first key that comes after a new keymap; let that be a Shift
    // key, which types nothing whether it is dropped or not.
    key(shiftCode, true);
    key(shiftCode, false);
    flushAll();
}

void WaylandKeyboard::flushAll()
{
    m_session->flush();
}

void WaylandKeyboard::sync()
{
    // Until the compositor has taken everything sent so far, a keymap included.
    m_session->roundtrip();
}

unsigned WaylandKeyboard::evdevNow(int virtualKey) const
{
    if (!m_own)
        return evdevFor(virtualKey);
    const auto found = m_keyOf.find(key_table::ofKey(virtualKey));
    return found == m_keyOf.end() ? 0 : found->second - 8;
}

void WaylandKeyboard::press(int virtualKey)
{
    if (!canSendKeys())
        return;
    // A paste chord right after typed text: Control and V are keys of the ordinary keymap only.
    if (m_own && (virtualKey == vk::Control || virtualKey == vk::V))
        restoreOrdinary();
    if (const unsigned code = evdevNow(virtualKey)) {
        key(code, true);
        if (virtualKey == vk::Control && !m_own) {
            // In the group with the Latin v while Control is down, for the paste chord.
            m_mods |= m_controlMask;
            zwp_virtual_keyboard_v1_modifiers(m_keyboard, m_mods, 0, 0, m_chordGroup);
        }
        flushAll();
    }
}

void WaylandKeyboard::release(int virtualKey)
{
    if (!canSendKeys())
        return;
    if (const unsigned code = evdevNow(virtualKey)) {
        key(code, false);
        if (virtualKey == vk::Control && !m_own) {
            m_mods &= ~m_controlMask;
            zwp_virtual_keyboard_v1_modifiers(m_keyboard, m_mods, 0, 0, 0);
        }
        flushAll();
        m_restore.start();
    }
}

bool WaylandKeyboard::useKeymapFor(const std::u32string& text, size_t* count)
{
    // The keymap in force serves if it has every character; otherwise one with the characters
    // it had and the new ones, or, when that is too many, with this text's alone.
    std::vector<xkb_keysym_t> wanted;
    for (size_t i = 0; i < text.size(); ++i) {
        const xkb_keysym_t sym = key_table::ofTyped(text, i);
        if (sym && std::find(wanted.begin(), wanted.end(), sym) == wanted.end())
            wanted.push_back(sym);
    }
    *count = text.size();
    bool missing = !m_own;
    for (xkb_keysym_t sym : wanted)
        missing = missing || !m_keyOf.count(sym);
    if (!missing)
        return false;
    std::vector<xkb_keysym_t> syms;
    for (int key : {vk::Enter, vk::Tab, vk::Up, vk::Down, vk::Left, vk::Right})
        syms.push_back(key_table::ofKey(key));
    const size_t room = kLastKey - kFirstKey + 1;
    if (m_own && m_keyOf.size() + wanted.size() <= room) {
        syms.clear();
        for (const auto& entry : m_order)
            syms.push_back(entry);
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const xkb_keysym_t sym = key_table::ofTyped(text, i);
        if (!sym || std::find(syms.begin(), syms.end(), sym) != syms.end())
            continue;
        if (syms.size() >= room) {
            *count = i; // the rest with the next keymap
            break;
        }
        syms.push_back(sym);
    }
    m_keyOf.clear();
    m_order = syms;
    std::string keycodes = "    <K9> = 9;\n";
    std::string symbols;
    for (size_t i = 0; i < syms.size(); ++i) {
        const unsigned code = kFirstKey + unsigned(i);
        m_keyOf[syms[i]] = code;
        char name[64];
        if (xkb_keysym_get_name(syms[i], name, sizeof name) <= 0)
            std::snprintf(name, sizeof name, "0x%x", unsigned(syms[i]));
        keycodes += "    <K" + std::to_string(code) + "> = " + std::to_string(code) + ";\n";
        symbols += "    key <K" + std::to_string(code) + "> { [ " + name + " ] };\n";
    }
    const std::string keymap = "xkb_keymap {\n"
                               "  xkb_keycodes \"fyro\" {\n    minimum = 8;\n    maximum = 255;\n" +
                               keycodes +
                               "  };\n"
                               "  xkb_types \"fyro\" { include \"complete\" };\n"
                               "  xkb_compat \"fyro\" { include \"complete\" };\n"
                               "  xkb_symbols \"fyro\" {\n"
                               "    key <K9> { [ Shift_L ] };\n"
                               "    modifier_map Shift { <K9> };\n" +
                               symbols + "  };\n};\n";
    uploadKeymap(keymap);
    m_own = true;
    return true;
}

void WaylandKeyboard::restoreOrdinary()
{
    m_restore.stop();
    if (!m_own || !canSendKeys())
        return;
    uploadKeymap(m_baseKeymap);
    m_own = false;
    sync();
    prime(kOrdinaryShift);
}

size_t WaylandKeyboard::typeText(const std::u32string& text)
{
    if (!canSendKeys())
        return text.size();
    size_t count = 0;
    if (useKeymapFor(text, &count)) {
        sync(); // the first key only after the keymap is in force
        prime(kShiftKey - 8);
    }
    for (size_t i = 0; i < count; ++i) {
        const auto found = m_keyOf.find(key_table::ofTyped(text, i));
        if (found == m_keyOf.end())
            continue;
        key(found->second - 8, true);
        key(found->second - 8, false);
        if (i % 64 == 63)
            flushAll(); // the client's buffer holds a few hundred requests
    }
    flushAll();
    // The ordinary layout again once the keys have stopped for a moment: the end keys that
    // follow, and the next codes of a run, go out on this keymap without another change.
    m_restore.start();
    return count;
}
