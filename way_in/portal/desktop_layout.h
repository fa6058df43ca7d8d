// Which of the user's keyboard layouts the desktop has in use, where the desktop says it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace way_in
{
// KDE Plasma's keyboard service (org.kde.keyboard): the index of the layout in use, the same as
// its group in the keymap the compositor gives. Nothing where the service is not there.
std::optional<uint32_t> kdeLayoutInUse();
// GNOME's input sources (org.gnome.desktop.input-sources): how many the user has. With one, the
// first layout of the keymap is the one in use (GNOME adds the locale's layout after the user's,
// for input methods only). Nothing where GNOME's settings are not there.
std::optional<size_t> gnomeInputSources();
} // namespace way_in
