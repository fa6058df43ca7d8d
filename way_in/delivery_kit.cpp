/*
 * Fills only the null pieces of a kit, so those made for the platform stay as given.
 */
#include "way_in/delivery_kit.h"

#include "way_in/null_injector.h"

#include <QGuiApplication>

namespace way_in
{

// The kit holds unique_ptrs and cannot be copied: callers move it in and get it back.
DeliveryKit completed(DeliveryKit kit)
{
    if (!kit.keys)
        kit.keys = std::make_unique<NullInjector>();
    if (!kit.fetches)
        kit.fetches = std::make_shared<FetchWatch>();
    if (!kit.focus)
        kit.focus = std::make_unique<FocusProbe>();
    if (!kit.clipboard)
        kit.clipboard = std::make_shared<QtPasteClipboard>(QGuiApplication::clipboard(), true);
    if (!kit.ownFocus)
        kit.ownFocus = [] { return QGuiApplication::focusWindow() != nullptr; };
    return kit;
}

} // namespace way_in
