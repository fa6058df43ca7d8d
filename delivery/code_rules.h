// The user's rules for codes ([rules] in fyro.ini): replace parts of a code, pass only codes of a
// form, leave some out, change case, and leave out a code the reader repeats. They run on the
// cleaned code, before the prefix and suffix are put around it.
#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <utility>

namespace code_rules
{

struct Rule {
    enum Kind { Replace, Only, Skip, Upper, Lower };
    Kind kind = Upper;
    QString key;     // its key in the group, for messages
    QString written; // as the user wrote it, for messages and the log
    QRegularExpression pattern;
    QString replacement;
    bool global = false; // every match, not only the first
};

struct RuleSet {
    QList<Rule> rules; // in the order of their keys' numbers
    int repeatMs = 0;  // the same code again within this time is left out; 0 for never
    bool empty() const { return rules.isEmpty() && repeatMs <= 0; }
};

using Entries = QList<std::pair<QString, QString>>; // key, value, as the file holds them

// Reads the [rules] group. A rule that cannot be read is said in `problems`, naming the group and
// its key, and left out; the others apply.
RuleSet parse(const Entries& group, QStringList* problems);

struct Outcome {
    QString text;    // the code after the rules
    QString leftOut; // the rule that left the code out, as written; empty when it goes on
};

// The longest text a rule may make of a code: as much as the delivery queue holds at a time.
constexpr int kMaxText = 64 * 1024;

// The rules in order. A code that a rule leaves out, that ends empty, or that a rule makes longer
// than kMaxText goes no further.
Outcome apply(const RuleSet& set, const QString& code);

// `replacement` for one match: \1 to \9 are its groups, \0 the whole match, \\ a backslash.
QString expanded(const QString& replacement, const QRegularExpressionMatch& match);

// The same code again too soon after the last one that was delivered. The times are the codes'
// arrival, in milliseconds of any steady clock.
class RepeatGate
{
public:
    explicit RepeatGate(int windowMs = 0) : m_windowMs(windowMs) {}
    void setWindow(int windowMs) { m_windowMs = windowMs; }
    bool isRepeat(const QString& code, qint64 arrivedMs) const;
    void delivered(const QString& code, qint64 arrivedMs);

private:
    int m_windowMs;
    QString m_last;
    qint64 m_lastAt = 0;
    bool m_any = false;
};

} // namespace code_rules
