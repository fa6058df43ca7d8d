// What differs between the Qt 5 and the Qt 6 builds, in one place. Everything else in the tree is
// written against what both have.
#pragma once

#include <QtGlobal>

struct xcb_connection_t;

namespace qt_compat
{

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
using NativeEventResult = qintptr;
#else
using NativeEventResult = long;
#endif

// Whether the application runs on the X11 platform, and Qt's own connection there (null elsewhere).
bool onX11();
xcb_connection_t* xcbConnection();

} // namespace qt_compat
