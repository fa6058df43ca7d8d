// A scale's readings: the common continuous and polled answers (A&D's "ST,GS,+0001.234kg",
// Mettler Toledo's MT-SICS "S S      1.234 kg", a number with a unit, or a pattern of the
// user's own), each read as a weight, a unit and whether the scale says it is stable; and the
// gate that lets one reading through for each weighing.
#pragma once

#include <QRegularExpression>
#include <QString>

namespace weight
{

struct Reading {
    bool ok = false;    // the text is a reading
    QString number;     // as the scale wrote it, sign and all, without spaces: "+0001.234"
    QString unit;       // "kg", "g", "lb", "oz", or empty where it names none
    bool stable = true; // the scale says it is stable (A&D ST, SICS S S); one that says nothing is
    bool overload = false;
};

// The reading `text` is; `own` is the user's pattern (its first group the number, a second the
// unit), tried first where it is set.
Reading parse(const QString& text, const QRegularExpression& own = QRegularExpression());

// The weight in `unit` ("g", "kg", "lb", "oz"; empty for the scale's own), written with
// `decimal` as the separator: "1.234", "1234", "1,234". Where the reading names no unit it is
// not converted. `value` gets it as a number, for comparing one reading with the next.
QString written(const Reading& reading, const QString& unit, QChar decimal, double* value = nullptr);

// One reading through for each weighing: a stable one once the weight is on the scale; then none
// until the scale has come back to zero (within `step`) or a stable weight differs from the one
// delivered by more than `step`.
class Gate
{
public:
    // Whether a reading of `value` (stable or not) is to be delivered; where not, `why` says why.
    bool pass(double value, bool stable, double step, QString* why);

private:
    bool m_weighing = false; // a weight of this weighing was delivered
    double m_delivered = 0;
};

} // namespace weight
