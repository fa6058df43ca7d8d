/*
 * Finds a hidraw scanner by its USB identity or path, opens it, and joins its reports into whole
 * codes for the framer. open() gives the descriptor a HidPosLine reads; fill() empties that
 * descriptor, has parse() check and split each report, and queues a code in m_codes once a report
 * says nothing follows. drain() then passes the queue on and marks where each code ends. An
 * unfinished code stays in m_partial from one fill() to the next.
 */
#include "serial/hidpos_line.h"

#include "serial/silence_framer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace hidpos
{
namespace
{
QString said(const char* text)
{
    // Looked up in the "Dialog" context, so a translation has to be filed there to be found.
    return QCoreApplication::translate("Dialog", text);
}

// "0c2e:0b61" of a hidraw device, from its uevent (HID_ID=0003:00000C2E:00000B61).
QString identityOf(const QString& hidraw)
{
    QFile uevent(QStringLiteral("/sys/class/hidraw/%1/device/uevent").arg(hidraw));
    if (!uevent.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray& line : uevent.readAll().split('\n'))
        if (line.startsWith("HID_ID=")) {
            const QList<QByteArray> id = line.mid(7).split(':');
            if (id.size() == 3)
                return QString::fromLatin1(id[1].right(4) + ':' + id[2].right(4)).toLower();
        }
    return QString();
}

// Whether its report descriptor names the Bar Code Scanner page (0x8C) as a usage page.
bool scans(const QString& hidraw)
{
    QFile descriptor(QStringLiteral("/sys/class/hidraw/%1/device/report_descriptor").arg(hidraw));
    if (!descriptor.open(QIODevice::ReadOnly))
        return false;
    const QByteArray d = descriptor.readAll();
    // A plain byte search, not a walk through the items: 05 is the usage page item with one byte
    // of value, 06 the one with two, low byte first. The lengths are given because the second
    // pattern ends in a NUL.
    return d.contains(QByteArray("\x05\x8c", 2)) || d.contains(QByteArray("\x06\x8c\x00", 3));
}
} // namespace

bool isHidPosPort(const QString& port)
{
    return port.startsWith(QLatin1String("hidpos:"));
}

int open(const QString& port, QString* why)
{
    QString path = port.mid(7);
    if (!path.startsWith(QLatin1Char('/'))) {
        const QString identity = path.toLower();
        path.clear();
        const QDir dir(QStringLiteral("/sys/class/hidraw"));
        for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System))
            if (identityOf(name) == identity && scans(name))
                path = QStringLiteral("/dev/") + name;
        if (path.isEmpty()) {
            *why = said("no HID POS scanner %1 is plugged in").arg(identity);
            return -1;
        }
    }
    // Non-blocking, since fill() reads until nothing is left and would otherwise hang on its last
    // read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        *why = errno == EACCES ? said("Fyro may not read %1: a udev rule such as SUBSYSTEM==\"hidraw\", "
                                      "ATTRS{idVendor}==\"VID\", ATTRS{idProduct}==\"PID\", TAG+=\"uaccess\" "
                                      "gives the user at the seat this scanner alone (see the manual)")
                                     .arg(path)
                               : QString::fromLocal8Bit(std::strerror(errno));
    return fd;
}

Report parse(const QByteArray& report)
{
    Report r;
    if (report.size() < 6 || report.at(0) != 2)
        return r;
    const int length = uchar(report.at(1));
    // Data starts at byte 5, after the ID, the length and three identifier bytes: a length of 13
    // needs a report of at least 18 bytes.
    if (length > 56 || 5 + length > report.size())
        return r;
    r.ok = true;
    r.symbology = report.mid(2, 3);
    r.data = report.mid(5, length);
    // Only a full report has the flag byte, at index 63; a shorter one ends its code.
    r.more = report.size() >= kReportSize && (uchar(report.at(kReportSize - 1)) & 1);
    return r;
}
} // namespace hidpos

bool HidPosLine::fill()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            m_gone = true;
            break;
        }
        if (n < 0)
            break;
        // A device gives one report a read; a stand-in's stream is cut into reports.
        m_bytes.append(buf, int(n));
        // A read of 100 bytes gives one report of 64 and, as 100 is no multiple of 64, a short one
        // of 36. Either way m_bytes is empty afterwards.
        while (m_bytes.size() >= hidpos::kReportSize || (n % hidpos::kReportSize && !m_bytes.isEmpty())) {
            const int size =
                m_bytes.size() >= hidpos::kReportSize ? hidpos::kReportSize : int(m_bytes.size());
            const hidpos::Report r = hidpos::parse(m_bytes.left(size));
            m_bytes.remove(0, size);
            // A report that does not parse is passed over and leaves m_partial as it was.
            if (!r.ok)
                continue;
            if (m_partial.isEmpty())
                m_partial = r.symbology; // the code's identifier, first
            m_partial += r.data;
            if (!r.more)
                m_codes << std::exchange(m_partial, QByteArray());
        }
    }
    return !m_codes.isEmpty();
}

LineSource::Drained HidPosLine::drain(SilenceFramer& framer, char* chunk, int size)
{
    Q_UNUSED(chunk);
    Q_UNUSED(size);
    for (const QByteArray& code : std::exchange(m_codes, {})) {
        framer.bytes(code.constData(), int(code.size()));
        framer.codeEnds();
    }
    // Codes completed before the device went are handed over first; only then is the line called
    // broken.
    return m_gone ? Broken : Read;
}
