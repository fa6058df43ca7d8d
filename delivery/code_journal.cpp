/*
 * Sends one structured entry for a finished code, or for a message to the user, to the systemd
 * journal. write and said only build the fields; send adds the priority and the program's name,
 * and writes a single syslog line instead when the journal call reports an error.
 */
#include "delivery/code_journal.h"

#include <QByteArray>
#include <QList>

#include <sys/uio.h>
#include <syslog.h>
#include <systemd/sd-journal.h>
#include <vector>

namespace
{
// Sends the fields ("KEY=value", values in any bytes but newlines kept whole) to the journal;
// where there is none, the message and the fields after it go to syslog.
void send(int priority, const QList<QByteArray>& fields)
{
    QList<QByteArray> all{"PRIORITY=" + QByteArray::number(priority), "SYSLOG_IDENTIFIER=fyro"};
    all += fields;
    // The iovecs point into the arrays of `all`, which must stay alive and unchanged until
    // sd_journal_sendv returns.
    std::vector<iovec> parts;
    for (const QByteArray& f : all)
        parts.push_back(iovec{const_cast<char*>(f.constData()), size_t(f.size())});
    if (sd_journal_sendv(parts.data(), int(parts.size())) >= 0)
        return;
    // For syslog, MESSAGE= loses its 8-character name, the others follow as KEY=value after a
    // space, and newlines become spaces so that the entry stays one line.
    QByteArray line;
    for (const QByteArray& f : fields)
        line += QByteArray(f.startsWith("MESSAGE=") ? f.mid(8) : " " + f).replace('\n', ' ');
    static const bool opened = (openlog("fyro", LOG_PID, LOG_USER), true);
    Q_UNUSED(opened);
    // Passed through %s, as the text may hold percent signs.
    syslog(priority, "%s", line.constData());
}
} // namespace

void CodeJournal::write(const Scan& scan) const
{
    if (scan.result == Scan::Result::Nothing || scan.result == Scan::Result::Reading)
        return;
    const QByteArray reader = scan.readerName().toUtf8();
    const bool delivered = scan.result == Scan::Result::Delivered;
    QList<QByteArray> fields{"MESSAGE=A code from " + reader + ": " + scan.resultText().toUtf8(),
                             "FYRO_READER=" + reader,
                             "FYRO_PORT=" + scan.port.toUtf8(),
                             "FYRO_WINDOW=" + scan.window.toUtf8(),
                             "FYRO_WAY=" + scan.wayText().toUtf8(),
                             "FYRO_RESULT=" + scan.resultText().toUtf8()};
    if (!scan.symbology.isEmpty())
        fields << "FYRO_SYMBOLOGY=" + scan.symbology.toUtf8();
    if (m_codes == Codes::Written) {
        fields << "FYRO_CODE=" + scan.recordedCode().toUtf8(); // as the CSV record has it
        // A field 01 with the value 09506000134352 becomes FYRO_FIELD_01=09506000134352.
        for (const gs1::Field& f : scan.fields)
            fields << "FYRO_FIELD_" + f.ai.toUtf8() + "=" + f.value.toUtf8();
    }
    send(delivered ? LOG_INFO : LOG_WARNING, fields);
}

void CodeJournal::said(const QString& message)
{
    send(LOG_WARNING, {"MESSAGE=" + message.toUtf8()});
}
