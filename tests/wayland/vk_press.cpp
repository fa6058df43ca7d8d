// A key presser for tests on a wlroots compositor, as xdotool is on X11: sends key chords
// through a virtual keyboard of its own with the ordinary layout.
//   vk_press CHORD...    a chord is keysym names joined by '+', such as alt+o or Return; the
//                        word hold keeps the keyboard, and its layout, on the seat for 3 s
// The modifiers it knows are ctrl, alt and shift.
#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{
// Null until global() fills them during the first roundtrip in main, which gives up if either is
// still null afterwards.
wl_seat* g_seat = nullptr;
zwp_virtual_keyboard_manager_v1* g_manager = nullptr;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    // With several seats the first one announced is kept. Version 1 is enough, since the seat is
    // only passed on when the virtual keyboard is made.
    if (!std::strcmp(interface, wl_seat_interface.name) && !g_seat)
        g_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    if (!std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name))
        g_manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}
// Does nothing, but must be there: libwayland aborts when an event arrives whose listener entry is
// null.
void removed(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kListener = {global, removed};

// The time stamp for key events. Only differences matter, so wrapping round after about 49 days of
// uptime does no harm.
unsigned ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return unsigned(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

// The first keycode whose first level in the first group is `sym`.
xkb_keycode_t keycodeOf(xkb_keymap* keymap, xkb_keysym_t sym)
{
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap);
         ++code) {
        const xkb_keysym_t* syms = nullptr;
        // The count is tested first because a key without symbols at this level gives 0, and then
        // there is no syms[0] to read.
        if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms) > 0 && syms[0] == sym)
            return code;
    }
    // 0 means that no key matched; main tests for it.
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "vk_press: no Wayland display\n");
        return 2;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kListener, nullptr);
    // The globals are announced by events, so g_seat and g_manager can be tested only after this
    // roundtrip.
    wl_display_roundtrip(display);
    if (!g_seat || !g_manager) {
        std::fprintf(stderr, "vk_press: the compositor offers no virtual keyboard\n");
        return 2;
    }
    zwp_virtual_keyboard_v1* keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g_manager, g_seat);
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    // The terminating zero belongs to the keymap text the client hands over, so it is counted and
    // written too.
    const size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("vk-press", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != ssize_t(size))
        return 2;
    // The compositor needs a keymap before the first key; sending a key without one is a protocol
    // error. The descriptor can be closed right after, as libwayland queues a duplicate of it.
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
    close(fd);
    // Sends the keymap out now. Otherwise a leading "hold" would sleep with the request still in
    // the client's buffer.
    wl_display_roundtrip(display);

    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "hold")) {
            sleep(3);
            continue;
        }
        std::vector<xkb_keycode_t> keys;
        uint32_t mods = 0;
        std::string chord = argv[i];
        size_t start = 0;
        // For "alt+o" (size 5) the first pass takes "alt" and sets start to 4; the second finds no
        // '+', takes "o" and sets start to 6, which ends the loop.
        while (start <= chord.size()) {
            const size_t plus = chord.find('+', start);
            const std::string name =
                chord.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            start = plus == std::string::npos ? chord.size() + 1 : plus + 1;
            const char* mod = name == "ctrl"    ? XKB_MOD_NAME_CTRL
                              : name == "alt"   ? XKB_MOD_NAME_ALT
                              : name == "shift" ? XKB_MOD_NAME_SHIFT
                                                : nullptr;
            if (mod) {
                // The index is a bit position in this keymap: ctrl at 2 and alt at 3 give 4 | 8 =
                // 12.
                mods |= 1u << xkb_keymap_mod_get_index(keymap, mod);
                continue;
            }
            // Ignoring case prefers the lower-case symbol, so "A" finds the key of "a"; keycodeOf
            // looks at the unshifted level only.
            const xkb_keycode_t code =
                keycodeOf(keymap, xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE));
            if (!code) {
                std::fprintf(stderr, "vk_press: no key for %s\n", name.c_str());
                return 2;
            }
            keys.push_back(code);
        }
        // No modifier key is pressed; the state itself is sent, and it has to come before the keys
        // it applies to.
        zwp_virtual_keyboard_v1_modifiers(keyboard, mods, 0, 0, 0);
        for (xkb_keycode_t code : keys) {
            // XKB keycodes are the evdev codes plus 8, and the protocol wants the latter: "o" is
            // 32 in the keymap and goes out as 24. Several keys in one chord are tapped in turn,
            // not held together.
            zwp_virtual_keyboard_v1_key(keyboard, ms(), code - 8, WL_KEYBOARD_KEY_STATE_PRESSED);
            zwp_virtual_keyboard_v1_key(keyboard, ms(), code - 8, WL_KEYBOARD_KEY_STATE_RELEASED);
        }
        zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
        wl_display_roundtrip(display);
        usleep(50000);
    }
    free(text);
    zwp_virtual_keyboard_v1_destroy(keyboard);
    // Makes sure the last requests have reached the compositor before the connection closes.
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
