// The end keys: one table for the form's lists, fyro.ini, the profiles, --try and the keys sent.
// Plain C++, so the Windows build uses it as it is.
#pragma once

#include "way_in/key_injector.h"

namespace end_keys
{

struct EndKey {
    int index;        // in the form's lists, as fyro.ini keeps the item
    const char* form; // the item's text in the form's lists (UTF-8)
    const char* name; // its English name, which fyro.ini may use as well
    int virtualKey;   // what is sent; 0 for none
};

constexpr int kNone = 0;
constexpr int kEnter = 1;

// In index order. The arrow to the right has a space after it in the form's list.
inline constexpr EndKey kTable[] = {
    {kNone, "-NULL-", "None", 0},       {kEnter, "Enter", "Enter", vk::Enter},
    {2, "Tab", "Tab", vk::Tab},         {3, "\u2191", "Up", vk::Up},
    {4, "\u2193", "Down", vk::Down},    {5, "\u2190", "Left", vk::Left},
    {6, "\u2192 ", "Right", vk::Right},
};
constexpr int kCount = int(sizeof kTable / sizeof kTable[0]);

// The key of an index, or nullptr outside the table.
constexpr const EndKey* byIndex(int index)
{
    return index >= 0 && index < kCount ? &kTable[index] : nullptr;
}

} // namespace end_keys
