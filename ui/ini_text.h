// The text form of the settings file. The settings class of one Qt writes characters beyond
// ASCII as \x escapes and reads raw bytes as Latin-1; that of the next writes and reads raw
// UTF-8. Files are read through this form so that every build reads every file alike; the groups
// the program writes are written in it, the others are kept as the user wrote them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace ini_text
{

// Whether the bytes are valid UTF-8.
bool isUtf8(const QByteArray& bytes);

// The same file with every character beyond ASCII in a value written as a \x escape. Raw bytes
// are taken as UTF-8 where the whole file is valid UTF-8 (a UTF-8 editor wrote it) and as Latin-1
// otherwise. Lines that are already ASCII are left as they are.
QByteArray escaped(const QByteArray& bytes);

// The same file with every value that the settings class would take for a serialised Qt type
// (one that starts with @, as @Variant(...), @ByteArray(...), @Invalid(), written as it is or
// through an escape) made to read as the plain text it is: the @ is doubled, as the settings
// class itself writes a text that starts with @. A file can then make Qt load no type at all.
QByteArray plainValues(const QByteArray& ascii);

// The same file with each value of `keys` (group/key) that holds an unquoted comma wrapped in
// double quotes, so that the settings class reads the text as written rather than as a list it
// would join again with ", " (suffix=a,b stays "a,b").
QByteArray commasKept(const QByteArray& ascii, const QStringList& keys);

// The groups that hold patterns and free text ([rules], [profileN], [log]) are read from the
// file's own lines, not through the settings class, which would take a backslash for an escape
// and a comma for a list: a rule holds both. Keys and values are trimmed, a value wrapped in
// double quotes loses them (so it can begin or end with a space), lines that begin with ; or #
// are comments. The text is UTF-8 where the whole file is, Latin-1 otherwise.
QList<std::pair<QString, QString>> rawGroup(const QByteArray& file, const QString& group);
// The names of the file's groups, in the order they first appear.
QStringList groupNames(const QByteArray& file);

// The file split for a rewrite: the lines before the first group, and the groups other than
// `rewritten`, each with its header, byte for byte as they are.
struct Kept {
    QByteArray before;
    QByteArray groups;
};
Kept keptApartFrom(const QByteArray& file, const QStringList& rewritten);

// One change to the file: the key's new value, as it is to stand after the '=' (see rawValue and
// settingsValue), or none to take the key out.
struct Change {
    QString group;
    QString key;
    std::optional<QString> value;
};
// The file with the changes made, every other line (comments, keys not changed, groups not
// named) byte for byte as it was: a changed key's line is rewritten where it stands, and a second
// line of the same key in the group taken out; a new key goes after the group's last key, a new
// group at the end. A group that is left with nothing but its header goes whole. New text is
// UTF-8; a file in Latin-1 that gets text beyond ASCII is made UTF-8 first, which every reader of
// it takes for the same text.
QByteArray edited(const QByteArray& file, const QList<Change>& changes);
// Every key of the file with its value as written (after the '=', trimmed, quotes kept), in order.
struct Written {
    QString group;
    QString key;
    QString value;
};
QList<Written> entriesAsWritten(const QByteArray& file);
// `base` with every key of `top` set over it, as written there: defaults under a user's values.
QByteArray mergedOver(const QByteArray& base, const QByteArray& top);

// `text` as a value of the groups read from the file's own lines: in double quotes where it
// begins or ends with a space or a double quote, which those would otherwise lose. A line break,
// which a value cannot hold, becomes a space.
QString rawValue(const QString& text);
// `text` as a value the settings class reads back as it is: in double quotes, a backslash and a
// quote escaped, where it holds what that class would read otherwise (a comma, a semicolon, a
// backslash, a quote, spaces at either end).
QString settingsValue(const QString& text);

} // namespace ini_text
