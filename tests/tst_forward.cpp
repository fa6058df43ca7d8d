// Codes sent on to an HTTP server through the outbox: every code arrives once and in order
// though the server fails every third request, none is lost while the server is away or across
// a restart of Fyro, and the outbox keeps to its bound, saying what it dropped.
#include "test_support.h"
#include "ui/forwarder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

namespace
{
// A server that takes JSON posts, refusing every `failEvery`th with 503.
class Server : public QObject
{
public:
    explicit Server(int failEvery) : m_failEvery(failEvery)
    {
        // The server lives on the test's own thread, so it takes connections and answers only
        // while a QTRY macro or qWait runs the event loop. One newConnection may stand for several
        // clients, hence the loop.
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
        });
    }
    bool listen(quint16 port = 0) { return m_server.listen(QHostAddress::LocalHost, port); }
    void close() { m_server.close(); }
    quint16 port() const { return m_server.serverPort(); }
    QStringList codes; // as taken, in order

private:
    // Runs on each readyRead, which may bring any part of a request. The bytes gather per socket,
    // and both early returns leave them there until the header and the whole body have come.
    void serve(QTcpSocket* s)
    {
        QByteArray& in = m_in[s];
        in += s->readAll();
        const int end = in.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        int length = 0;
        // The name with its colon is 15 characters, and trimmed() takes off the CR that splitting
        // at LF leaves. With no such header the length stays 0 and the body is empty.
        for (const QByteArray& line : in.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toInt();
        if (in.size() < end + 4 + length)
            return;
        const QByteArray body = in.mid(end + 4, length);
        // Takes off just this request, so that another one on the same connection starts at the
        // front of the buffer.
        in.remove(0, end + 4 + length);
        // With 0 the && stops early and nothing is refused. With 3, requests 3, 6, 9 and so on
        // are.
        const bool fail = m_failEvery && ++m_requests % m_failEvery == 0;
        // A refused code is not recorded, so one that is sent again still shows up once in the
        // list.
        if (!fail)
            codes << QJsonDocument::fromJson(body).object().value(QStringLiteral("code")).toString();
        // The zero length tells the client that the answer is complete while the connection stays
        // open.
        s->write(fail ? "HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n"
                      : "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    }
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_in;
    int m_failEvery;
    int m_requests = 0;
};

Scan scanOf(const QString& code)
{
    Scan scan;
    scan.port = QStringLiteral("ttyS0");
    scan.arrived = QDateTime::currentDateTime();
    scan.text = code;
    scan.way = Scan::Way::Paste;
    return scan;
}

QStringList numbered(const QString& stem, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("%1-%2").arg(stem).arg(i);
    return out;
}
} // namespace

class ForwardTest : public QObject
{
    Q_OBJECT

private slots:
    void onceAndInOrderThoughTheServerFails()
    {
        TempCwd dir;
        Server server(3);
        QVERIFY(server.listen());
        Forwarder f(QUrl(QStringLiteral("http://127.0.0.1:%1/codes").arg(server.port())), dir.file("outbox"),
                    1000);
        QSignalSpy said(&f, &Forwarder::said);
        QString why;
        QVERIFY(f.start(&why));
        const QStringList codes = numbered(QStringLiteral("C"), 30);
        for (const QString& c : codes)
            f.add(scanOf(c));
        // The 30th accepted post is request 44, since 14 of the first 44 are refused. Comparing
        // whole lists catches a code lost, doubled or out of order.
        QTRY_COMPARE_WITH_TIMEOUT(server.codes, codes, 20000);
        QTRY_COMPARE(f.waiting(), 0); // once the last answer is read
        QCOMPARE(QFileInfo(dir.file("outbox")).size(), 0);
        QCOMPARE(QFileInfo(dir.file("outbox")).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
        // A refusal is said once, and so is the server's return.
        QVERIFY(said.size() >= 2);
        QVERIFY(said.first().first().toString().contains(QLatin1String("HTTP 503")));
    }

    void nothingLostWhileAwayOrAcrossARestart()
    {
        TempCwd dir;
        Server server(0);
        QVERIFY(server.listen());
        // Asked for while listening, as serverPort() gives 0 once the server is closed; the same
        // port is opened again below.
        const quint16 port = server.port();
        server.close(); // away
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/codes").arg(port));
        {
            // The inner scope destroys this forwarder before the next one opens the same outbox,
            // so the five codes can only come back from the file.
            Forwarder f(url, dir.file("outbox"), 1000);
            QString why;
            QVERIFY(f.start(&why));
            for (const QString& c : numbered(QStringLiteral("A"), 5))
                f.add(scanOf(c));
            QTest::qWait(300);
            QCOMPARE(f.waiting(), 5);
        } // Fyro ends with the codes still to send
        QVERIFY(server.listen(port));
        Forwarder again(url, dir.file("outbox"), 1000);
        QString why;
        QVERIFY(again.start(&why));
        // Added behind the five restored codes, so it must also arrive behind them.
        again.add(scanOf(QStringLiteral("B-0")));
        QTRY_COMPARE_WITH_TIMEOUT(server.codes, numbered(QStringLiteral("A"), 5) << QStringLiteral("B-0"),
                                  20000);
        QTRY_COMPARE(again.waiting(), 0);
    }

    void theBoundDropsTheOldestAndSaysSo()
    {
        TempCwd dir;
        // No server is started here, so the bound alone takes codes out: of D-0 to D-4, the last
        // three stay.
        Forwarder f(QUrl(QStringLiteral("http://127.0.0.1:9/none")), dir.file("outbox"), 3);
        QSignalSpy said(&f, &Forwarder::said);
        QString why;
        QVERIFY(f.start(&why));
        for (const QString& c : numbered(QStringLiteral("D"), 5))
            f.add(scanOf(c));
        QCOMPARE(f.waiting(), 3);
        bool told = false;
        for (const QList<QVariant>& s : said)
            told = told || s.first().toString().contains(QLatin1String("the oldest"));
        QVERIFY(told);
        // Read while the forwarder still lives: a dropped code must be gone from the file too, not
        // just from the count.
        QFile file(dir.file("outbox"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray kept = file.readAll();
        QVERIFY(kept.contains("D-2") && kept.contains("D-4") && !kept.contains("D-1"));
    }
};

QTEST_MAIN(ForwardTest)
#include "tst_forward.moc"
