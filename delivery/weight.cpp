#include "delivery/weight.h"

#include <QCoreApplication>

#include <cmath>

namespace weight
{
namespace
{
// Grams in one of each unit.
double grams(const QString& unit)
{
    if (unit == QLatin1String("g"))
        return 1;
    if (unit == QLatin1String("kg"))
        return 1000;
    if (unit == QLatin1String("lb"))
        return 453.59237;
    if (unit == QLatin1String("oz"))
        return 28.349523125;
    return 0;
}

int decimalsOf(const QString& number)
{
    const int dot = int(number.indexOf(QLatin1Char('.')));
    return dot < 0 ? 0 : int(number.size()) - dot - 1;
}

QString unitOf(const QString& text)
{
    const QString u = text.trimmed().toLower();
    return u == QLatin1String("lbs") ? QStringLiteral("lb") : u;
}

QString numberOf(QString text)
{
    text.remove(QLatin1Char(' '));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}
} // namespace

Reading parse(const QString& text, const QRegularExpression& own)
{
    Reading r;
    const QString t = text.trimmed();
    if (own.isValid() && !own.pattern().isEmpty()) {
        const QRegularExpressionMatch m = own.match(t);
        if (m.hasMatch()) {
            r.number = numberOf(m.captured(1));
            r.unit = unitOf(m.captured(2));
            bool ok = false;
            r.number.toDouble(&ok);
            r.ok = ok;
            return r;
        }
    }
    // A&D: header (ST stable, US unstable, OL overload), a kind (GS gross, NT net, TR tare), the value.
    static const QRegularExpression ad(QStringLiteral("^(ST|US|OL|QT|WT),\\s*(?:(?:GS|NT|TR|G|N|T)\\s*,)?\\s*"
                                                      "([+-]?\\s*[0-9]*[.,]?[0-9]+)\\s*([A-Za-z]*)$"));
    // MT-SICS: S S (stable) or S D (dynamic), then the value and its unit.
    static const QRegularExpression sics(
        QStringLiteral("^S\\s+([SD])\\s+([+-]?\\s*[0-9]*\\.?[0-9]+)\\s*([A-Za-z]*)$"));
    // A number with a unit, the scale saying nothing of its stability.
    static const QRegularExpression plain(
        QStringLiteral("^([+-]?\\s*[0-9]*[.,]?[0-9]+)\\s*(kg|g|lb|lbs|oz)?$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = ad.match(t); m.hasMatch()) {
        r.stable = m.captured(1) == QLatin1String("ST") || m.captured(1) == QLatin1String("QT") ||
                   m.captured(1) == QLatin1String("WT");
        r.overload = m.captured(1) == QLatin1String("OL");
        r.number = numberOf(m.captured(2));
        r.unit = unitOf(m.captured(3));
    } else if (const QRegularExpressionMatch s = sics.match(t); s.hasMatch()) {
        r.stable = s.captured(1) == QLatin1String("S");
        r.number = numberOf(s.captured(2));
        r.unit = unitOf(s.captured(3));
    } else if (const QRegularExpressionMatch p = plain.match(t); p.hasMatch()) {
        r.number = numberOf(p.captured(1));
        r.unit = unitOf(p.captured(2));
    } else {
        return r;
    }
    r.ok = !r.overload;
    return r;
}

QString written(const Reading& reading, const QString& unit, QChar decimal, double* value)
{
    const double v = reading.number.toDouble();
    const double from = grams(reading.unit), to = grams(unit);
    QString out;
    double result = v;
    if (unit.isEmpty() || !from || !to || unit == reading.unit) {
        // As the scale wrote it, without its padding: "+0001.230" is "1.230".
        out = QString::number(std::fabs(v), 'f', decimalsOf(reading.number));
        if (v < 0)
            out.prepend(QLatin1Char('-'));
    } else {
        result = v * from / to;
        // As fine as the scale's own reading: 1.234 kg is 1234 g, 1234 g is 1.234 kg.
        const int places = qMax(0, decimalsOf(reading.number) + int(std::ceil(std::log10(to / from) - 1e-9)));
        out = QString::number(result, 'f', qMin(places, 6));
    }
    if (value)
        *value = result;
    if (decimal != QLatin1Char('.'))
        out.replace(QLatin1Char('.'), decimal);
    return out;
}

bool Gate::pass(double value, bool stable, double step, QString* why)
{
    const double band = qMax(step, 1e-9);
    if (m_weighing && std::fabs(value) <= band) {
        m_weighing = false; // back to zero: the next weight is a new weighing
        *why = QCoreApplication::translate("Dialog", "back to zero");
        return false;
    }
    if (!stable) {
        *why = QCoreApplication::translate("Dialog", "not stable");
        return false;
    }
    if (std::fabs(value) <= band) {
        *why = QCoreApplication::translate("Dialog", "zero");
        return false;
    }
    if (m_weighing && std::fabs(value - m_delivered) <= band) {
        *why = QCoreApplication::translate("Dialog", "the same weighing");
        return false;
    }
    m_weighing = true;
    m_delivered = value;
    return true;
}

} // namespace weight
