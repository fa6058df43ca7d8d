// The record of each code in the system's journal ([log] journal=1), for sites whose logs are
// collected there: one structured entry a code (reader, port, window, way, result), the code
// itself only with journal=codes, as codes may be personal data; and what Fyro says to the user.
// Where there is no journal, the same goes to syslog.
#pragma once

#include "delivery/scan.h"

#include <QString>

class CodeJournal
{
public:
    enum class Codes { Left, Written }; // whether entries carry the code itself
    explicit CodeJournal(Codes codes) : m_codes(codes) {}

    // One entry for a finished code (none for a scale's reading passed over, or a code that
    // came to nothing).
    void write(const Scan& scan) const;
    // What Fyro says to the user, as a warning.
    static void said(const QString& message);

private:
    Codes m_codes;
};
