/*
 * Maps virtual keys and text characters to keysyms, with 0 where no key is to be pressed.
 */
#include "way_in/key_table.h"

#include "way_in/key_injector.h"

#include <xkbcommon/xkbcommon.h>

namespace key_table
{

Keysym ofKey(int virtualKey)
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

Keysym ofTyped(const std::u32string& text, size_t i)
{
    const char32_t c = text[i];
    // In "a\r\nb" the CR gives Return, the LF 0 and b its own keysym; a leading LF has nothing
    // before it to look at.
    if (c == U'\n' && i > 0 && text[i - 1] == U'\r')
        return 0; // the Return of the CR before it
    if (c == U'\n' || c == U'\r')
        return XKB_KEY_Return;
    if (c == U'\t')
        return XKB_KEY_Tab;
    // Must come after the checks above, or Return and Tab would be lost here.
    if (c < 0x20 || c == 0x7f)
        return 0;
    return xkb_utf32_to_keysym(uint32_t(c));
}

} // namespace key_table
