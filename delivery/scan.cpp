/*
 * Puts a scan's outcome into words for its records and tallies the outcomes. The texts are worked
 * out from the fields at each call, so they follow the scan as it changes.
 */
#include "delivery/scan.h"

QString Scan::wayText() const
{
    switch (way) {
    case Way::None:
        break;
    case Way::Paste:
        return QStringLiteral("paste");
    case Way::Type:
        return QStringLiteral("type");
    case Way::Clipboard:
        return QStringLiteral("clipboard");
    case Way::Forward:
        return QStringLiteral("forward");
    }
    return {};
}

QString Scan::resultText() const
{
    switch (result) {
    case Result::Delivered:
        return QStringLiteral("delivered");
    case Result::Nothing:
        return QStringLiteral("nothing left once cleaned");
    case Result::LeftOut:
        return QStringLiteral("left out: %1").arg(leftOutBy);
    case Result::NotTyped:
        return QStringLiteral("not typed: no key for %1").arg(missing);
    case Result::NotTaken:
        return QStringLiteral("not taken in time");
    case Result::Cut:
        return QStringLiteral("cut off: keys stopped, on the clipboard");
    case Result::DroppedAtClose:
        return QStringLiteral("dropped at Close");
    case Result::DroppedTooMany:
        return QStringLiteral("dropped: too many waiting");
    case Result::Reading:
        return QStringLiteral("reading passed over: %1").arg(leftOutBy);
    }
    return {};
}

QString Scan::recordedCode() const
{
    // Both conditions are needed: a code dropped before its turn has no way yet and gives
    // `decoded`, while one pasted but not taken in time has a way and gives `text`.
    const bool planned = result != Result::LeftOut && way != Way::None;
    return planned ? text : decoded;
}

QString Scan::readerName() const
{
    return source ? QStringLiteral("[reader%1] %2").arg(source).arg(port) : port;
}

// Keeps `read` equal to delivered + leftOut + failed, as each counted result raises exactly one of
// the three.
void ScanCounts::add(Scan::Result result)
{
    if (result == Scan::Result::Reading)
        return; // a scale sends many for each weight: the weighing that was delivered counts
    ++read;
    switch (result) {
    case Scan::Result::Delivered:
        ++delivered;
        break;
    case Scan::Result::Nothing:
    case Scan::Result::LeftOut:
        ++leftOut;
        break;
    // A result added to the enum later counts as failed unless it gets a case above.
    default:
        ++failed;
    }
}
