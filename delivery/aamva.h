// Driver's licences and identity cards of the AAMVA DL/ID Card Design Standard: the PDF417 data
// of the card (its header, the DL or ID subfile and its data elements by their three-letter
// codes), its dates in the US (MMDDCCYY) or Canadian (CCYYMMDD) order, and the text a template
// makes of it. A card is personal data: only what a template names is ever handed on.
#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace aamva
{

struct Card {
    QString issuer;                  // the issuer identification number of the header
    int version = 0;                 // the standard's version the card follows
    QString subfile;                 // "DL" or "ID"
    QMap<QString, QString> elements; // by element code ("DAQ", "DCS", …)
    bool canadian = false;           // dates in the order CCYYMMDD
};

// Whether `code` begins as a card does: "@", its separators, "ANSI " or "AAMVA" (the separators
// a reader sends as it likes: LF, RS, CR, or keys in their place, or none).
bool looksLikeCard(const QString& code);
// The card, or nullopt-like: `ok` false with the reason in `why`.
Card parse(const QString& code, bool* ok, QString* why);
// A date element as a date: QDate() where it is none.
QDate dateOf(const Card& card, const QString& element);
// Whether the card has expired by `today` (DBA before it).
bool expired(const Card& card, const QDate& today);
// The holder's age in whole years on `today`; -1 where the card has no date of birth.
int age(const Card& card, const QDate& today);
// The template with each {XXX} the element's value (empty where the card has none) and each
// {XXX:iso} a date element in ISO 8601; `named` gets the elements the template used.
QString filled(const QString& pattern, const Card& card, QStringList* named = nullptr);

} // namespace aamva
