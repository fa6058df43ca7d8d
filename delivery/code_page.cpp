#include "delivery/code_page.h"

#include <QMutex>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>

namespace code_page
{
namespace
{

QMutex g_lock;
QByteArray g_name; // empty: the locale's

QByteArray localeCodeset()
{
    const char* codeset = nl_langinfo(CODESET);
    const QByteArray name = codeset ? QByteArray(codeset) : QByteArray();
    // The C locale's "ANSI_X3.4-1968" would turn every byte above 127 into a replacement
    // character; as a byte-for-byte map Latin-1 keeps them, as the Qt 5 builds always did.
    if (name.isEmpty() || name == "ANSI_X3.4-1968" || name == "ASCII")
        return QByteArrayLiteral("ISO-8859-1");
    return name;
}

QByteArray current()
{
    QMutexLocker lock(&g_lock);
    return g_name.isEmpty() ? localeCodeset() : g_name;
}

} // namespace

bool setAnsi(const QByteArray& name)
{
    if (!name.isEmpty()) {
        const iconv_t probe = iconv_open("UTF-16LE", name.constData());
        if (probe == iconv_t(-1))
            return false;
        iconv_close(probe);
    }
    QMutexLocker lock(&g_lock);
    g_name = name;
    return true;
}

QByteArray ansiName()
{
    return current();
}

QString decodeAnsi(const char* code)
{
    const QByteArray from = current();
    iconv_t cd = iconv_open("UTF-16LE", from.constData());
    if (cd == iconv_t(-1))
        return QString::fromLatin1(code);
    QString text;
    char* in = const_cast<char*>(code);
    size_t inLeft = std::strlen(code);
    QByteArray buffer(int(inLeft * 4 + 8), '\0');
    while (inLeft > 0) {
        char* out = buffer.data();
        size_t outLeft = size_t(buffer.size());
        const size_t done = iconv(cd, &in, &inLeft, &out, &outLeft);
        // As code units, not through fromUtf16: that takes U+FEFF or U+FFFE at the start of a
        // piece for a byte-order mark, dropping it or swapping the bytes of the rest.
        text.append(reinterpret_cast<const QChar*>(buffer.constData()),
                    int((size_t(buffer.size()) - outLeft) / 2));
        if (done == size_t(-1) && errno != E2BIG) {
            // A byte that starts no character, or a character cut off at the end of the code.
            text += QChar(QChar::ReplacementCharacter);
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return text;
}

} // namespace code_page
