/*
 * Turns the user's written rules into an ordered RuleSet, then runs codes through it. parse hands
 * each numbered entry to read, which splits it at the delimiter and compiles its pattern; a
 * failure comes back as a reason text, and an empty reason means success. apply passes the text
 * from rule to rule and stops at the first that leaves the code out. RepeatGate is separate state:
 * apply does not consult it, and its owner must report deliveries to it.
 */
#include "delivery/code_rules.h"

#include <QCoreApplication>

#include <algorithm>

namespace code_rules
{
namespace
{

QString said(const char* text)
{
    return QCoreApplication::translate("Dialog", text);
}

// Splits "PATTERN/REPLACEMENT/FLAGS" (after the word and its delimiter) at unescaped delimiters;
// an escaped delimiter stands for itself, every other escape is kept for the pattern.
QStringList pieces(const QString& text, QChar delimiter)
{
    // There is one piece more than there are unescaped delimiters, which lets read check the form
    // by counting: with / as the delimiter, ^A/ gives ^A and an empty piece.
    QStringList out{QString()};
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            if (text.at(i + 1) != delimiter)
                out.last() += c;
            out.last() += text.at(++i);
        } else if (c == delimiter) {
            out << QString();
        } else {
            out.last() += c;
        }
    }
    return out;
}

// A pattern, or why it cannot be one.
QString compiled(const QString& text, bool caseless, QRegularExpression* pattern)
{
    *pattern = QRegularExpression(text, caseless ? QRegularExpression::CaseInsensitiveOption
                                                 : QRegularExpression::NoPatternOption);
    if (pattern->isValid())
        return QString();
    return said("the pattern %1 is not a regular expression (%2)").arg(text, pattern->errorString());
}

// One rule from its text, or why it cannot be read.
QString read(const QString& written, Rule* rule)
{
    rule->written = written;
    if (written == QLatin1String("upper") || written == QLatin1String("lower")) {
        rule->kind = written == QLatin1String("upper") ? Rule::Upper : Rule::Lower;
        return QString();
    }
    for (const char* word : {"only", "skip"}) {
        const QString w = QLatin1String(word);
        // Any character but a letter or digit can be the delimiter, so only:^A:i reads as the
        // pattern ^A without regard to case.
        if (written.startsWith(w) && written.size() > w.size() && !written.at(w.size()).isLetterOrNumber()) {
            const QStringList p = pieces(written.mid(w.size() + 1), written.at(w.size()));
            if (p.size() != 2 || !(p[1].isEmpty() || p[1] == QLatin1String("i")))
                return said("%1 needs the form %2/PATTERN/").arg(written, w);
            rule->kind = w == QLatin1String("only") ? Rule::Only : Rule::Skip;
            return compiled(p[0], !p[1].isEmpty(), &rule->pattern);
        }
    }
    if (written.size() > 1 && written.at(0) == QLatin1Char('s') && !written.at(1).isLetterOrNumber() &&
        !written.at(1).isSpace() && written.at(1) != QLatin1Char('\\')) {
        const QStringList p = pieces(written.mid(2), written.at(1));
        // value gives an empty string when the third piece is absent; known is then true and the
        // count of pieces turns the rule down.
        const QString flags = p.value(2);
        const bool known = std::all_of(flags.begin(), flags.end(), [](QChar f) {
            return f == QLatin1Char('g') || f == QLatin1Char('i');
        });
        if (p.size() != 3 || !known)
            return said("%1 needs the form s/PATTERN/REPLACEMENT/ or s/PATTERN/REPLACEMENT/g").arg(written);
        rule->kind = Rule::Replace;
        rule->replacement = p[1];
        rule->global = flags.contains(QLatin1Char('g'));
        return compiled(p[0], flags.contains(QLatin1Char('i')), &rule->pattern);
    }
    return said("%1 is no rule (s/…/…/, only/…/, skip/…/, upper or lower)").arg(written);
}

} // namespace

