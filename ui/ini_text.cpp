#include "ini_text.h"

#include <QList>
#include <QString>

namespace ini_text
{
namespace
{

bool isHexDigit(ushort c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool hasHighByte(const QByteArray& bytes)
{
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
        if (u >= 0x7f || (afterEscape && isHexDigit(u))) {
            out += "\\x" + QByteArray::number(u, 16);
            afterEscape = true;
        } else {
            out += char(u);
            afterEscape = false;
        }
    }
    return out;
}

} // namespace

bool isUtf8(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

QByteArray escaped(const QByteArray& bytes)
{
    if (!hasHighByte(bytes))
        return bytes;
    const bool utf8 = isUtf8(bytes);
    QByteArray out;
    out.reserve(bytes.size() * 2);
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const int equals = line.indexOf('=');
        if (equals < 0 || !hasHighByte(line.mid(equals + 1))) {
            out += line;
        } else {
            const QByteArray value = line.mid(equals + 1);
            out += line.left(equals + 1);
            out += escapeValue(utf8 ? QString::fromUtf8(value) : QString::fromLatin1(value));
        }
        if (i + 1 < lines.size())
            out += '\n';
    }
    return out;
}

} // namespace ini_text
