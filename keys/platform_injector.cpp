/*
 * Chooses the key injector, by the build on Windows and at run time elsewhere.
 */
#include "delivery_queue.h"
#include "null_injector.h"

#include <QGuiApplication>

#ifdef Q_OS_WIN
#include "windows_injector.h"
#else
#include "x11_injector.h"
#endif

std::unique_ptr<KeyInjector> makePlatformInjector()
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsInjector>();
#else
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        if (auto x11 = X11Injector::create())
            return x11;
    // Also reached under xcb when create() returns null.
    return std::make_unique<NullInjector>();
#endif
}
