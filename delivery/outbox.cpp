/*
 * Keeps records as JSON lines in a file, oldest first, with the same list in memory, so that they
 * outlast a restart. open loads the file and comes before the rest; append adds a record at the
 * end, and acknowledge takes the oldest one off. Adding normally writes one line, while removing
 * means writing the whole file anew through rewrite. entryOf makes the JSON for a scan.
 */
#include "delivery/outbox.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes all of `bytes` to `fd` and makes it durable.
int writeAll(int fd, const QByteArray& bytes)
{
    // A write may take only part of the bytes or be interrupted by a signal, so it is repeated
    // from where it stopped. A write of nothing counts as EIO, or the loop might never end.
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += n;
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}
} // namespace

Outbox::Outbox(const QString& path, int bound) : m_path(path), m_bound(qMax(1, bound)) {}

bool Outbox::open(QString* why)
{
    const QByteArray path = QFile::encodeName(m_path);
    struct stat st = {};
    // lstat looks at the link itself, so a symbolic link is refused even if it points to a regular
    // file of the user.
    if (::lstat(path.constData(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_uid != ::getuid())) {
        *why = QStringLiteral("%1 is not a regular file of yours").arg(m_path);
        return false;
    }
    QFile file(m_path);
    // No file yet is no error: the list starts empty and append creates the file.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            *why = file.errorString();
            return false;
        }
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                m_entries << line; // a line cut by a crash is sent as it is: the server may refuse it
        ::chmod(path.constData(), 0600);
    }
    return true;
}

bool Outbox::append(const QByteArray& json, QString* why)
{
    // The entry joins the list before it is written, so after a failed write it is still in
    // memory, and the next successful rewrite saves it.
    m_entries << json;
    // The oldest entry makes room for the new one: with a bound of 3, the fourth append drops the
    // first. An appended line cannot remove another, hence the rewrite.
    if (m_entries.size() > m_bound) {
        m_entries.removeFirst();
        ++m_dropped;
        return rewrite(why);
    }
    const int fd = ::open(QFile::encodeName(m_path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // The error is kept before close, which may change errno. The newline ends the entry, so
    // `json` must hold none itself; compact JSON escapes them.
    const int error = fd < 0 ? errno : writeAll(fd, json + '\n');
    if (fd >= 0)
        ::close(fd);
    if (error) {
        *why = systemText(error);
        return false;
    }
    return true;
}

bool Outbox::acknowledge(QString* why)
{
    if (m_entries.isEmpty())
        return true;
    // The entry leaves memory even if the rewrite fails; the file then still has it, and a restart
    // would load it again.
    m_entries.removeFirst();
    return rewrite(why);
}

bool Outbox::rewrite(QString* why)
{
    // A new file beside the old, renamed over it once whole: a crash leaves one or the other.
    QByteArray all;
    for (const QByteArray& e : m_entries)
        all += e + '\n';
    const QByteArray path = QFile::encodeName(m_path);
    // mkstemp puts the real name into `draft`. The same folder keeps both files on one file
    // system, which rename needs.
    QByteArray draft = path + ".XXXXXX";
    const int fd = ::mkstemp(draft.data());
    int error = fd < 0 ? errno : 0;
    if (!error) {
        ::fchmod(fd, 0600);
        error = writeAll(fd, all);
        ::close(fd);
    }
    // Only after writeAll has synced the draft may it replace the old file.
    if (!error && ::rename(draft.constData(), path.constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(draft.constData());
        *why = systemText(error);
        return false;
    }
    return true;
}

QByteArray Outbox::entryOf(const Scan& scan, const QString& host, quint64 serial)
{
    QJsonObject o;
    // The serial tells apart codes that arrived in the same millisecond.
    o.insert(QStringLiteral("id"),
             QStringLiteral("%1-%2-%3").arg(host).arg(scan.arrived.toMSecsSinceEpoch()).arg(serial));
    // A local QDateTime prints without its offset; the conversion makes the text carry it.
    o.insert(QStringLiteral("time"),
             scan.arrived.toOffsetFromUtc(scan.arrived.offsetFromUtc()).toString(Qt::ISODateWithMs));
    o.insert(QStringLiteral("host"), host);
    o.insert(QStringLiteral("reader"), scan.readerName());
    o.insert(QStringLiteral("code"), scan.recordedCode());
    if (!scan.symbology.isEmpty())
        o.insert(QStringLiteral("symbology"), scan.symbology);
    if (!scan.fields.isEmpty()) {
        QJsonObject fields;
        for (const gs1::Field& f : scan.fields)
            fields.insert(f.ai, f.value);
        o.insert(QStringLiteral("fields"), fields);
    }
    o.insert(QStringLiteral("window"), scan.window);
    o.insert(QStringLiteral("way"), scan.wayText());
    o.insert(QStringLiteral("result"), scan.resultText());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
