#include "platform_choice.h"

namespace platform_choice
{

QByteArray choose(const std::function<QByteArray(const char*)>& env, bool platformArgument)
{
    if (platformArgument || !env("QT_QPA_PLATFORM").isEmpty())
        return QByteArray();
    const bool wayland = !env("WAYLAND_DISPLAY").isEmpty() || env("XDG_SESSION_TYPE") == "wayland";
    if (!wayland)
        return QByteArray();
    // Keys go in through XTest, which reaches the applications of XWayland; as a native Wayland
    // client Fyro could send none. Without an X server there is nothing else to choose.
    return env("DISPLAY").isEmpty() ? QByteArrayLiteral("wayland") : QByteArrayLiteral("xcb");
}

} // namespace platform_choice