RuleSet parse(const Entries& group, QStringList* problems)
{
    const auto problem = [problems](const QString& key, const QString& why) {
        if (problems)
            problems->append(
                said("[rules] %1 in fyro.ini cannot be used: %2. It is left out; the other rules apply.")
                    .arg(key, why));
    };
    RuleSet set;
    QList<std::pair<qulonglong, Rule>> numbered;
    for (const auto& [key, value] : group) {
        if (key == QLatin1String("repeat")) {
            bool ok = false;
            const int ms = value.toInt(&ok);
            if (ok && ms >= 0)
                set.repeatMs = ms;
            else
                problem(key, said("%1 is no number of milliseconds").arg(value));
            continue;
        }
        bool ok = false;
        const qulonglong n = key.toULongLong(&ok);
        if (!ok || n == 0) {
            problem(key, said("rules are numbered 1, 2, 3, …"));
            continue;
        }
        Rule rule;
        rule.key = key;
        const QString why = read(value, &rule);
        if (!why.isEmpty()) {
            problem(key, why);
            continue;
        }
        numbered.append({n, rule});
    }
    // Sorted by number, not as text, so key 10 runs after key 2. Keys with equal numbers, such as
    // 1 and 01, keep the order of the group.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : numbered)
        set.rules << entry.second;
    return set;
}

QString expanded(const QString& replacement, const QRegularExpressionMatch& match)
{
    QString out;
    for (int i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        if (c != QLatin1Char('\\') || i + 1 == replacement.size()) {
            out += c;
            continue;
        }
        const QChar next = replacement.at(++i);
        // One digit only: \12 is group 1 followed by the character 2. A backslash at the very end
        // has nothing to escape and is copied above.
        if (next.isDigit() && next.digitValue() >= 0)
            out += match.captured(next.digitValue()); // a group the pattern lacks is empty
        else
            out += next; // \\ and an escaped anything else: the character itself
    }
    return out;
}

Outcome apply(const RuleSet& set, const QString& code)
{
    Outcome outcome{code, QString()};
    QString& text = outcome.text;
    for (const Rule& rule : set.rules) {
        switch (rule.kind) {
        case Rule::Upper:
            text = text.toUpper();
            break;
        case Rule::Lower:
            text = text.toLower();
            break;
        case Rule::Only:
        case Rule::Skip:
            // Only leaves the code out when nothing matches, Skip when something does. The pattern
            // may match anywhere in the text unless it is anchored.
            if (rule.pattern.match(text).hasMatch() != (rule.kind == Rule::Only)) {
                outcome.leftOut = rule.written;
                return outcome;
            }
            break;
        case Rule::Replace: {
            QString result;
            int from = 0;
            QRegularExpressionMatchIterator it = rule.pattern.globalMatch(text);
            // The length is checked before each match so that a growing result stops early; the
            // check after the loop then turns the code down.
            while (it.hasNext() && result.size() <= kMaxText) {
                const QRegularExpressionMatch m = it.next();
                result += text.mid(from, m.capturedStart() - from) + expanded(rule.replacement, m);
                from = m.capturedEnd();
                if (!rule.global)
                    break;
            }
            if (result.size() + (text.size() - from) > kMaxText) {
                // Three rules that each double a code would otherwise fill the memory.
                outcome.leftOut =
                    said("%1 (it made the code longer than %2 characters)").arg(rule.written).arg(kMaxText);
                return outcome;
            }
            // The part after the last replaced match is carried over. For a-b-c and s/-//, result
            // is a and from is 2, giving ab-c; with g it is abc.
            text = result + text.mid(from);
            break;
        }
        }
        if (text.isEmpty()) {
            outcome.leftOut = rule.written;
            return outcome;
        }
    }
    return outcome;
}

bool RepeatGate::isRepeat(const QString& code, qint64 arrivedMs) const
{
    // The limit itself is outside the window: with 500 ms and a delivery at 1000, the same code at
    // 1499 is a repeat and at 1500 is not. Asking changes nothing, so a repeat that is held back
    // does not lengthen the window.
    return m_windowMs > 0 && m_any && code == m_last && arrivedMs - m_lastAt < m_windowMs;
}

void RepeatGate::delivered(const QString& code, qint64 arrivedMs)
{
    m_last = code;
    m_lastAt = arrivedMs;
    m_any = true;
}

} // namespace code_rules
