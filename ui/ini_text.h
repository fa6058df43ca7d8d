// The text form of the settings file. The settings class of one Qt writes characters beyond
// ASCII as \x escapes and reads raw bytes as Latin-1; that of the next writes and reads raw
// UTF-8. Files are read through this form so that every build reads every file alike; the groups
// the program writes are written in it, the others are kept as the user wrote them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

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

} // namespace ini_text
