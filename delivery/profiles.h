// Per-application profiles ([profile1], [profile2], … in fyro.ini): the prefix, suffix, end keys
// and way in for codes that go into windows of one kind, chosen by the window's class (X11) or
// application id (Wayland) when each code's turn comes.
#pragma once

#include "delivery/code_text.h"
#include "delivery/delivery_choice.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Its prefix, suffix and end keys are the FormOverrides; it sets no encoding.
struct Profile : FormOverrides {
    int number = 0;
    QRegularExpression window; // case-insensitive, searched in the class or id
    std::optional<DeliveryMethod> method;
    std::optional<code_format::Kind> format = std::nullopt; // format=, over the reader's and [format]'s
    std::optional<Destination> destination = std::nullopt;  // deliver=, over the reader's
};

namespace profiles
{

using Entries = QList<std::pair<QString, QString>>;

// One profile from its group; nullopt, with the reason in `problems` naming the group and key,
// when a value cannot be read: such a profile is left out whole.
std::optional<Profile> parse(int number, const Entries& group, QStringList* problems);

// The first profile, in number order, whose pattern matches one of the window's names.
const Profile* choose(const QList<Profile>& list, const QStringList& windowClass);

// An end key as the form's lists and fyro.ini write it ("Enter", "Tab", "↑", …, "-NULL-"), or
// its English name (None, Up, Down, Left, Right); -1 when it is none of them.
int endKeyIndex(const QString& text);
// The English name of an end-key index ("Enter"); empty for none and outside the list.
QString endKeyText(int index);
// The items of the form's end-key lists, in index order.
QStringList endKeyItems();

} // namespace profiles
