// Codes to be sent on to a server, kept in a file beside fyro.ini until the server has taken
// each: appended and on the disk before they are sent, removed only once acknowledged, so that a
// server away, a network down or Fyro ended and started again loses none and sends them in order.
// One JSON object a line; the file is the user's alone (mode 0600).
#pragma once

#include "delivery/scan.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

class Outbox
{
public:
    // `path` is the file, `bound` the most entries it keeps: past it the oldest is dropped, and
    // counted in dropped().
    Outbox(const QString& path, int bound);

    // Reads what an earlier run left; false, with the reason, where the file cannot be used.
    bool open(QString* why);
    // Appends one entry, on the disk when this returns; false where it could not be written.
    bool append(const QByteArray& json, QString* why);
    bool isEmpty() const { return m_entries.isEmpty(); }
    int size() const { return int(m_entries.size()); }
    const QByteArray& front() const { return m_entries.front(); }
    // The front entry was taken by the server: it goes from the file.
    bool acknowledge(QString* why);
    // Entries dropped for the bound since the last call.
    int takeDropped() { return std::exchange(m_dropped, 0); }

    // One code as the server gets it: an id of its own (so a receiver can tell a repeat), the
    // time with its offset, the host, the reader, the code (as delivered; as read when left out),
    // the format's fields, the window, the way, the result.
    static QByteArray entryOf(const Scan& scan, const QString& host, quint64 serial);

private:
    bool rewrite(QString* why);

    QString m_path;
    int m_bound;
    QList<QByteArray> m_entries;
    int m_dropped = 0;
};
