/*
 * Takes the bytes of an ini file and returns changed copies or parsed pieces; nothing is kept
 * between calls. One group of functions (escaped, plainValues, commasKept) rewrites values line by
 * line, so that the settings class reads them as the text that was meant. The other reads and
 * edits the lines directly: linesOf splits them, headerOf and keyOf say what each one is, and the
 * group of a line is the last header above it. edited() applies its changes one after another to
 * such a list and joins it again, and mergedOver() feeds it the entries of a second file.
 */
#include "ini_text.h"

#include <cstring>

#include <QList>
#include <QString>

namespace ini_text
{
namespace
{

// Takes a UTF-16 unit, which escapeValue has at hand; escapeEnd widens its bytes through uchar
// first, so a byte above 127 does not become a negative char on the way.
bool isHexDigit(ushort c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool hasHighByte(const QByteArray& bytes)
{
    // Where char is signed, 0xE9 would compare as -23 without the cast and pass for ASCII.
    for (char c : bytes)
        if (static_cast<unsigned char>(c) > 127)
            return true;
    return false;
}

// As the escaping writer does it: one escape per UTF-16 unit, and a hex digit right after an
// escape is escaped too, or it would be read as part of the number.
QByteArray escapeValue(const QString& value)
{
    QByteArray out;
    bool afterEscape = false;
    for (const QChar c : value) {
        const ushort u = c.unicode();
        // DEL (0x7f) is escaped too. With é1 the é gives \xe9, and the 1, a hex digit, follows as
        // \x31; left plain it would read back as \xe91, a single character. In éz the z ends the
        // number by itself and stays as it is.
        if (u >= 0x7f || (afterEscape && isHexDigit(u))) {
            out += "\\x" + QByteArray::number(u, 16);
            afterEscape = true;
        } else {
            // The cast loses nothing: units from 0x7f up went the other way.
            out += char(u);
            afterEscape = false;
        }
    }
    return out;
}

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

// Where the escape at `at` (a backslash) ends, and the character it stands for; the escapes
// that can stand for an @ are the numeric ones.
int escapeEnd(const QByteArray& v, int at, uint* value)
{
    *value = 0;
    // `at` has to be the index of a backslash. Both \x40 and \100 give 64, the @, and the returned
    // index is that of the first byte after the digits.
    int i = at + 1;
    if (i < v.size() && v[i] == 'x') {
        // The whole run of hex digits belongs to the number, however long it is, which is why
        // escapeValue has to escape a digit that follows one.
        for (++i; i < v.size() && isHexDigit(ushort(uchar(v[i]))); ++i)
            *value = *value * 16 + uint(QByteArray(1, v[i]).toUInt(nullptr, 16));
        return i;
    }
    if (i < v.size() && isOctalDigit(v[i])) {
        for (; i < v.size() && isOctalDigit(v[i]); ++i)
            *value = *value * 8 + uint(v[i] - '0');
        return i;
    }
    *value = 1; // \a, \n, \" and the like: no @
    // The limit matters for a backslash that is the last byte: i + 1 would lie one past the end.
    return qMin(int(v.size()), i + 1);
}

// The character an element's text starts with at `at`, and where it ends.
int charAt(const QByteArray& v, int at, uint* c)
{
    // Past the end the character is 0, which equals no @. A value that is just one @ therefore
    // counts as a single @ and is doubled.
    if (at >= v.size()) {
        *c = 0;
        return at;
    }
    if (v[at] == '\\')
        return escapeEnd(v, at, c);
    *c = uchar(v[at]);
    return at + 1;
}

// One value, each element of it (an unquoted comma splits a list) starting with a single @
// given a second.
QByteArray plainValue(const QByteArray& v)
{
    // A pass with two states: whether the position is inside quotes, and whether an element's
    // first character is still to come. For example @a, "@b" becomes @@a, "@@b": the comma outside
    // quotes starts a new element, and the blank and the opening quote are copied without ending
    // that state.
    QByteArray out;
    bool quoted = false;
    bool elementStart = true;
    for (int i = 0; i < v.size();) {
        // A quote counts as the opening one only while not yet inside quotes. In an empty "" the
        // second one falls through to the code below, which closes the text again.
        if (elementStart && (v[i] == ' ' || v[i] == '\t' || (v[i] == '"' && !quoted))) {
            quoted = quoted || v[i] == '"';
            out += v[i++];
            continue;
        }
        if (elementStart) {
            elementStart = false;
            uint first = 0, second = 0;
            const int afterFirst = charAt(v, i, &first);
            // The second character is read through charAt as well, so \x40\x40 counts as doubled
            // already, while \x40Variant( becomes @\x40Variant(.
            charAt(v, afterFirst, &second);
            // "@@" is how the settings class writes a text that starts with @: it reads back as
            // that text. A single @ it would take for a type: one more @ makes it text.
            // @String(...) is how it writes a text it cannot write plainly (one with a NUL): a
            // text again when read.
            if (first == '@' && second != '@' && !v.mid(afterFirst).startsWith("String("))
                out += '@';
        }
        const char c = v[i];
        // An escape is copied whole. Otherwise the quote in \" would flip `quoted`, and a later
        // comma would be taken wrongly for a separator or for text.
        if (c == '\\') {
            uint ignored = 0;
            const int end = escapeEnd(v, i, &ignored);
            out += v.mid(i, end - i);
            i = end;
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            elementStart = true;
        out += c;
        ++i;
    }
    return out;
}

} // namespace

QByteArray plainValues(const QByteArray& ascii)
{
    // An @ can stand in the file as itself, as a hex escape, or as an octal one. Its octal number
    // is 100, so that escape begins with \1, or with \0 when it has leading zeros. With none of
    // these present the file goes back unchanged.
    if (!ascii.contains('@') && !ascii.contains("\\x") && !ascii.contains("\\0") && !ascii.contains("\\1"))
        return ascii;
    QList<QByteArray> lines = ascii.split('\n');
    for (QByteArray& line : lines) {
        const int equals = line.indexOf('=');
        const QByteArray head = line.trimmed();
        if (equals < 0 || head.startsWith('[') || head.startsWith(';') || head.startsWith('#'))
            continue;
        // Split at the first '=', so a value may hold more of them. Everything up to and including
        // it is kept as it stands.
        line = line.left(equals + 1) + plainValue(line.mid(equals + 1));
    }
    return lines.join('\n');
}

namespace
{
// `value` in double quotes, read by the settings class as the same text. A backslash before
// anything the settings class does not take for an escape is the user's own; inside quotes it
// would take the character after it too.
QByteArray quotedText(const QByteArray& value)
{
    QByteArray quoted = "\"";
    for (int i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // The '\0' stands for the end of the value. It is tested before strchr, which would find
        // it as the terminator of its own string and take a final backslash for a known escape;
        // that backslash would then swallow the closing quote.
        const char next = i + 1 < value.size() ? value[i + 1] : '\0';
        if (c == '"') {
            quoted += "\\\"";
        } else if (c == '\\' && (next == '\0' || !std::strchr("abfnrtv\"'?\\x01234567", next))) {
            // So a\d,b becomes "a\\d,b", while the \t in a\t,b stays a tab escape.
            quoted += "\\\\";
        } else if (c == '\\') {
            quoted += c;
            quoted += next;
            ++i;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

} // namespace

QByteArray commasKept(const QByteArray& ascii, const QStringList& keys)
{
    if (!ascii.contains(','))
        return ascii;
    QList<QByteArray> lines = ascii.split('\n');
    QString group;
    for (QByteArray& line : lines) {
        const QByteArray head = line.trimmed();
        if (head.startsWith('[')) {
            // For [scan] the bracket is at 5, so 4 characters are taken. Text after the bracket
            // does not matter here, whereas headerOf wants the line to end with it.
            group = QString::fromLatin1(head.mid(1, head.indexOf(']') - 1)).trimmed();
            continue;
        }
        const int equals = line.indexOf('=');
        if (equals < 0 || head.startsWith(';') || head.startsWith('#'))
            continue;
        const QString key = group + QLatin1Char('/') + QString::fromLatin1(line.left(equals)).trimmed();
        // Trimming also takes off the CR of a CR LF line, which would otherwise end up inside the
        // quotes.
        QByteArray value = line.mid(equals + 1).trimmed();
        // A value that begins with a quote is left alone: the user has quoted it, and a second
        // pair would change its text.
        if (!keys.contains(key, Qt::CaseInsensitive) || !value.contains(',') || value.startsWith('"'))
            continue;
        line = line.left(equals + 1) + quotedText(value);
    }
    return lines.join('\n');
}

bool isUtf8(const QByteArray& bytes)
{
    // Decoding puts U+FFFD in place of an invalid sequence, so such bytes do not come back the
    // same when encoded again.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

QByteArray escaped(const QByteArray& bytes)
{
    if (!hasHighByte(bytes))
        return bytes;
    // Decided once for the whole file: one invalid byte anywhere makes each line Latin-1. Judged
    // line by line, the same file could be read in two encodings.
    const bool utf8 = isUtf8(bytes);
    QByteArray out;
    out.reserve(bytes.size() * 2);
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const int equals = line.indexOf('=');
        // High bytes before the '=' or in a line without one are copied raw. A comment that holds
        // an '=' is treated like any other line.
        if (equals < 0 || !hasHighByte(line.mid(equals + 1))) {
            out += line;
        } else {
            const QByteArray value = line.mid(equals + 1);
            out += line.left(equals + 1);
            out += escapeValue(utf8 ? QString::fromUtf8(value) : QString::fromLatin1(value));
        }
        // The last piece gets no line end. A file that ended in one has an empty last piece, so
        // the output ends just as the input did.
        if (i + 1 < lines.size())
            out += '\n';
    }
    return out;
}

namespace
{
// The group a header line names, or an empty text when the line is none.
QString headerOf(const QByteArray& line)
{
    // Brackets with nothing but blanks between them, as [ ], give an empty text too and so do not
    // count as a header.
    const QByteArray t = line.trimmed();
    return t.size() > 2 && t.startsWith('[') && t.endsWith(']')
               ? QString::fromUtf8(t.mid(1, t.size() - 2).trimmed())
               : QString();
}

QList<QByteArray> linesOf(const QByteArray& file)
{
    QList<QByteArray> lines = file.split('\n');
    // A file that ends in a line end splits into one empty piece too many. Dropping it keeps
    // callers that write '\n' after each line from adding a blank line at every rewrite. Just one
    // goes: a blank last line of the user's stays.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
} // namespace

QList<std::pair<QString, QString>> rawGroup(const QByteArray& file, const QString& group)
{
    const bool utf8 = isUtf8(file);
    const auto text = [utf8](const QByteArray& b) {
        return utf8 ? QString::fromUtf8(b) : QString::fromLatin1(b);
    };
    QList<std::pair<QString, QString>> entries;
    bool inside = false;
    for (const QByteArray& raw : linesOf(file)) {
        const QByteArray line = raw.endsWith('\r') ? raw.left(raw.size() - 1) : raw;
        const QString header = headerOf(line);
        if (!header.isEmpty()) {
            // Compared exactly, case included. A group that appears twice is read in both places,
            // and a repeated key gives one entry for each line, in file order.
            inside = header == group;
            continue;
        }
        const QByteArray t = line.trimmed();
        if (!inside || t.isEmpty() || t.startsWith(';') || t.startsWith('#'))
            continue;
        const int eq = t.indexOf('=');
        // A line without '=' or with nothing before it is no entry. The first '=' splits, so a=b=c
        // is the key a with the value b=c.
        if (eq <= 0)
            continue;
        QString value = text(t.mid(eq + 1)).trimmed();
        // The size is checked because a lone quote both begins and ends its text. Trimming came
        // first, so blanks inside the quotes survive: " x" keeps its space.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        entries.append({text(t.left(eq)).trimmed(), value});
    }
    return entries;
}

QStringList groupNames(const QByteArray& file)
{
    QStringList names;
    for (const QByteArray& line : linesOf(file)) {
        const QString header = headerOf(line);
        if (!header.isEmpty() && !names.contains(header))
            names << header;
    }
    return names;
}

Kept keptApartFrom(const QByteArray& file, const QStringList& rewritten)
{
    Kept kept;
    bool started = false, keeping = false;
    for (const QByteArray& line : linesOf(file)) {
        const QString header = headerOf(line);
        if (!header.isEmpty()) {
            started = true;
            keeping = !rewritten.contains(header);
            // A group that was left out may have taken the blank line between its neighbours with
            // it; this puts one back.
            if (keeping && !kept.groups.isEmpty() && !kept.groups.endsWith("\n\n"))
                kept.groups += '\n';
        }
        if (!started)
            kept.before += line + '\n';
        else if (keeping)
            kept.groups += line + '\n';
    }
    return kept;
}

} // namespace ini_text

namespace ini_text
{
namespace
{
bool hasNonAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 127)
            return true;
    return false;
}

// The key of a line that holds one; empty for a header, a comment, a blank or a line without '='.
QString keyOf(const QByteArray& line)
{
    const QByteArray t = line.trimmed();
    const int eq = t.indexOf('=');
    if (t.isEmpty() || t.startsWith(';') || t.startsWith('#') || t.startsWith('[') || eq <= 0)
        return QString();
    return QString::fromUtf8(t.left(eq)).trimmed();
}

// The file as lines, each without its line end, and whether they ended in CR LF.
struct Lines {
    // As edited() fills it, a line from a CR LF file still carries its CR here. end() is therefore
    // meant for newly built lines, not for those taken from the file.
    QList<QByteArray> lines;
    bool crlf = false;
    QByteArray end(const QByteArray& line) const { return crlf ? line + '\r' : line; }
};

// The group of each line: the header above it, empty before the first.
QStringList groupsOf(const QList<QByteArray>& lines)
{
    // Entry i belongs to line i as the list stood at the call; a header counts as part of its own
    // group. After a line is inserted or removed the two no longer match from there on.
    QStringList groups;
    QString current;
    for (const QByteArray& line : lines) {
        const QString header = headerOf(line);
        if (!header.isEmpty())
            current = header;
        groups << current;
    }
    return groups;
}

void removeGroup(Lines& file, const QString& group)
{
    const QStringList groups = groupsOf(file.lines);
    // From the end back, so that a removal shifts just the lines already looked at and groups[i]
    // still fits lines[i].
    for (int i = file.lines.size() - 1; i >= 0; --i)
        if (groups[i] == group)
            file.lines.removeAt(i);
}

void apply(Lines& file, const Change& change)
{
    // A change without a key is about the whole group: without a value the group goes, with one
    // nothing happens.
    if (change.key.isEmpty()) {
        if (!change.value)
            removeGroup(file, change.group);
        return;
    }
    const QStringList groups = groupsOf(file.lines);
    int found = -1, last = -1;
    QList<int> again;
    for (int i = 0; i < file.lines.size(); ++i) {
        if (groups[i] != change.group)
            continue;
        const QString key = keyOf(file.lines[i]);
        if (key == change.key && found < 0)
            found = i;
        else if (key == change.key)
            again << i;
        // The last key or header, so that comments and blank lines after it stay below a new key.
        // With the header at 3, keys at 4 and 5 and a blank line at 6, last is 5 and the new line
        // goes in at 6, before the blank one.
        if (!key.isEmpty() || !headerOf(file.lines[i]).isEmpty())
            last = i;
    }
    const QByteArray line =
        file.end((change.key + QLatin1Char('=') + change.value.value_or(QString())).toUtf8());
    // Each repeated line lies after `found`, so taking them out leaves that index right. `last`
    // may shift, but it is used only when the key was not found, and then there are no repeats.
    for (int k = again.size() - 1; k >= 0; --k)
        file.lines.removeAt(again[k]);
    if (found >= 0 && change.value) {
        file.lines[found] = line;
    } else if (found >= 0) {
        file.lines.removeAt(found);
    } else if (change.value && last >= 0) {
        // A header alone sets `last`, so an existing group without keys gets its first one right
        // below the header.
        file.lines.insert(last + 1, line);
    } else if (change.value) {
        // A new group is set off by a blank line, unless the file is empty or already ends in one.
        if (!file.lines.isEmpty() && !file.lines.last().trimmed().isEmpty())
            file.lines << file.end({});
        file.lines << file.end(('[' + change.group + ']').toUtf8()) << line;
    }
}

// A group of `named` that holds nothing but its header (and blank lines) goes.
void pruneEmpty(Lines& file, const QStringList& named)
{
    const QStringList groups = groupsOf(file.lines);
    for (const QString& group : named) {
        bool empty = true;
        for (int i = 0; i < file.lines.size() && empty; ++i)
            if (groups[i] == group && headerOf(file.lines[i]).isEmpty() && !file.lines[i].trimmed().isEmpty())
                empty = false;
        if (empty)
            removeGroup(file, group);
    }
}
} // namespace

QByteArray edited(const QByteArray& file, const QList<Change>& changes)
{
    QByteArray base = file;
    bool wide = false;
    for (const Change& change : changes)
        wide = wide || hasNonAscii(change.value.value_or(QString()));
    // Without this the new UTF-8 value would sit among Latin-1 bytes. The file would then fail
    // isUtf8, and a new é would read back as two characters.
    if (wide && !isUtf8(base))
        base = QString::fromLatin1(base).toUtf8();
    Lines lines;
    for (const QByteArray& raw : linesOf(base)) {
        // One line with CR LF is enough to make new lines end that way; the existing lines keep
        // the end they have.
        lines.crlf = lines.crlf || raw.endsWith('\r');
        lines.lines << raw;
    }
    QStringList named;
    for (const Change& change : changes) {
        // Each change sees the result of the ones before it, so of two for the same key the later
        // wins.
        apply(lines, change);
        if (!named.contains(change.group))
            named << change.group;
    }
    // After the last change, not between them: a group emptied by one change and filled by the
    // next keeps its place and its comments.
    pruneEmpty(lines, named);
    QByteArray out;
    for (const QByteArray& line : lines.lines)
        out += line + '\n';
    return out;
}

QString rawValue(const QString& text)
{
    QString value = text;
    // Done before the test below, since a line break at either end turns into a space that needs
    // the quotes. CR LF becomes two spaces.
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const bool quoted =
        value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'));
    // A text that is itself in quotes gets a second pair, of which rawGroup takes off the outer
    // one. A quote at one end alone needs none, because rawGroup removes quotes just in pairs.
    if (value != value.trimmed() || quoted)
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

QString settingsValue(const QString& text)
{
    QString value = text;
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    static const QString special = QStringLiteral(",;\\\"=#");
    // An empty text counts as plain and is written as nothing after the '='.
    bool plain = value == value.trimmed() && !value.startsWith(QLatin1Char('@'));
    for (const QChar c : value)
        plain = plain && !special.contains(c);
    if (plain)
        return value;
    // Backslashes first: the other way round, those added before the quotes would be doubled as
    // well. The text a"b\c becomes "a\"b\\c".
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QList<Written> entriesAsWritten(const QByteArray& file)
{
    const bool utf8 = isUtf8(file);
    QList<Written> out;
    QString group;
    for (const QByteArray& raw : linesOf(file)) {
        const QByteArray line = raw.endsWith('\r') ? raw.left(raw.size() - 1) : raw;
        const QString header = headerOf(line);
        if (!header.isEmpty()) {
            group = header;
            continue;
        }
        const QString key = keyOf(line);
        // Keys above the first header have no group to be named by and are left out, so mergedOver
        // does not carry them over either.
        if (key.isEmpty() || group.isEmpty())
            continue;
        const QByteArray value = line.mid(line.indexOf('=') + 1).trimmed();
        out.append({group, key, utf8 ? QString::fromUtf8(value) : QString::fromLatin1(value)});
    }
    return out;
}

QByteArray mergedOver(const QByteArray& base, const QByteArray& top)
{
    // Values go across with their quotes and escapes untouched, as edited() writes them back
    // without quoting. An empty value in `top` is still a value: it empties the key in `base`
    // rather than removing it.
    QList<Change> changes;
    for (const Written& w : entriesAsWritten(top))
        changes.append({w.group, w.key, w.value});
    return edited(base, changes);
}

} // namespace ini_text
