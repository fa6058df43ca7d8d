// "ANSI": the 8-bit code page codes are decoded from when the form says so. By default the code
// page of the locale (its codeset, such as ISO-8859-1, KOI8-R or GBK); a setting may name another,
// for a reader set up for the code page of a Chinese or Japanese Windows PC on a UTF-8 desktop.
#pragma once

#include <QByteArray>
#include <QString>

namespace code_page
{

// Decodes with the named code page from now on; an empty name means the locale's. Returns false,
// and keeps the locale's, for a name the system does not know.
bool setAnsi(const QByteArray& name);

// The name of the code page in use.
QByteArray ansiName();

// A code up to its first NUL. Bytes that are no character of the code page become U+FFFD, one
// each, so nothing after them is lost.
QString decodeAnsi(const char* code);

} // namespace code_page
