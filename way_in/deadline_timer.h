// A single-shot timer set to a deadline on a millisecond clock: how the X11 fetch watch and the
// Wayland clipboard wake the paste end when its next wait runs out.
#pragma once

#include <QTimer>

namespace way_in
{
// Runs `timer` out at `due` (now being `now`), or stops it where `due` is -1 (nothing to wait for).
inline void runUntil(QTimer& timer, qint64 due, qint64 now)
{
    if (due < 0)
        timer.stop();
    else
        timer.start(int(qMax<qint64>(0, due - now)));
}
} // namespace way_in
