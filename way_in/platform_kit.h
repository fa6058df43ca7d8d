// What the session offers and the pieces for the way chosen from it: the one place that knows
// the platforms by name.
#pragma once

#include "way_in/delivery_kit.h"

#include <functional>

namespace way_in
{

// Looks at the environment and, under Wayland, at the compositor's globals and the portal.
SessionFacts probe(const std::function<QByteArray(const char*)>& env);

// Whether the desktop's RemoteDesktop portal offers a keyboard; safe to ask before the
// application object exists.
bool portalKeyboardOffered();
// What becomes of the user's yes on the portal way: asked in each run, or kept.
QString portalPermission();

// The platform's pieces for `way`; call once the application object exists. A piece the
// session cannot give is a stand-in that does nothing (see `completed`).
DeliveryKit makeKit(const WayChoice& way);

// Whether this process was started by a kit as a helper of its own (the X11 keyboard guard, which
// gives the keys back should Fyro die typing); main asks before anything else, and then hands
// the process to `runHelper`.
bool startedAsHelper(int argc, char** argv);
int runHelper(int argc, char** argv);

} // namespace way_in
