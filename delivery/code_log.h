// The record of scanned codes ([log] file= in fyro.ini): one CSV line for each code delivered or
// left out. Off unless asked for, so no scanned data is written anywhere by default.
#pragma once

#include "delivery/scan.h"

#include <QString>
#include <QStringList>

class CodeLog
{
public:
    struct Entry {
        QString port;
        QString code;   // as delivered, prefix and suffix included; as scanned when left out
        QString window; // class on X11, application id on Wayland
        QString way;    // paste, type or clipboard
        QString result; // delivered, or why not
        // The symbology identifier a code came with and a GS1 code's fields in the
        // human-readable form, and its faults: two more columns, on the lines of such codes only.
        QString fields = QString();
        QString faults = QString();
    };

    CodeLog() = default;
    ~CodeLog();
    CodeLog(const CodeLog&) = delete;
    CodeLog& operator=(const CodeLog&) = delete;

    // Opens (creating it, readable by the user alone) the file for appending; false with the
    // reason in `problem` when it cannot be.
    bool open(const QString& path, QString* problem);

    // One whole line, or none: a line that did not fit (a full disk) is taken back. False with
    // the reason when it was not written.
    bool append(const Entry& entry, QString* problem);
    // The line of a finished code; a code empty once cleaned has none.
    bool write(const Scan& scan, QString* problem);
    static Entry entryOf(const Scan& scan);

    // One field as CSV writes it: quoted when it holds a comma, a quote or a line break.
    static QString field(const QString& text);
    static QString line(const QString& time, const Entry& entry);

private:
    int m_fd = -1;
    QString m_path;
};
