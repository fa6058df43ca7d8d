// The record of each code in the journal, read where journald would read it: the journal's
// socket, made by the test in a mount namespace of its own (own-mounts.sh), so that no journal of
// the machine is written. Without root there is no namespace to make one in, and it is skipped.
#include "delivery/code_journal.h"

#include <QDir>
#include <QMap>
#include <QTest>

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// One entry of the journal's native protocol: KEY=value lines, or KEY, a length and the bytes
// for a value that holds a newline.
QMap<QByteArray, QByteArray> fieldsOf(const QByteArray& d)
{
    QMap<QByteArray, QByteArray> out;
    for (int at = 0; at < d.size();) {
        const int nl = d.indexOf('\n', at);
        const QByteArray line = d.mid(at, nl < 0 ? -1 : nl - at);
        const int eq = line.indexOf('=');
        if (eq >= 0) {
            out.insert(line.left(eq), line.mid(eq + 1));
            at = nl < 0 ? d.size() : nl + 1;
            continue;
        }
        quint64 size = 0;
        memcpy(&size, d.constData() + nl + 1, 8);
        out.insert(line, d.mid(nl + 9, int(size)));
        at = nl + 9 + int(size) + 1;
    }
    return out;
}
} // namespace

class JournalTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (geteuid() != 0 || ::mount("tmpfs", "/run", "tmpfs", 0, "mode=755") != 0)
            QSKIP("no mount namespace of the test's own here");
        QVERIFY(QDir().mkpath(QStringLiteral("/run/systemd/journal")));
        m_socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        strcpy(a.sun_path, "/run/systemd/journal/socket");
        QVERIFY(::bind(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0);
        timeval wait{2, 0};
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }

    void aCodeWithoutItself()
    {
        Scan scan = code();
        CodeJournal(CodeJournal::Codes::Left).write(scan);
        const auto f = fieldsOf(next());
        QCOMPARE(f.value("SYSLOG_IDENTIFIER"), QByteArray("fyro"));
        QCOMPARE(f.value("PRIORITY"), QByteArray("6"));
        QCOMPARE(f.value("FYRO_READER"), QByteArray("[reader2] ttyUSB1"));
        QCOMPARE(f.value("FYRO_WINDOW"), QByteArray("calc"));
        QCOMPARE(f.value("FYRO_WAY"), QByteArray("paste"));
        QCOMPARE(f.value("FYRO_RESULT"), QByteArray("delivered"));
        QCOMPARE(f.value("FYRO_SYMBOLOGY"), QByteArray("]C1"));
        QVERIFY(!f.contains("FYRO_CODE"));
        QVERIFY(!f.value("MESSAGE").contains("0109506000134352"));
    }

    void withTheCode()
    {
        Scan scan = code();
        scan.result = Scan::Result::LeftOut;
        scan.leftOutBy = QStringLiteral("skip/^01/");
        CodeJournal(CodeJournal::Codes::Written).write(scan);
        const auto f = fieldsOf(next());
        QCOMPARE(f.value("PRIORITY"), QByteArray("4"));
        QCOMPARE(f.value("FYRO_RESULT"), QByteArray("left out: skip/^01/"));
        QCOMPARE(f.value("FYRO_CODE"), QByteArray("]C10109506000134352\n2")); // as read, newline and all
        QCOMPARE(f.value("FYRO_FIELD_01"), QByteArray("09506000134352"));
        // A scale's readings passed over are no entries.
        scan.result = Scan::Result::Reading;
        CodeJournal(CodeJournal::Codes::Written).write(scan);
        CodeJournal::said(QStringLiteral("The record of codes cannot be written."));
        QCOMPARE(fieldsOf(next()).value("MESSAGE"), QByteArray("The record of codes cannot be written."));
    }

private:
    Scan code() const
    {
        Scan scan;
        scan.source = 2;
        scan.port = QStringLiteral("ttyUSB1");
        scan.decoded = QStringLiteral("]C10109506000134352\n2");
        scan.text = QStringLiteral("<09506000134352>");
        scan.window = QStringLiteral("calc");
        scan.way = Scan::Way::Paste;
        scan.symbology = QStringLiteral("]C1");
        scan.fields = {{QStringLiteral("01"), QStringLiteral("09506000134352")}};
        return scan;
    }
    QByteArray next() const
    {
        QByteArray d(64 * 1024, '\0');
        const ssize_t n = ::recv(m_socket, d.data(), size_t(d.size()), 0);
        return n > 0 ? d.left(int(n)) : QByteArray();
    }
    int m_socket = -1;
};

QTEST_MAIN(JournalTest)
#include "tst_journal.moc"
