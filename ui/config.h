// Everything fyro.ini says, read once at start into one value: the dialog, its readers, --try and
// --diagnose all take what they need from it, so they never read the file apart or differently.
#pragma once

#include "ui/settings.h"

#include <QString>
#include <QStringList>

namespace settings
{

struct Config {
    // The name is taken by something that is not a regular file: nothing was read from it, and
    // nothing is saved there.
    QString fileProblem;
    // Values that cannot be used, each said with what is used instead, by where they stand:
    // [line] and the readers, [data], and the rules, profiles and [log] (those left out whole).
    QStringList lineProblems;
    QStringList dataProblems;
    QStringList extrasProblems;

    int language = 0;
    int waitTimes = 0; // as stored; below 1 means the default
    FormTexts form;    // the seven texts the form shows, the saved port among them
    bool reconnect = true;
    LineOptions line;
    QList<MoreReaders::Config> readers;
    DeliveryOptions delivery; // [delivery], with [data] in its `data`
    Extras extras;
    QString codePage; // [delivery] codepage, trimmed
    // The administrator's file under the user's, and what it locks; the user's values of locked
    // keys that were not taken, said once.
    QString systemFile;
    QStringList locks;
    QStringList lockProblems;
};

Config load(const QString& fileName);

} // namespace settings
