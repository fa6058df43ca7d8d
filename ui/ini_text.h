// The text form of the settings file. The settings class of one Qt writes characters beyond
// ASCII as \x escapes and reads raw bytes as Latin-1; that of the next writes and reads raw
// UTF-8. Files go through this form so that every build reads every file alike and writes the
// escaped one, which all of them read.
#pragma once

#include <QByteArray>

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

} // namespace ini_text
