/*
 * Reads the barcode text of a licence or identity card into a map of data elements and answers
 * questions from that map. headerAt finds where the fixed-width header begins; parse checks it,
 * skips the directory and collects the elements, or gives the first reason it cannot go on. dateOf
 * reads both date orders, and expired, age and filled build on it, so a Card is of use to them
 * once parse has set `ok`.
 */
#include "delivery/aamva.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace aamva
{
namespace
{
QString said(const char* text)
{
    return QCoreApplication::translate("Dialog", text);
}

bool separator(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x1e) || c == QChar(0x1d);
}

// Where "ANSI " or "AAMVA" starts after the "@" and its separators; -1 where it does not.
int headerAt(const QString& code)
{
    if (!code.startsWith(QLatin1Char('@')))
        return -1;
    // At most four separators or spaces are stepped over, so `at` ends between 1 and 5. For "@",
    // LF, RS, CR, "ANSI " it is 4, and parse reads on from 9.
    int at = 1;
    while (at < code.size() && at <= 4 && (separator(code.at(at)) || code.at(at) == QLatin1Char(' ')))
        ++at;
    return code.mid(at, 5) == QLatin1String("ANSI ") || code.mid(at, 5) == QLatin1String("AAMVA") ? at : -1;
}

bool digits(const QString& s)
{
    static const QRegularExpression all(QStringLiteral("^[0-9]+$"));
    return all.match(s).hasMatch();
}
} // namespace

bool looksLikeCard(const QString& code)
{
    return headerAt(code) >= 0;
}

Card parse(const QString& code, bool* ok, QString* why)
{
    Card card;
    *ok = false;
    const int at = headerAt(code);
    if (at < 0) {
        *why = said("it does not begin as an AAMVA card does");
        return card;
    }
    const QString head = code.mid(at + 5);
    card.issuer = head.left(6);
    card.version = head.mid(6, 2).toInt();
    if (head.size() < 8 || !digits(head.left(8))) {
        *why = said("its header names no issuer and version");
        return card;
    }
    // The designators: the first DL or ID subfile is the card's.
    const int entriesAt = card.version >= 2 ? 10 : 8;
    // From version 2 on, two more characters stand before the count of subfiles. In
    // "123456080102DL…" the version is 8, so the count is read at 10 and is 2; each directory
    // entry takes 10 characters, so the search below starts at 10 + 2 + 20 = 32.
    const int entries = head.mid(entriesAt, 2).toInt();
    for (int i = 0, d = entriesAt + 2; i < entries && d + 10 <= head.size(); ++i, d += 10) {
        const QString type = head.mid(d, 2);
        if (type == QLatin1String("DL") || type == QLatin1String("ID")) {
            card.subfile = type;
            break;
        }
    }
    if (card.subfile.isEmpty())
        card.subfile = QStringLiteral("DL");
    // The subfile by its type and its first element, not by the offsets: a reader may have
    // taken separators out, which moves every offset.
    static const QRegularExpression start(QStringLiteral("(DL|ID)(D[A-Z]{2})"));
    const QRegularExpressionMatch m = start.match(head, entriesAt + 2 + 10 * entries);
    if (!m.hasMatch()) {
        *why = said("it holds no DL or ID subfile");
        return card;
    }
    card.subfile = m.captured(1);
    static const QRegularExpression kBreaks(QStringLiteral("[\\n\\r\\x1e\\x1d]+"));
    static const QRegularExpression kElement(QStringLiteral("^[A-Z]{3}"));
    for (const QString& piece : head.mid(m.capturedStart(2)).split(kBreaks)) {
        // A jurisdiction's own subfile (Z…) ends the card's.
        if (piece.startsWith(QLatin1Char('Z')) && piece.size() >= 2 && piece.at(1).isUpper() &&
            card.elements.size())
            break;
        // DBB01151980 is stored as DBB with 01151980. A code that comes twice keeps its last
        // value, and a piece without three leading capitals is passed over.
        if (piece.size() >= 3 && kElement.match(piece).hasMatch())
            card.elements.insert(piece.left(3), piece.mid(3).trimmed());
    }
    if (card.elements.isEmpty()) {
        *why = said("its subfile holds no data elements");
        return card;
    }
    const QString country = card.elements.value(QStringLiteral("DCG"));
    card.canadian = country == QLatin1String("CAN");
    *ok = true;
    return card;
}

QDate dateOf(const Card& card, const QString& element)
{
    const QString v = card.elements.value(element);
    if (v.size() != 8 || !digits(v))
        return QDate();
    // Both orders are tried on the same digits: 08152027 is 15 August 2027 in the US order, while
    // the Canadian one asks for month 20 and gives an invalid date.
    const QDate us(v.mid(4, 4).toInt(), v.left(2).toInt(), v.mid(2, 2).toInt());
    const QDate canada(v.left(4).toInt(), v.mid(4, 2).toInt(), v.mid(6, 2).toInt());
    // The country element says which; without it, the order that makes a date.
    if (card.elements.contains(QStringLiteral("DCG")))
        return card.canadian ? canada : us;
    return us.isValid() ? us : canada;
}

bool expired(const Card& card, const QDate& today)
{
    // A card is still valid on its last day, and one without a readable end date does not count as
    // expired.
    const QDate until = dateOf(card, QStringLiteral("DBA"));
    return until.isValid() && until < today;
}

int age(const Card& card, const QDate& today)
{
    const QDate born = dateOf(card, QStringLiteral("DBB"));
    if (!born.isValid())
        return -1;
    int years = today.year() - born.year();
    // One year too many until the birthday comes: born on 20 June 2000, the holder is 25 on 19
    // June 2026 and 26 the day after.
    if (today.month() < born.month() || (today.month() == born.month() && today.day() < born.day()))
        --years;
    return years;
}

QString filled(const QString& pattern, const Card& card, QStringList* named)
{
    static const QRegularExpression field(QStringLiteral("\\{([A-Z]{3})(:iso)?\\}"));
    QString out;
    int last = 0;
    // Values go straight to `out` and are not searched again, so braces in a value stay text. With
    // :iso, a value that makes no date goes in as the card has it.
    for (auto it = field.globalMatch(pattern); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += pattern.mid(last, m.capturedStart() - last);
        const QString element = m.captured(1);
        const QDate date = m.captured(2).isEmpty() ? QDate() : dateOf(card, element);
        out += date.isValid() ? date.toString(Qt::ISODate) : card.elements.value(element);
        if (named && !named->contains(element))
            *named << element;
        last = int(m.capturedEnd());
    }
    return out + pattern.mid(last);
}

} // namespace aamva
