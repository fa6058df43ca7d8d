// Time the reader was stopped, not merely kept from a processor: a SIGSTOP or Ctrl+Z, a debugger,
// a frozen session. The run delay does not count it, so the reader would take a stop for the
// line's silence: a code whose second half came while it was stopped would be cut in two, and
// the codes that came meanwhile would be read as one.
#pragma once

#include <QtGlobal>

namespace process_stops
{
// Starts watching for this process being continued; once is enough, more does no harm. A
// handler for SIGCONT that another part of the program set is left as it is.
void watch();
// CLOCK_MONOTONIC, in ns.
qint64 now();
// When the process was last continued, on that clock; 0 when never.
qint64 lastContinued();

// Beyond this much unaccounted time a wait spanned a stop.
constexpr qint64 kUnaccountedNs = 100 * 1000 * 1000;
// Bytes the reader finds this soon after a continue were there before it.
constexpr qint64 kRightAfterNs = 20 * 1000 * 1000;

// Whether a wait that began at `waitStart` and woke at `woke` with bytes waiting spanned a stop:
// the process was continued during it and woke right after, or it woke later than its limit
// (`limitNs`, negative: none) and the run delay in it (`lateInWait`) can account for.
bool spannedStop(qint64 waitStart, qint64 woke, qint64 lateInWait, qint64 limitNs, qint64 continuedAt);
} // namespace process_stops
