/*
 * Translates between control characters and names in angle brackets, in both directions. One table
 * serves both: a control's code is its index there, so writing looks the name up and reading
 * searches for it. Reading also takes HT, DEL and hexadecimal code points, and leaves whatever it
 * cannot resolve as it was typed.
 */
#include "delivery/control_names.h"

namespace control_names
{
namespace
{
// The ASCII names of the controls 0 to 31; a tab is written TAB, which more people know.
const char* const kNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",
                                "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// Returns the code point for a name without its brackets, in either case, or -1 when there is
// none.
int codeOf(const QString& name)
{
    const QString upper = name.toUpper();
    for (int i = 0; i < 32; ++i)
        if (upper == QLatin1String(kNames[i]))
            return i;
    if (upper == QLatin1String("HT"))
        return 9;
    if (upper == QLatin1String("DEL"))
        return 0x7f;
    bool ok = false;
    // X and two to six hex digits: "x1D" gives 29, while "x9" is too short and stays text.
    if (upper.size() >= 3 && upper.size() <= 7 && upper.startsWith(QLatin1Char('X'))) {
        const uint code = upper.mid(1).toUInt(&ok, 16);
        // Surrogate halves and values past U+10FFFF are no characters, so they count as unknown
        // names.
        if (ok && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff))
            return int(code);
    }
    return -1;
}
} // namespace

QString named(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xE9 would be negative, pass the test below 32 and
        // index before the table.
        const uchar b = uchar(c);
        if (b < 32)
            out += QLatin1Char('<') + QLatin1String(kNames[b]) + QLatin1Char('>');
        else if (b == 0x7f)
            out += QLatin1String("<DEL>");
        else if (b > 0x7f)
            out += QStringLiteral("<x%1>").arg(QString::number(b, 16).toUpper());
        else
            out += QLatin1Char(c);
    }
    return out;
}

QString namedText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 32)
            out += QLatin1Char('<') + QLatin1String(kNames[c.unicode()]) + QLatin1Char('>');
        else if (c.unicode() == 0x7f)
            out += QLatin1String("<DEL>");
        else
            out += c;
    }
    return out;
}

QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ')).toUpper();
}

QString unnamed(const QString& typed)
{
    QString out;
    for (int i = 0; i < typed.size(); ++i) {
        // With no closing bracket indexOf gives -1, which fails the next test.
        const int end = typed.at(i) == QLatin1Char('<') ? typed.indexOf(QLatin1Char('>'), i + 1) : -1;
        // The name must have one to eight characters, so "<>" stays as it is and a far-off bracket
        // is not taken for the end.
        const int code = end > i + 1 && end - i <= 9 ? codeOf(typed.mid(i + 1, end - i - 1)) : -1;
        if (code < 0) {
            // Only this one character is copied, so a name can still start right after it: "<<CR>"
            // becomes "<" and a carriage return.
            out += typed.at(i);
            continue;
        }
        // Built from UCS-4, since a code point above U+FFFF needs two QChars.
        const char32_t c = char32_t(code);
        out += QString::fromUcs4(&c, 1);
        // Stops on the closing bracket; the loop's own step passes it.
        i = end;
    }
    return out;
}
} // namespace control_names
