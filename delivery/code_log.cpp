/*
 * Appends scanned codes to a CSV file kept at mode 0600. open must succeed first, as append
 * refuses to work without a descriptor. write leaves out scans with nothing to record, entryOf
 * picks the columns, line and field make the CSV text, and append writes it, trying to take back a
 * line that went in only in part.
 */
#include "delivery/code_log.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CodeLog::~CodeLog()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CodeLog::open(const QString& path, QString* problem)
{
    m_path = path;
    // A regular file of this user, or nothing: a FIFO nobody reads would hold the start up for
    // good, and through a link the codes would go wherever it points, readable by others.
    const int fd =
        ::open(QFile::encodeName(path).constData(),
               O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    QString why;
    struct stat st;
    // These checks use the open descriptor, so they hold for the very file that will be written,
    // whatever the path names later. Type and owner come before fchmod, so a file of another user
    // is refused and its mode left alone.
    if (fd < 0)
        why = errno == ELOOP   ? QStringLiteral("it is a symbolic link")
              : errno == ENXIO ? QStringLiteral("it is not a regular file") // a FIFO nobody reads
                               : QString::fromLocal8Bit(std::strerror(errno));
    else if (::fstat(fd, &st) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    else if (!S_ISREG(st.st_mode))
        why = QStringLiteral("it is not a regular file");
    else if (st.st_uid != ::geteuid())
        why = QStringLiteral("it belongs to another user");
    else if ((st.st_mode & 0777) != 0600 && ::fchmod(fd, 0600) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno)); // scanned codes are for this user alone
    if (why.isEmpty()) {
        m_fd = fd;
        return true;
    }
    if (fd >= 0)
        ::close(fd);
    if (problem)
        *problem = QStringLiteral("%1: %2").arg(path, why);
    return false;
}

QString CodeLog::field(const QString& text)
{
    static const QString special = QStringLiteral(",\"\r\n");
    // One special character is enough to quote the whole field, with the quotes inside doubled:
    // 5"A becomes "5""A".
    for (const QChar c : text)
        if (special.contains(c)) {
            QString quoted = text;
            return QLatin1Char('"') + quoted.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                   QLatin1Char('"');
        }
    return text;
}

QString CodeLog::line(const QString& time, const Entry& e)
{
    QStringList cells{field(time),     field(e.port), field(e.code),
                      field(e.window), field(e.way),  field(e.result)};
    // Such lines have eight columns and the others six, so whatever reads the file must accept
    // both.
    if (!e.fields.isEmpty())
        cells << field(e.fields) << field(e.faults);
    return cells.join(QLatin1Char(',')) + QLatin1Char('\n');
}

CodeLog::Entry CodeLog::entryOf(const Scan& scan)
{
    // The symbology it came with, then the fields: "]d2 (01)09506000134352(10)ABC".
    QString fields = scan.symbology;
    if (!scan.fields.isEmpty() && !fields.isEmpty())
        fields += QLatin1Char(' ');
    for (const gs1::Field& f : scan.fields)
        fields += QLatin1Char('(') + f.ai + QLatin1Char(')') + f.value;
    return {scan.port,
            scan.recordedCode(),
            scan.window,
            scan.wayText(),
            scan.resultText(),
            fields,
            scan.faults.join(QStringLiteral("; "))};
}

bool CodeLog::write(const Scan& scan, QString* problem)
{
    // Having nothing to record is no failure, so the caller gets true and `problem` is left as it
    // was.
    if (scan.result == Scan::Result::Nothing || scan.result == Scan::Result::Reading)
        return true;
    return append(entryOf(scan), problem);
}

bool CodeLog::append(const Entry& entry, QString* problem)
{
    if (m_fd < 0)
        return false;
    // The offset is set explicitly so that the ISO text carries it, as in +01:00; a plain local
    // time would be written without one.
    const QByteArray bytes = line(QDateTime::currentDateTime()
                                      .toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc())
                                      .toString(Qt::ISODateWithMs),
                                  entry)
                                 .toUtf8();
    // The size to cut back to after a part line: if 30 of 80 bytes fit before the disk is full,
    // those 30 are removed again.
    struct stat before;
    const bool sized = ::fstat(m_fd, &before) == 0;
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // errno is kept at once, as ftruncate and the newline's write may change it. A write
            // of 0 bytes sets none and is reported as a full disk.
            const int error = n < 0 ? errno : ENOSPC;
            if (done > 0 && sized && ::ftruncate(m_fd, before.st_size) != 0) {
                // The part line stays; the next line still starts on a line of its own.
                const char newline = '\n';
                (void)!::write(m_fd, &newline, 1);
            }
            if (problem)
                *problem = QStringLiteral("%1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(error)));
            return false;
        }
        done += n;
    }
    return true;
}
