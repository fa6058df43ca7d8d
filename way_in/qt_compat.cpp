/*
 * Tells whether the application runs on Qt's xcb platform and hands out Qt's own X connection
 * there, through the native interface in Qt 6 and QX11Info in Qt 5.
 */
#include "way_in/qt_compat.h"

#include <QGuiApplication>

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QtGui/qguiapplication_platform.h>
#else
#include <QX11Info>
#endif

namespace qt_compat
{

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

xcb_connection_t* xcbConnection()
{
    if (!onX11())
        return nullptr;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
#else
    return QX11Info::connection();
#endif
}

} // namespace qt_compat
