// The pieces of the platform that delivery works with, made once for the way in chosen at start
// and handed to the delivery queue when it is made. Tests hand it a kit of doubles.
#pragma once

#include "way_in/fetch_watch.h"
#include "way_in/focus_probe.h"
#include "way_in/key_injector.h"
#include "way_in/paste_clipboard.h"
#include "way_in/way_choice.h"

#include <functional>
#include <memory>

struct DeliveryKit {
    WayChoice way;                             // what the pieces were made for
    std::unique_ptr<KeyInjector> keys;         // null: no keys can be sent
    std::shared_ptr<FetchWatch> fetches;       // null: fetches cannot be seen
    std::unique_ptr<FocusProbe> focus;         // null: nothing is known of the focused window
    std::shared_ptr<PasteClipboard> clipboard; // null: Qt's
    // Whether one of our own windows has the focus; empty: Qt's focus window.
    std::function<bool()> ownFocus;
};

namespace way_in
{
// The kit with a stand-in for each piece left null: keys that reach no one, a fetch watch that
// sees nothing, no knowledge of the focused window, Qt's clipboard and focus window. Whoever
// uses a completed kit never asks whether a piece is there.
DeliveryKit completed(DeliveryKit kit);
} // namespace way_in
