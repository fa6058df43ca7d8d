/*
 * Splits a GS1 element string into fields and checks the values against a table of AIs, built from
 * text at first use. parse drives this: it finds the AI at the current position, cuts its value
 * out by fixed length or at the next GS, and has checkValue and checkComponent add what they find
 * to one list of faults. The faults are translated sentences, and a field with a fault is kept all
 * the same. humanReadable and filled build their texts from the Parsed result, while the symbology
 * functions look only at the three-character identifier.
 */
#include "delivery/gs1.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>

namespace gs1
{
namespace
{

// The included file has to expand to string literals, which the compiler joins into one text;
// table() splits it at the newlines.
const char* const kTable =
#include "delivery/gs1_ais.inc"
    ;

// Looks the text up in the "Dialog" context and gives it back untranslated where there is no
// translation. A translation must keep the %1, %2 marks, since the callers fill them in
// afterwards.
QString said(const char* text)
{
    return QCoreApplication::translate("Dialog", text);
}

struct Component {
    char type = 'X';
    int min = 1;
    int max = 1;
    bool optional = false;
    QStringList checks; // csum, yymmd0, yymmdd, hh, hhmi, mi, ss, and those not made here
};

struct Entry {
    bool predefined = false; // no FNC1 needed after it
    QList<Component> components;
    QString title;
    // The length of a value that always has it; 0 for a value of varying length.
    int fixedLength() const
    {
        // One optional or variable component makes the whole value variable: N3 then N6 gives 9,
        // N13 then X..17 gives 0.
        int total = 0;
        for (const Component& c : components) {
            if (c.optional || c.min != c.max)
                return 0;
            total += c.min;
        }
        return total;
    }
    int maxLength() const
    {
        int total = 0;
        for (const Component& c : components)
            total += c.max;
        return total;
    }
};

// Reads one column of the table: "N14,csum" becomes type N, min and max 14, with the check csum;
// "X..20" becomes min 1, max 20. Square brackets mark the component as optional.
Component componentOf(QString token)
{
    Component c;
    c.optional = token.startsWith(QLatin1Char('['));
    token.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    QStringList parts = token.split(QLatin1Char(','));
    const QString size = parts.takeFirst();
    c.type = size.isEmpty() ? 'X' : size.at(0).toLatin1();
    if (size.mid(1).startsWith(QLatin1String(".."))) {
        c.min = 1;
        c.max = size.mid(3).toInt();
    } else {
        c.min = c.max = size.mid(1).toInt();
    }
    c.checks = parts;
    return c;
}

// Every AI of the table, a range given once for each of its AIs.
const QHash<QString, Entry>& table()
{
    static const QHash<QString, Entry> entries = [] {
        QHash<QString, Entry> out;
        for (const QString& line : QString::fromUtf8(kTable).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList t = line.simplified().split(QLatin1Char(' '));
            if (t.size() < 3)
                continue;
            Entry e;
            e.predefined = t[1] == QLatin1String("*");
            int i = 2;
            // The title follows the components with no separator, so the first word not shaped
            // like a component ends the loop and starts the title.
            static const QRegularExpression component(QStringLiteral("^\\[?[NXYZ](\\d|\\.\\.\\d)"));
            for (; i < t.size() && component.match(t[i]).hasMatch(); ++i)
                e.components << componentOf(t[i]);
            e.title = t.mid(i).join(QLatin1Char(' '));
            const QStringList range = t[0].split(QLatin1Char('-'));
            const int width = range[0].size();
            // AIs are text with leading zeros, so each number of a range is padded to the width of
            // its first AI: "02-04" gives "02", "03" and "04", not "2", "3" and "4".
            const int first = range[0].toInt(), last = range.value(1, range[0]).toInt();
            for (int n = first; n <= last; ++n)
                out.insert(QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')), e);
        }
        return out;
    }();
    return entries;
}

bool allowed(QChar c, char type)
{
    const ushort u = c.unicode();
    const bool digit = u >= '0' && u <= '9';
    const bool upper = u >= 'A' && u <= 'Z';
    switch (type) {
    case 'N':
        return digit;
    case 'Y': // set 39
        return digit || upper || u == '#' || u == '-' || u == '/';
    case 'Z': // base64url
        return digit || upper || (u >= 'a' && u <= 'z') || u == '-' || u == '_' || u == '=';
    // Type X, and any letter without a case of its own, ends here. A space is not in the set.
    default: // set 82
        return digit || upper || (u >= 'a' && u <= 'z') ||
               QStringLiteral("!\"%&'()*+,-./:;<=>?_").contains(c);
    }
}

// ASCII digits only, unlike QChar::isDigit, because checkDigit subtracts '0' from each character.
// An empty string counts as not digits.
bool isDigits(const QString& s)
{
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

bool isTime(const QString& v, const QString& check)
{
    if (!isDigits(v))
        return false;
    const int a = v.left(2).toInt(), b = v.mid(2, 2).toInt();
    if (check == QLatin1String("hh"))
        return a <= 23;
    if (check == QLatin1String("hhmi"))
        return a <= 23 && b <= 59;
    return a <= 59; // mi, ss
}

// The faults of one component's value.
void checkComponent(const QString& ai, const Component& c, const QString& v, QStringList* faults)
{
    // The first character outside the set ends the checks, so one bad value does not also raise
    // check digit, date or time faults.
    for (const QChar ch : v)
        if (!allowed(ch, c.type)) {
            *faults << said("(%1) holds \u201c%2\u201d, which GS1 does not allow there").arg(ai, QString(ch));
            return;
        }
    // A check whose name is not handled below passes silently.
    for (const QString& check : c.checks) {
        if (check == QLatin1String("csum") && isDigits(v) && v.size() >= 2) {
            const int should = checkDigit(v.left(v.size() - 1));
            const int is = v.right(1).toInt();
            if (should != is)
                *faults << said("the check digit of (%1) is %2, it should be %3").arg(ai).arg(is).arg(should);
        } else if (check == QLatin1String("yymmd0") || check == QLatin1String("yymmdd")) {
            // isoDate accepts day 00 as "no day given", which only yymmd0 permits: 271200 passes
            // there and is a fault under yymmdd.
            const bool dayZero = v.mid(4, 2) == QLatin1String("00");
            if (isoDate(v, QDate::currentDate()).isEmpty() || (dayZero && check == QLatin1String("yymmdd")))
                *faults << said("(%1) %2 is not a date").arg(ai, v);
        } else if (check == QLatin1String("hh") || check == QLatin1String("hhmi") ||
                   check == QLatin1String("mi") || check == QLatin1String("ss")) {
            if (!isTime(v, check))
                *faults << said("(%1) %2 is not a time").arg(ai, v);
        }
    }
}

// The value's components in turn, each taking its share of it.
void checkValue(const QString& ai, const Entry& e, const QString& value, QStringList* faults)
{
    int at = 0;
    for (const Component& c : e.components) {
        const int left = int(value.size()) - at;
        // Optional components can be left out only at the end of the value; once one has begun,
        // its minimum length applies below.
        if (left <= 0 && c.optional)
            break;
        // With N13 then X..17, a value of 15 characters gives 13 to the first component and the
        // remaining 2 to the second.
        const int take = c.min == c.max ? c.min : qMin(left, c.max);
        if (left < c.min) {
            *faults << said("(%1) has %2 characters, it needs %3").arg(ai).arg(value.size()).arg(at + c.min);
            return;
        }
        checkComponent(ai, c, value.mid(at, take), faults);
        at += take;
    }
}

} // namespace

// Needs "]", a letter and an ASCII letter or digit. The identifier is only returned, not removed
// from the code.
QString symbologyOf(const QString& code)
{
    if (code.size() >= 3 && code.at(0) == QLatin1Char(']') && code.at(1).isLetter() &&
        code.at(2).unicode() < 128 && code.at(2).isLetterOrNumber())
        return code.left(3);
    return QString();
}

bool isGs1Symbology(const QString& id)
{
    static const QStringList kGs1{QStringLiteral("]C1"), QStringLiteral("]e0"), QStringLiteral("]d2"),
                                  QStringLiteral("]Q3"), QStringLiteral("]J1")};
    return kGs1.contains(id);
}

QString symbologyName(const QString& id)
{
    if (id.size() != 3)
        return QString();
    static const QHash<QChar, QString> kNames{
        {QLatin1Char('A'), QStringLiteral("Code 39")},
        {QLatin1Char('C'), QStringLiteral("Code 128")},
        {QLatin1Char('d'), QStringLiteral("Data Matrix")},
        {QLatin1Char('E'), QStringLiteral("EAN/UPC")},
        {QLatin1Char('e'), QStringLiteral("GS1 DataBar")},
        {QLatin1Char('F'), QStringLiteral("Codabar")},
        {QLatin1Char('G'), QStringLiteral("Code 93")},
        {QLatin1Char('I'), QStringLiteral("Interleaved 2 of 5")},
        {QLatin1Char('J'), QStringLiteral("DotCode")},
        {QLatin1Char('L'), QStringLiteral("PDF417")},
        {QLatin1Char('Q'), QStringLiteral("QR Code")},
        {QLatin1Char('z'), QStringLiteral("Aztec")},
    };
    // The letter alone picks the name, and its case counts: E and e are different symbologies. The
    // last character only decides the GS1 suffix, so "]d1" is "Data Matrix" and "]d2" is "Data
    // Matrix (GS1)".
    const QString name = kNames.value(id.at(1));
    return name.isEmpty() || !isGs1Symbology(id) ? name : name + QStringLiteral(" (GS1)");
}

Parsed parse(const QString& data)
{
    Parsed out;
    const QHash<QString, Entry>& ais = table();
    int pos = 0;
    const int n = int(data.size());
    while (pos < n) {
        // Skipping separators here lets a GS stand after any field, needed or not, and several in
        // a row.
        if (data.at(pos) == QChar(kGs)) {
            ++pos;
            continue;
        }
        QString ai;
        // The shortest match wins, which relies on no AI in the table being the beginning of a
        // longer one.
        for (int len = 2; len <= 4 && ai.isEmpty(); ++len)
            if (pos + len <= n && isDigits(data.mid(pos, len)) && ais.contains(data.mid(pos, len)))
                ai = data.mid(pos, len);
        // Without an AI the length of what follows is unknown, so there is no place to go on from.
        // Fields already read stay in the result.
        if (ai.isEmpty()) {
            out.faults << said("no AI begins with %1").arg(data.mid(pos, 4));
            return out;
        }
        pos += int(ai.size());
        const Entry& e = ais[ai];
        // The value runs to the next GS or the end of the data, and a fixed length cuts it
        // shorter. In 0109506000134352 17201225 (no space in the code), 01 takes 14 characters, so
        // 17 is found right behind them without a GS.
        int end = int(data.indexOf(QChar(kGs), pos));
        end = end < 0 ? n : end;
        const int fixed = e.fixedLength();
        if (fixed)
            end = qMin(end, pos + fixed);
        const QString value = data.mid(pos, end - pos);
        pos = end;
        // An overlong variable value has probably swallowed the next field. A fixed one is cut at
        // its length, so a missing GS shows instead as another character right after it, and
        // reading can go on.
        if (!fixed && value.size() > e.maxLength())
            out.faults << said("(%1) is longer than %2 characters: a GS may be missing after it")
                              .arg(ai)
                              .arg(e.maxLength());
        else if (fixed && !e.predefined && pos < n && data.at(pos) != QChar(kGs))
            out.faults << said("a GS should follow (%1)").arg(ai);
        checkValue(ai, e, value, &out.faults);
        out.fields << Field{ai, value};
    }
    return out;
}

QString title(const QString& ai)
{
    return table().value(ai).title;
}

// For 0950600013435 the weighted sum is 78, so the digit is 2. The caller must pass ASCII digits
// only.
int checkDigit(const QString& digits)
{
    int sum = 0;
    bool three = true; // the weights run 3, 1, 3, … from the right
    for (int i = int(digits.size()) - 1; i >= 0; --i, three = !three)
        sum += (digits.at(i).unicode() - '0') * (three ? 3 : 1);
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    return (10 - sum % 10) % 10;
}

QString isoDate(const QString& v, const QDate& today)
{
    if (v.size() != 6 || !isDigits(v))
        return QString();
    const int yy = v.left(2).toInt(), mm = v.mid(2, 2).toInt(), dd = v.mid(4, 2).toInt();
    const int now = today.year();
    // Starts in the century of `today` and moves by one if the year is too far off. In 2025, 75
    // stays 2075 (50 ahead), while 76 is 51 ahead and becomes 1976.
    int year = now - now % 100 + yy;
    const int ahead = yy - now % 100;
    if (ahead >= 51)
        year -= 100;
    else if (ahead <= -50)
        year += 100;
    // Day 0 passes on purpose and gives the month alone. The year must be settled before this, as
    // it decides whether February has 29 days.
    if (mm < 1 || mm > 12 || dd > QDate(year, mm, 1).daysInMonth())
        return QString();
    const QString month =
        QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(mm, 2, 10, QLatin1Char('0'));
    return dd ? month + QStringLiteral("-%1").arg(dd, 2, 10, QLatin1Char('0')) : month;
}

QString humanReadable(const Parsed& parsed)
{
    QString out;
    for (const Field& f : parsed.fields)
        out += QLatin1Char('(') + f.ai + QLatin1Char(')') + f.value;
    return out;
}

QString filled(const QString& pattern, const Parsed& parsed, const QDate& today)
{
    QString out;
    for (int i = 0; i < pattern.size(); ++i) {
        const int close = pattern.at(i) == QLatin1Char('{') ? int(pattern.indexOf(QLatin1Char('}'), i)) : -1;
        const QStringList name =
            close > i ? pattern.mid(i + 1, close - i - 1).split(QLatin1Char(':')) : QStringList();
        const bool iso = name.size() == 2 && name[1] == QLatin1String("iso");
        // What is not a placeholder gives up only its "{", and the scan goes on behind it, so in
        // "{x{01}" the inner {01} is still filled.
        if (name.isEmpty() || !isDigits(name[0]) || name[0].size() < 2 || name[0].size() > 4 ||
            (name.size() == 2 && !iso) || name.size() > 2) {
            out += pattern.at(i);
            continue;
        }
        // Where the code repeats an AI, its first field is used.
        for (const Field& f : parsed.fields)
            if (f.ai == name[0]) {
                const QString date = iso ? isoDate(f.value, today) : QString();
                // A value that is no date goes in as read, even with :iso.
                out += date.isEmpty() ? f.value : date;
                break;
            }
        i = close;
    }
    return out;
}

} // namespace gs1
