// What the user is told of the codes, once per run for each kind of news, read off the records
// the queue finishes: a code the application did not take, one the layout could not type, what
// the cleaning and the rules left out. The dialog turns each signal into its text.
#pragma once

#include "delivery/scan.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <utility>

class DeliveryQueue;

class ScanNotes : public QObject
{
    Q_OBJECT
public:
    explicit ScanNotes(DeliveryQueue* queue, QObject* parent = nullptr);

    // The user knows already that keys cannot be sent here: keysUnavailable() does not come.
    void setToldNoKeys() { m_toldNoKeys = true; }
    // The record of codes could not be written.
    void logFailed(const QString& why);

signals:
    // Keys cannot be sent here; the codes go to the clipboard only.
    void keysUnavailable();
    // They can be again, after the user was told they could not; told again should they go.
    void keysAgain();
    // The focused application did not fetch a paste in time.
    void gaveUp();
    // Something in a code was changed on its way in: the code_content::Change bits not said yet.
    void contentChanged(unsigned changes);
    // A character could not be typed on this keyboard and was left out.
    void charactersLeftOut();
    // A code held characters (`missing`) that the desktop's layout has no key for: it was put on
    // the clipboard whole instead of typed.
    void codeNotTyped(const QString& missing);
    // The same where the desktop does not say which of its layouts is in use: `missing` are not on
    // the same key in all of them, so typing them would be a guess.
    void codeNotTypedLayoutUnknown(const QString& missing);
    // Keys stopped in the middle of typing `text`: it may be in the application in part, and it
    // was put on the clipboard whole. Told for each such code.
    void codeCut(const QString& text);
    // The user's rules left codes out: how many so far, and by which rule ("skip/^T/: 2"); said a
    // moment after the first, so a run of them is one message.
    void rulesLeftOut(int count, const QStringList& byRule);
    // The record of codes could not be written.
    void recordFailed(const QString& why);

private:
    void finished(const Scan& scan);
    void countLeftOut(const QString& rule);

    bool m_toldNoKeys = false;
    bool m_toldGaveUp = false;
    bool m_toldCannotType = false;
    bool m_toldUntypeable = false;
    bool m_toldLayoutUnknown = false;
    bool m_toldLog = false;
    unsigned m_toldChanges = 0;
    QList<std::pair<QString, int>> m_leftOutBy;
    bool m_leftOutTimerStarted = false;
};
