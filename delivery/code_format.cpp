/*
 * Decides what text a code becomes under the user's format settings, and reads those settings.
 * parse turns key and value pairs into Options, looking up simple choices in the table of
 * choices() and handling the other keys one by one. apply picks the path by kind: card for
 * licences, reading for scales, and its own steps for symbology identifiers and GS1. The Outcome
 * carries faults, warnings or a reason to pass over beside the text, for the caller to act on.
 */
#include "delivery/code_format.h"

#include "delivery/control_names.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>

namespace code_format
{
namespace
{
QString said(const char* text)
{
    return QCoreApplication::translate("Dialog", text);
}

// A number written with a point or a comma; -1 for none.
double decimalNumber(const QString& v)
{
    // A negative number comes out as it is, so the caller's test for >= 0 refuses it along with
    // -1. "0,5" gives 0.5; "1,000.5" becomes "1.000.5", which is no number.
    bool ok = false;
    const double d = QString(v).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? d : -1;
}

// A key with a choice of words: the words, what each sets, and what stands where the value is
// none of them.
struct Choice {
    const char* key;
    QStringList words;
    void (*set)(Options&, const QString&);
    const char* kept;
};
// The setters run only after parse has found the lower-case value among `words`. That is why
// *kindOf(v) and v.at(0) need no check of their own, and why a new word for "format" must be known
// to kindOf too.
const QList<Choice>& choices()
{
    static const QList<Choice> list{
        {"format",
         {"gs1", "aamva", "weight", "none"},
         [](Options& o, const QString& v) { o.kind = *kindOf(v); },
         "none"},
        {"hri",
         {"0", "1"},
         [](Options& o, const QString& v) { o.humanReadable = v == QLatin1String("1"); },
         "0"},
        {"invalid",
         {"deliver", "drop", "hold"},
         [](Options& o, const QString& v) {
             // Both flags are set each time, so the later of two entries decides and drop and hold
             // are never on together.
             o.dropInvalid = v == QLatin1String("drop");
             o.holdInvalid = v == QLatin1String("hold");
         },
         "deliver"},
        {"symbology",
         {"keep", "strip"},
         [](Options& o, const QString& v) { o.stripSymbology = v == QLatin1String("strip"); },
         "keep"},
        {"stable",
         {"all", "only"},
         [](Options& o, const QString& v) { o.stableOnly = v == QLatin1String("only"); },
         "all"},
        {"once", {"0", "1"}, [](Options& o, const QString& v) { o.once = v == QLatin1String("1"); }, "0"},
        {"unit", {"g", "kg", "lb", "oz"}, [](Options& o, const QString& v) { o.unit = v; }, "the scale's"},
        {"decimal", {".", ","}, [](Options& o, const QString& v) { o.decimal = v.at(0); }, "."},
    };
    return list;
}

// The template's controls by name made characters; <ENTER> is the line end that ends a code.
QString controlsOf(QString pattern)
{
    pattern.replace(QLatin1String("<ENTER>"), QLatin1String("<CR>"), Qt::CaseInsensitive);
    return control_names::unnamed(pattern);
}

// A licence or identity card: the template's text of it, and nothing else of it kept.
Outcome card(const Options& options, const QString& code, const QDate& today)
{
    Outcome out;
    out.text = code;
    if (!aamva::looksLikeCard(code))
        return out;
    // The text is cleared before parse can fail, so the early return below cannot carry the card's
    // data out.
    out.personal = true;
    out.text.clear();
    bool ok = false;
    QString why;
    const aamva::Card card = aamva::parse(code, &ok, &why);
    if (!ok) {
        // Never delivered as read: the whole card would go where only its template may.
        out.faults << why;
        out.drop = true;
        return out;
    }
    QStringList named;
    out.text = controlsOf(aamva::filled(options.cardPattern, card, &named));
    for (const QString& element : named)
        out.fields << gs1::Field{element, card.elements.value(element)};
    if (aamva::expired(card, today))
        out.warnings << said("the card expired on %1")
                            .arg(aamva::dateOf(card, QStringLiteral("DBA")).toString(Qt::ISODate));
    // age gives -1 without a date of birth, and such a card brings no warning. With minAge 18, a
    // holder of 17 is warned about and one of 18 is not.
    const int years = aamva::age(card, today);
    if (options.minAge > 0 && years >= 0 && years < options.minAge)
        out.warnings << said("its holder is %1, under %2").arg(years).arg(options.minAge);
    return out;
}
} // namespace

// A scale's reading, in the unit and with the separator asked for.
Outcome reading(const Options& options, const QString& code)
{
    Outcome out;
    out.text = code;
    out.weight = true;
    QString text = code;
    // Line ends, STX and ETX are taken out before the match; out.text keeps the code as read until
    // a reading is recognised.
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QChar(0x02)).remove(QChar(0x03));
    const weight::Reading r = weight::parse(text, options.weightPattern);
    if (!r.ok) {
        out.passOver = r.overload ? said("overload") : said("not a reading");
        return out;
    }
    out.stable = r.stable;
    out.text = weight::written(r, options.unit, options.decimal, &out.value);
    return out;
}

