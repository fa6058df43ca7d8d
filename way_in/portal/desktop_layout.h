// Which of the user's keyboard layouts the desktop has in use, where the desktop says it.
#pragma once

#include <cstdint>
#include <optional>

namespace way_in
{
// KDE Plasma's keyboard service (org.kde.keyboard): the index of the layout in use, the same as
// its group in the keymap the compositor gives. Nothing where the service is not there.
std::optional<uint32_t> kdeLayoutInUse();
} // namespace way_in
