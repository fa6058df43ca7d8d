// Which Qt platform Fyro runs on where the user has not said. Decided here, not left to each Qt
// version's default: under a Wayland session Qt 5 picks xcb and Qt 6 picks wayland.
#pragma once

#include <QByteArray>
#include <functional>

namespace platform_choice
{

// `env` gives an environment variable's value (empty when unset); `platformArgument` is whether
// the command line names a platform. Empty: leave the choice to Qt (it is made already, or
// there is only one sensible one).
QByteArray choose(const std::function<QByteArray(const char*)>& env, bool platformArgument);

} // namespace platform_choice
