// GS1 element strings: the Application Identifiers a code carries, each value checked as the GS1
// Barcode Syntax Dictionary describes it (length, character set, check digit, date), and the
// texts made of them: the human-readable form and the user's template.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace gs1
{

constexpr char16_t kGs = 0x1d; // FNC1 as a reader sends it inside a code

struct Field {
    QString ai;
    QString value;
};

struct Parsed {
    QList<Field> fields; // in the order of the code
    QStringList faults;  // each naming the AI and what is wrong
    bool ok() const { return faults.isEmpty() && !fields.isEmpty(); }
};

// The AIM symbology identifier at the start of a code ("]C1", "]d2"); empty where there is none.
QString symbologyOf(const QString& code);
// Whether an identifier says the code is GS1: GS1-128 ]C1, DataBar ]e0, DataMatrix ]d2, QR ]Q3,
// DotCode ]J1.
bool isGs1Symbology(const QString& id);
// The symbology an identifier names, in words ("Data Matrix"); empty for one not known.
QString symbologyName(const QString& id);

// The element string `data` (without identifier; a leading FNC1 already taken off) split into
// its fields. Reading goes on after a fault where the length of the field is known.
Parsed parse(const QString& data);
// The AI's title ("GTIN", "USE BY or EXPIRY"); empty for an AI not known.
QString title(const QString& ai);

// The mod-10 check digit GS1 keys end with, for the digits before it.
int checkDigit(const QString& digits);
// A date field (YYMMDD) as ISO 8601: "2027-03-31", or "2027-03" where the day is 00 (no day
// given). The century is GS1's: the one that puts the year nearest to `today`, within 49 years
// ahead and 50 back. Empty for a value that is no date.
QString isoDate(const QString& yymmdd, const QDate& today);
// "(01)09506000134352(17)201225(10)ABC123".
QString humanReadable(const Parsed& parsed);
// The template with each {AI} the field's value (empty where the code has none) and each
// {AI:iso} a date field in ISO 8601; anything else is kept as written.
QString filled(const QString& pattern, const Parsed& parsed, const QDate& today);

} // namespace gs1
