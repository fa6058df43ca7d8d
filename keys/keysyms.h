// Keysyms of the keys delivery sends and of the characters it types, for the ways in that take
// keysyms rather than key numbers: a Wayland virtual keyboard and the RemoteDesktop portal.
#pragma once

#include "key_injector.h"

#include <xkbcommon/xkbcommon.h>

inline xkb_keysym_t keysymOfKey(int virtualKey)
{
    switch (virtualKey) {
    case vk::Enter:
        return XKB_KEY_Return;
    case vk::Tab:
        return XKB_KEY_Tab;
    case vk::Up:
        return XKB_KEY_Up;
    case vk::Down:
        return XKB_KEY_Down;
    case vk::Left:
        return XKB_KEY_Left;
    case vk::Right:
        return XKB_KEY_Right;
    case vk::Control:
        return XKB_KEY_Control_L;
    case vk::V:
        return XKB_KEY_v;
    default:
        return 0;
    }
}

// 0 for a character that is no key: the control characters other than line ends and tabs.
inline xkb_keysym_t keysymOfChar(char32_t c)
{
    if (c == U'\n' || c == U'\r')
        return XKB_KEY_Return;
    if (c == U'\t')
        return XKB_KEY_Tab;
    if (c < 0x20 || c == 0x7f)
        return 0;
    return xkb_utf32_to_keysym(uint32_t(c));
}
