#include "port_problem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace port_problem
{
namespace
{

// Where serial lock files are kept, in the order the serial port class looks for them.
const char* const kLockDirs[] = {"/var/lock", "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
                                 "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};

// Empty when the process has ended or its entry cannot be read.
QString programOf(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

QString lockName(const QString& location)
{
    // Through a link (/dev/serial/by-id/…), the device it names: that is what others lock.
    const QString device =
        QFileInfo(location).isSymLink() ? QFileInfo(location).canonicalFilePath() : location;
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

// The process number a lock file names, in each of the forms programs write: a binary int of four
// bytes (the oldest), ten characters of ASCII and a newline ("      1234\n", UUCP's), or a
// number first with a name and more after it ("1234\nsleep\nhost\n", Qt's; "1234 minicom\n").
qint64 lockPid(const QByteArray& text)
{
    const bool ascii = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 0x20 && c < 0x7f) || c == '\n' || c == '\r' || c == '\t';
    });
    // Four bytes alone do not settle the form: "1234" is text, while the bytes D2 04 00 00 are a
    // binary 1234 on a little-endian machine.
    if (text.size() == 4 && !ascii) {
        qint32 pid = 0;
        std::memcpy(&pid, text.constData(), 4);
        return pid;
    }
    const QByteArray trimmed = text.trimmed();
    int digits = 0;
    // Stops at the first character that is no digit, so "1234 minicom" gives 1234. Text with no
    // leading number leaves nothing to convert and ends as 0.
    while (digits < trimmed.size() && trimmed[digits] >= '0' && trimmed[digits] <= '9')
        ++digits;
    bool ok = false;
    const qint64 pid = trimmed.left(digits).toLongLong(&ok);
    return ok ? pid : 0;
}

QString groupName(gid_t gid)
{
    if (const group* owner = ::getgrgid(gid))
        return QString::fromLocal8Bit(owner->gr_name);
    return QString::number(gid);
}

} // namespace

// Compares device numbers, not paths, so a program that opened the port through a symbolic link is
// found too. Processes whose descriptors this user may not list are left out.
QList<PortHolder> otherHolders(const QString& location)
{
    QList<PortHolder> holders;
    struct stat device;
    if (::stat(QFile::encodeName(location).constData(), &device) != 0 || !S_ISCHR(device.st_mode))
        return holders;
    const qint64 self = QCoreApplication::applicationPid();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid == self)
            continue;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        // QDir::System is needed for entries that lead to devices, which a plain file listing
        // passes over.
        for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
            struct stat open;
            if (::stat(QFile::encodeName(fds.filePath(fd)).constData(), &open) == 0 &&
                S_ISCHR(open.st_mode) && open.st_rdev == device.st_rdev) {
                holders << PortHolder{pid, programOf(pid)};
                // One match is enough: a process holding the port twice is listed once.
                break;
            }
        }
    }
    return holders;
}

namespace
{
// Signal 0 delivers nothing and only checks that the process exists; EPERM means it does, but
// belongs to someone else.
bool runs(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The port's lock files, with the process each names (0 where none can be read), but ours.
QList<QPair<QString, qint64>> lockFiles(const QString& location)
{
    QList<QPair<QString, qint64>> found;
    const QString name = lockName(location);
    for (const char* dir : kLockDirs) {
        QFile lock(QLatin1String(dir) + QLatin1Char('/') + name);
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        const qint64 pid = lockPid(lock.read(128));
        if (pid != QCoreApplication::applicationPid())
            found.append({lock.fileName(), pid});
    }
    return found;
}
} // namespace

PortHolder lockOwner(const QString& location)
{
    // The pid > 0 test must come before runs(): kill() takes 0 as the caller's own process group,
    // which would make an unreadable lock look alive.
    for (const auto& [path, pid] : lockFiles(location))
        if (pid > 0 && runs(pid))
            return PortHolder{pid, programOf(pid)};
    return PortHolder{};
}

void clearDeadLock(const QString& location)
{
    // A lock whose owner cannot be read stays, since nothing shows that its owner is gone.
    for (const auto& [path, pid] : lockFiles(location))
        if (pid > 0 && !runs(pid))
            QFile::remove(path);
}

OpenFailure diagnose(const QString& location, const QString& systemError)
{
    OpenFailure failure;
    if (location.isEmpty()) {
        failure.kind = OpenFailure::NoPort;
        return failure;
    }
    const QByteArray path = QFile::encodeName(location);
    struct stat device;
    if (::stat(path.constData(), &device) != 0) {
        // EACCES here means a directory on the way cannot be searched; the device itself may well
        // exist.
        failure.kind = errno == EACCES ? OpenFailure::NoPermission : OpenFailure::Missing;
        failure.detail = QString::fromLocal8Bit(strerror(errno));
        return failure;
    }
    if (::access(path.constData(), R_OK) != 0 && errno == EACCES) {
        failure.kind = OpenFailure::NoPermission;
        // The device's group is given because membership in it is the usual way to gain access to
        // a serial port.
        failure.group = groupName(device.st_gid);
        return failure;
    }
    // Looked up before the trial open, because a lock file is only a convention between programs:
    // the open below can succeed in spite of it.
    const PortHolder locker = lockOwner(location);
    if (locker.pid) {
        failure.kind = OpenFailure::InUse;
        failure.holder = locker;
        return failure;
    }
    // The system's own answer, asked again: the port's error text may be in any language.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Zero stands for an open that worked, which falls to the default case below.
    const int openError = fd < 0 ? errno : 0;
    if (fd >= 0)
        ::close(fd);
    switch (openError) {
    case EBUSY: // another program asked for the line to itself
        failure.kind = OpenFailure::InUse;
        // value(0) gives an empty holder when the search finds nobody, so the port is still
        // reported as in use.
        failure.holder = otherHolders(location).value(0);
        return failure;
    case ENXIO:
    case ENODEV:
    case EIO: // a node whose device is gone, such as a hung-up pseudo-terminal
        failure.kind = OpenFailure::Missing;
        return failure;
    case EACCES:
    case EPERM:
        failure.kind = OpenFailure::NoPermission;
        failure.group = groupName(device.st_gid);
        return failure;
    default:
        break;
    }
    // Reached only when no running process owns a lock and the trial open gave none of the errors
    // above, so the complaint is about the lock file itself.
    if (systemError.contains(QLatin1String("lock"), Qt::CaseInsensitive)) {
        failure.kind = OpenFailure::LockFailed;
        for (const char* dir : kLockDirs) {
            const QFileInfo info{QString::fromLatin1(dir)};
            if (info.isDir()) {
                // The first lock directory that exists, with links resolved: where /var/lock
                // points to /run/lock, the latter is named.
                failure.detail = info.canonicalFilePath();
                break;
            }
        }
        return failure;
    }
    // No cause was recognised: the kind keeps its initial value and the caller's text is passed on
    // as it came.
    failure.detail = systemError;
    return failure;
}

} // namespace port_problem
