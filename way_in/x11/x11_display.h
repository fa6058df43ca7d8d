// One connection of our own to the X server, shared by the key injector, the focus probe and the
// fetch watch: Qt's connection is an xcb one, and XTest and XKB are easiest through Xlib.
#pragma once

#include <memory>

struct _XDisplay;
using X11Display = std::shared_ptr<_XDisplay>;

// Null where Qt does not run on X11 or the server cannot be reached.
X11Display openX11Display();
