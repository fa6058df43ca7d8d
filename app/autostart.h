// fyro --autostart on|off: the user's XDG autostart entry that starts `fyro --tray` in the
// directory of the current fyro.ini as the session starts.
#pragma once

#include <QString>

namespace autostart
{

struct Result {
    int exitCode = 0;
    QString out;
    QString err;
};

// The entry's path: $XDG_CONFIG_HOME/autostart (else ~/.config/autostart)/fyro.desktop.
QString entryPath();
// The text of the entry for the program at `exe`, started in `dir`.
QString entryText(const QString& exe, const QString& dir);
Result set(bool on, const QString& exe, const QString& dir);

} // namespace autostart
