// What each key delivery sends and each character it types becomes, in keysyms: one table for
// every way in (XTest, a Wayland virtual keyboard, the RemoteDesktop portal), so a rule such as
// "CR LF is one Return" holds the same on each. X11 keysyms and xkbcommon's are the same numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace key_table
{

using Keysym = uint32_t;

// The keysym of a virtual key delivery sends; 0 for one it does not.
Keysym ofKey(int virtualKey);

// What character `i` of `text` becomes when typed: a keysym, or 0 for nothing. Tab is Tab; CR,
// LF and CR LF are one Return each; the other control characters are no key.
Keysym ofTyped(const std::u32string& text, size_t i);

} // namespace key_table
