// Why a serial port could not be opened, and who else has it open: what the system shows of it,
// so the user can be told what to do rather than only that it failed.
#pragma once

#include <QList>
#include <QString>

struct PortHolder {
    qint64 pid = 0;
    QString program;
};

struct OpenFailure {
    enum Kind {
        NoPort,       // nothing chosen: no port is present
        Missing,      // the device is not there
        NoPermission, // the user may not read it; `group` owns it
        InUse,        // another program has it; `holder` when it can be seen
        LockFailed,   // no lock file can be made; `detail` names the directory
        Other,        // `detail` is the system's own text
    };
    Kind kind = Other;
    QString group;
    PortHolder holder;
    QString detail;
};

namespace port_problem
{

// Other processes that have the device at `location` open, as far as /proc lets us see (other
// users' processes are hidden from an ordinary user).
QList<PortHolder> otherHolders(const QString& location);

// Looks at the device, its lock file and its holders after an open failed; `systemError` is the
// port's own error text, used when nothing better is found.
OpenFailure diagnose(const QString& location, const QString& systemError);

// The process named by the lock file of the port with this device path, if it is alive and not us.
PortHolder lockOwner(const QString& location);

// Removes the port's lock files that name a process no longer running, in any form they were
// written in; the serial port class would keep one it cannot read as a lock still held.
void clearDeadLock(const QString& location);

} // namespace port_problem
