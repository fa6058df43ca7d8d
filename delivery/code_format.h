// Codes understood by their format, after decoding and before the cleaning and the rules (so
// GS is seen as read): a GS1 element string split into its fields and checked, and delivered by
// the user's template or in its human-readable form; symbology identifiers taken off.
#pragma once

#include "delivery/aamva.h"
#include "delivery/gs1.h"
#include "delivery/weight.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace code_format
{

enum class Kind { None, Gs1, Aamva, Weight };

// The [format] group.
struct Options {
    Kind kind = Kind::None;      // format=: for every reader and window that names none
    QString pattern;             // template=: {AI}, {AI:iso}, controls by name; empty: the code as read
    bool humanReadable = false;  // hri=1, where there is no template: (01)…(17)…
    bool dropInvalid = false;    // invalid=drop: a code with a fault is left out, not delivered as read
    bool holdInvalid = false;    // invalid=hold: it waits, and the codes after it, until the user says
    bool stripSymbology = false; // symbology=strip: an identifier (]C1, ]d2, …) is taken off every code
    QString cardPattern = QStringLiteral("{DAQ}"); // card=: what a licence or identity card becomes
    int minAge = 0;                                // minage=: a card of a younger holder is said
    bool stableOnly = false;                       // stable=only: a scale's unstable readings are passed over
    bool once = false;                             // once=1: one reading for each weighing (weight::Gate)
    double step = 0;                               // step=: in the unit delivered
    QString unit;                                  // unit=: g, kg, lb or oz; empty for the scale's own
    QChar decimal = QLatin1Char('.');              // decimal=
    QRegularExpression weightPattern; // weight=: the user's own reading, its first group the number
};

struct Outcome {
    QString text;      // what goes on to the cleaning and the rules
    QString symbology; // the identifier the code came with, where one was recognised
    QList<gs1::Field> fields;
    QStringList faults;   // of a GS1 code, each naming the AI; of a card, why it cannot be read
    QStringList warnings; // of a card that was read: expired, or its holder under the age set
    bool drop = false;    // a fault, and invalid=drop (a card that cannot be read, always)
    // A card: personal data, of which nothing but what the template delivers may be kept, shown
    // or recorded; `fields` then hold only the elements the template names.
    bool personal = false;
    // A scale's reading: its value in the unit delivered and whether it is stable; `passOver`
    // says why it is not delivered at all where it is no reading (an overload, a line of text).
    bool weight = false;
    double value = 0;
    bool stable = true;
    QString passOver;
};

// What the format makes of a code. A code that is not GS1 (no GS1 identifier, no leading FNC1,
// and no element string that reads without fault) goes on as read.
Outcome apply(const Options& options, Kind kind, const QString& code,
              const QDate& today = QDate::currentDate());

using Entries = QList<std::pair<QString, QString>>;
// The [format] group; a value that is not known is said in `problems`, and the default kept.
Options parse(const Entries& group, QStringList* problems);
// A format's name as fyro.ini writes it: "gs1", "aamva", "weight", "none"; nullopt for none of them.
std::optional<Kind> kindOf(const QString& name);

} // namespace code_format
