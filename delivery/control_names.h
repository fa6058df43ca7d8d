// Bytes and text with their control characters written by name, as a person reads them and
// types them back: <CR>, <LF>, <GS>, <NUL>, <ESC>; a byte beyond ASCII as <xE9>.
#pragma once

#include <QByteArray>
#include <QString>

namespace control_names
{
// The bytes as read: printable ASCII as it is, a control by its name, anything else in hex.
QString named(const QByteArray& bytes);
// Text with its controls by name, every other character as it is.
QString namedText(const QString& text);
// The bytes in hex, two digits each, separated by spaces.
QString hex(const QByteArray& bytes);
// Text typed with names, the names made the characters again (<x41> for U+0041, <TAB> or <HT>
// for a tab); a name not known stays as written.
QString unnamed(const QString& typed);
} // namespace control_names