Outcome apply(const Options& options, Kind kind, const QString& code, const QDate& today)
{
    if (kind == Kind::Aamva)
        return card(options, code, today);
    if (kind == Kind::Weight)
        return reading(options, code);
    Outcome out;
    out.text = code;
    const QString id = gs1::symbologyOf(code);
    const bool gs1Id = gs1::isGs1Symbology(id);
    if (!id.isEmpty() && (options.stripSymbology || (kind == Kind::Gs1 && gs1Id)))
        out.symbology = id;
    if (options.stripSymbology && !id.isEmpty())
        out.text = code.mid(id.size());
    // An identifier of another symbology settles that the code is not GS1, even if its digits
    // would read as such. Without an identifier the data itself must decide.
    if (kind != Kind::Gs1 || (!id.isEmpty() && !gs1Id))
        return out;
    QString data = gs1Id ? code.mid(id.size()) : code;
    // A GS1 identifier or a leading GS marks the code as GS1, so its faults are reported. Without
    // either, a failed parse only means some other kind of code, which goes on with no fault.
    // `marked` must be worked out before the leading GS is removed, as that GS is part of the
    // evidence.
    const bool marked = gs1Id || data.startsWith(QChar(gs1::kGs));
    if (data.startsWith(QChar(gs1::kGs)))
        data.remove(0, 1);
    const gs1::Parsed parsed = gs1::parse(data);
    if (!marked && !parsed.ok())
        return out;
    out.fields = parsed.fields;
    out.faults = parsed.faults;
    if (!out.faults.isEmpty()) {
        out.drop = options.dropInvalid;
        return out;
    }
    // With neither a template nor the readable form, the text stays as set above, separators
    // included.
    if (!options.pattern.isEmpty())
        out.text = gs1::filled(controlsOf(options.pattern), parsed, today);
    else if (options.humanReadable)
        out.text = gs1::humanReadable(parsed);
    return out;
}

std::optional<Kind> kindOf(const QString& name)
{
    if (name.compare(QLatin1String("gs1"), Qt::CaseInsensitive) == 0)
        return Kind::Gs1;
    if (name.compare(QLatin1String("aamva"), Qt::CaseInsensitive) == 0)
        return Kind::Aamva;
    if (name.compare(QLatin1String("weight"), Qt::CaseInsensitive) == 0)
        return Kind::Weight;
    if (name.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return Kind::None;
    return std::nullopt;
}

Options parse(const Entries& group, QStringList* problems)
{
    Options o;
    const auto unknown = [problems](const QString& key, const QString& value, const char* used) {
        if (problems)
            problems->append(said("The value %1 of [format] %2 in fyro.ini is not known; %3 is used.")
                                 .arg(value, key, QLatin1String(used)));
    };
    for (const auto& [key, value] : group) {
        // Words and numbers are read trimmed, but the two templates below take `value` untrimmed,
        // so spaces at their ends reach the delivered text.
        const QString v = value.trimmed();
        const auto choice = std::find_if(choices().begin(), choices().end(),
                                         [&key](const Choice& c) { return key == QLatin1String(c.key); });
        if (choice != choices().end()) {
            if (choice->words.contains(v.toLower()))
                choice->set(o, v.toLower());
            else
                unknown(key, v, choice->kept);
        } else if (key == QLatin1String("template")) {
            o.pattern = value;
        } else if (key == QLatin1String("card")) {
            o.cardPattern = value;
        } else if (key == QLatin1String("minage")) {
            // toInt gives 0 for text that is no number, which the range 1 to 149 refuses.
            const int years = v.toInt();
            if (years > 0 && years < 150)
                o.minAge = years;
            else
                unknown(key, v, "none");
        } else if (key == QLatin1String("step")) {
            if (decimalNumber(v) >= 0)
                o.step = decimalNumber(v);
            else
                unknown(key, v, "0");
        } else if (key == QLatin1String("weight")) {
            o.weightPattern = QRegularExpression(v, QRegularExpression::CaseInsensitiveOption);
            if (!o.weightPattern.isValid()) {
                if (problems)
                    problems->append(
                        said("[format] weight in fyro.ini is not a regular expression (%1): it is left out.")
                            .arg(o.weightPattern.errorString()));
                // Reset only after errorString() has been read, as the new expression no longer
                // holds the error.
                o.weightPattern = QRegularExpression();
            }
        } else if (problems) {
            problems->append(said("[format] %1 in fyro.ini is not known: it is left out.").arg(key));
        }
    }
    return o;
}

} // namespace code_format
