/*
 * Tries ways to raise the calling thread from strongest to weakest and returns at the first that
 * works: real-time by system call, real-time over D-Bus, a negative nice level over D-Bus, then
 * the same by system call. Both real-time attempts first cap how long such a thread may run
 * without blocking, and are given up if the cap cannot be set. The cap belongs to the whole
 * process and stays after a failed attempt.
 */
#include "serial/reader_priority.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QThread>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// Low among real-time threads: sound servers and the like sit above it.
constexpr int kRealTimePriority = 5;
constexpr int kNice = -10;
// A real-time thread that runs this long without blocking is stopped by the kernel (SIGXCPU):
// the reader blocks between bytes, and a fault that made it spin must not stall the machine.
// RealtimeKit asks for such a bound, too.
constexpr rlim_t kRunLimitUs = 200000;
constexpr int kCallTimeoutMs = 1000;

const char* const kService = "org.freedesktop.RealtimeKit1";
const char* const kPath = "/org/freedesktop/RealtimeKit1";

bool boundRunTime(rlim_t limit)
{
    rlimit current{};
    if (getrlimit(RLIMIT_RTTIME, &current) != 0)
        return false;
    // An unprivileged process cannot raise its hard limit, so a lower one already in place becomes
    // the bound.
    if (current.rlim_max != RLIM_INFINITY && current.rlim_max < limit)
        limit = current.rlim_max;
    // Limits already tight enough stay: a soft 100000 under a hard 200000 is not loosened to
    // 200000.
    if (current.rlim_cur != RLIM_INFINITY && current.rlim_cur <= limit && current.rlim_max <= limit)
        return true;
    // Lowering the hard limit cannot be undone without privilege; a later call can only tighten
    // it.
    const rlimit bounded{limit, limit};
    return setrlimit(RLIMIT_RTTIME, &bounded) == 0;
}

bool realTimeDirectly()
{
    if (!boundRunTime(kRunLimitUs))
        return false;
    sched_param param{};
    param.sched_priority = kRealTimePriority;
    // Zero means the calling thread, and the reset flag puts threads it creates back to ordinary
    // scheduling.
    return sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0;
}

QDBusMessage kitCall(const char* method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                          QString::fromLatin1(kService), QString::fromLatin1(method));
}

QVariant kitProperty(QDBusConnection& bus, const char* name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QString::fromLatin1(kPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(kService) << QString::fromLatin1(name);
    const QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, kCallTimeoutMs);
    // An error or a timeout gives an invalid QVariant, which callers take as that route being
    // closed.
    return reply.isValid() ? reply.value().variant() : QVariant();
}

bool callKit(QDBusConnection& bus, QDBusMessage call)
{
    return bus.call(call, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}
} // namespace

ReaderPriority raiseCallingThread()
{
    ReaderPriority got;
    // The kernel's thread id, since both the D-Bus calls and setpriority name the thread by it.
    const quint64 thread = quint64(syscall(SYS_gettid));
    if (realTimeDirectly()) {
        got.level = ReaderPriority::RealTime;
        got.value = kRealTimePriority;
        return got;
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        const QVariant most = kitProperty(bus, "MaxRealtimePriority");
        const QVariant runMax = kitProperty(bus, "RTTimeUSecMax");
        if (most.isValid() && most.toInt() > 0 && runMax.isValid() &&
            boundRunTime(qMin<rlim_t>(kRunLimitUs, rlim_t(runMax.toLongLong())))) {
            // A service maximum of 20 gives 5, a maximum of 3 gives 3.
            const int priority = qMin(kRealTimePriority, most.toInt());
            QDBusMessage call = kitCall("MakeThreadRealtime");
            call << thread << quint32(priority);
            if (callKit(bus, call)) {
                got = {ReaderPriority::RealTime, true, priority};
                return got;
            }
        }
        const QVariant least = kitProperty(bus, "MinNiceLevel");
        if (least.isValid()) {
            // Lower is stronger here, so the larger value wins: a floor of -15 gives -10, a floor
            // of -5 gives -5.
            const int nice = qMax(kNice, least.toInt());
            QDBusMessage call = kitCall("MakeThreadHighPriority");
            call << thread << qint32(nice);
            // A floor of zero or more would raise nothing, so the call is not made.
            if (nice < 0 && callKit(bus, call)) {
                got = {ReaderPriority::Raised, true, nice};
                return got;
            }
        }
    }
    // On Linux this changes the one thread with that id, not the whole process.
    if (setpriority(PRIO_PROCESS, id_t(thread), kNice) == 0)
        got = {ReaderPriority::Raised, false, kNice};
    return got;
}

QString describe(const ReaderPriority& priority)
{
    const QString how = priority.throughRealtimeKit ? QStringLiteral(", through RealtimeKit") : QString();
    switch (priority.level) {
    case ReaderPriority::RealTime:
        return QStringLiteral("real-time (priority %1%2)").arg(priority.value).arg(how);
    case ReaderPriority::Raised:
        return QStringLiteral("raised (nice %1%2)").arg(priority.value).arg(how);
    case ReaderPriority::Ordinary:
        break;
    }
    return QStringLiteral("ordinary (neither real-time nor a raised priority is allowed here)");
}

ReaderPriority tryReaderPriority()
{
    ReaderPriority got;
    std::unique_ptr<QThread> thread(QThread::create([&got] { got = raiseCallingThread(); }));
    thread->start();
    // The lambda writes to a local by reference, so the thread must have ended before it is read
    // or goes out of scope.
    thread->wait();
    return got;
}
