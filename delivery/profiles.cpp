/*
 * Turns one settings group into a Profile and picks the profile for a focused window. parse()
 * takes the entries in their order and gives up at the first it cannot use, so a profile it
 * returns has a valid window pattern, which choose() then searches with. End keys go between text
 * and index by way of the end_keys table and lookup. Nothing here keeps state between calls.
 */
#include "delivery/profiles.h"

#include "delivery/end_keys.h"

#include <QCoreApplication>

namespace profiles
{
// The form is compared trimmed on both sides, the name without regard to case, so "up " finds the
// key named Up. The first match in the table wins.
int endKeyIndex(const QString& text)
{
    const QString t = text.trimmed(); // "→ " in the list has a space after it
    for (const end_keys::EndKey& key : end_keys::kTable)
        if (t == QString::fromUtf8(key.form).trimmed() ||
            t.compare(QLatin1String(key.name), Qt::CaseInsensitive) == 0)
            return key.index;
    return -1;
}

QString endKeyText(int index)
{
    const end_keys::EndKey* key = end_keys::byIndex(index);
    return key && key->virtualKey ? QLatin1String(key->name) : QString();
}

QStringList endKeyItems()
{
    // A position in this list equals an end-key index only while the table itself stands in index
    // order.
    QStringList items;
    for (const end_keys::EndKey& key : end_keys::kTable)
        items << QString::fromUtf8(key.form);
    return items;
}

std::optional<Profile> parse(int number, const Entries& group, QStringList* problems)
{
    const QString name = QStringLiteral("[profile%1]").arg(number);
    // Gives nullopt for parse() to hand straight on, so a group reports one problem at most;
    // `problems` may be null. The three parts go in by a single arg() call, so a "%1" inside the
    // user's own text is not filled in.
    const auto problem = [&](const QString& key, const QString& why) {
        if (problems)
            problems->append(QCoreApplication::translate(
                                 "Dialog", "%1 %2 in fyro.ini cannot be used: %3. The profile is left out.")
                                 .arg(name, key, why));
        return std::nullopt;
    };
    Profile profile;
    profile.number = number;
    bool hasWindow = false;
    // A key given twice is not refused: the later value replaces the earlier.
    for (const auto& [key, value] : group) {
        if (key == QLatin1String("window")) {
            // An empty pattern is valid and is found in any non-empty name, so it satisfies the
            // need for a window key.
            profile.window = QRegularExpression(value, QRegularExpression::CaseInsensitiveOption);
            if (!profile.window.isValid())
                return problem(key,
                               QCoreApplication::translate("Dialog", "%1 is not a regular expression (%2)")
                                   .arg(value, profile.window.errorString()));
            hasWindow = true;
        } else if (key == QLatin1String("prefix")) {
            profile.prefix = value;
        } else if (key == QLatin1String("suffix")) {
            profile.suffix = value;
        } else if (key == QLatin1String("endkey1") || key == QLatin1String("endkey2")) {
            const int index = endKeyIndex(value);
            if (index < 0)
                return problem(key,
                               QCoreApplication::translate("Dialog", "%1 is no end key (-NULL-, Enter, Tab, "
                                                                     "Up, Down, Left or Right)")
                                   .arg(value));
            (key.endsWith(QLatin1Char('1')) ? profile.end1 : profile.end2) = index;
        } else if (key == QLatin1String("method")) {
            if (value.compare(QLatin1String("paste"), Qt::CaseInsensitive) == 0)
                profile.method = DeliveryMethod::Paste;
            else if (value.compare(QLatin1String("type"), Qt::CaseInsensitive) == 0)
                profile.method = DeliveryMethod::Type;
            else
                return problem(
                    key, QCoreApplication::translate("Dialog", "%1 is neither paste nor type").arg(value));
        } else if (key == QLatin1String("deliver")) {
            profile.destination = destinationOf(value);
            if (!profile.destination)
                return problem(
                    key,
                    QCoreApplication::translate("Dialog", "%1 is none of both, keys and forward").arg(value));
        } else if (key == QLatin1String("format")) {
            profile.format = code_format::kindOf(value.trimmed());
            if (!profile.format)
                return problem(
                    key, QCoreApplication::translate("Dialog", "%1 is none of gs1, aamva, weight and none")
                             .arg(value));
        } else {
            return problem(key, QCoreApplication::translate("Dialog", "the key is not known"));
        }
    }
    if (!hasWindow)
        return problem(QStringLiteral("window"), QCoreApplication::translate("Dialog", "it is missing"));
    return profile;
}

// The pattern need only occur somewhere in a name: "term" fits "XTerm". The result points into
// `list`, so it holds only while that list lives unchanged.
const Profile* choose(const QList<Profile>& list, const QStringList& windowClass)
{
    for (const Profile& profile : list)
        for (const QString& name : windowClass)
            if (!name.isEmpty() && profile.window.match(name).hasMatch())
                return &profile;
    return nullptr;
}

} // namespace profiles
