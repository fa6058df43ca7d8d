// Which Qt platform Fyro runs on: the one that goes with the way keys get in (see way_in/way_choice.h),
// unless the user named one. Decided by Fyro, not left to each Qt version's default: under a
// Wayland session Qt 5 picks xcb and Qt 6 picks wayland.
#pragma once

#include <QByteArray>
#include <functional>

namespace platform_choice
{

// `env` gives an environment variable's value (empty when unset); `platformArgument` is whether
// the command line names a platform; `wanted` is the way in's platform. Empty: leave it to Qt.
QByteArray choose(const std::function<QByteArray(const char*)>& env, bool platformArgument,
                  const QByteArray& wanted);

} // namespace platform_choice
