// Ports that come and go: the list follows them, the user's choice survives their absence, a lost
// line comes back by itself, and a failed open says why.
#include "pty_line.h"
#include "serial/port_problem.h"
#include "test_support.h"
#include "ui/port_combo.h"
#include "ui/port_tracker.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSysInfo>
#include <QSystemTrayIcon>
#include <QTemporaryFile>
#include <QTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// "ttyUSB0@reader-7" is a port with an identity, "ttyS0" one without.
PortInfo parsePort(const QString& text)
{
    const QString name = text.section(QLatin1Char('@'), 0, 0);
    const QString identity = text.section(QLatin1Char('@'), 1);
    return fakePort(name, identity.isEmpty() ? QString() : QStringLiteral("by-id:") + identity);
}

QList<PortInfo> parsePorts(const QString& text)
{
    QList<PortInfo> ports;
    for (const QString& port : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        ports << parsePort(port);
    return ports;
}

QStringList items(const QComboBox& box)
{
    QStringList names;
    for (int i = 0; i < box.count(); ++i)
        names << box.itemText(i);
    return names;
}

// A lock file for the port at `path`, as a program of `form` writes it, naming `pid`; its path.
QString writeLock(QString path, const QString& form, qint64 pid)
{
    QByteArray text;
    if (form == QLatin1String("qt"))
        text = QByteArray::number(pid) + "\nsleep\n" + QSysInfo::machineHostName().toUtf8() + "\n";
    else if (form == QLatin1String("uucp"))
        text = QByteArray::number(pid).rightJustified(10, ' ') + "\n";
    else if (form == QLatin1String("binary"))
        text = QByteArray(reinterpret_cast<const char*>(&pid), 4); // little-endian, as it was written
    else
        text = QByteArray::number(pid);
    for (const char* dir : {"/var/lock", "/run/lock", "/tmp"}) {
        QFile file(QStringLiteral("%1/LCK..%2").arg(QLatin1String(dir), path.mid(5).replace('/', '_')));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.write(text);
            return file.fileName();
        }
    }
    return QString();
}

// A name server on 127.0.0.1 that takes every question and answers none, as this namespace's
// only one: a lookup then waits as long as the resolver allows (here 20 s). Root only, in the
// test's own mount namespace (own-mounts.sh), so the machine's resolver is never asked.
class SilentResolver
{
public:
    bool start()
    {
        if (geteuid() != 0 || !m_conf.open())
            return false;
        m_conf.write("nameserver 127.0.0.1\noptions timeout:20 attempts:1\n");
        m_conf.flush();
        m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(53);
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return false;
        m_mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), m_conf.fileName(),
                                                                QStringLiteral("/etc/resolv.conf")}) == 0;
        return m_mounted;
    }
    ~SilentResolver()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("/etc/resolv.conf")});
        if (m_socket >= 0)
            ::close(m_socket);
    }

private:
    QTemporaryFile m_conf;
    int m_socket = -1;
    bool m_mounted = false;
};

// A TCP server on loopback whose queue of connections is full, so that a new connection is
// never answered: the client's connect waits until its own time limit.
class SilentServer
{
public:
    SilentServer()
    {
        m_listener = listenOnLoopback(0, &m_port);
        if (!m_port)
            return;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(quint16(m_port));
        for (int i = 0; i < 4; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            (void)::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            m_fillers << c;
        }
    }
    ~SilentServer()
    {
        for (int fd : m_fillers)
            ::close(fd);
        ::close(m_listener);
    }
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    QList<int> m_fillers;
};

} // namespace

class PortsTest : public QObject
{
    Q_OBJECT

    DialogFixture m_fx;
    QTemporaryDir m_links; // stands in for /dev/serial/by-id

    QPushButton* openButton() { return child<QPushButton>(m_fx.dialog(), "m_open"); }
    QComboBox* portBox() { return child<QComboBox>(m_fx.dialog(), "m_port"); }

private slots:
    void cleanup() { m_fx.end(); }

    // The list and the choice, step by step. Steps: +PORT plugs (PORT may carry @identity),
    // -NAME unplugs, pick:NAME is the user's choice, open, lost (the open port's line went),
    // close (by the user), poll (the reconnect timer, or the user opening the list).
    void sequences_data()
    {
        QTest::addColumn<QString>("present");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("savedAtExit");
        QTest::addColumn<int>("backs"); // how often the lost port was seen back

        QTest::newRow("plugged while running: added, selection kept")
            << "ttyS0"
            << "ttyS0"
            << "+ttyUSB0" << QStringList{"ttyS0", "ttyUSB0"} << "ttyS0"
            << "ttyS0" << 0;
        QTest::newRow("another unplugged: removed, selection kept")
            << "ttyS0 ttyUSB0 ttyUSB1"
            << "ttyUSB1"
            << "-ttyUSB0" << QStringList{"ttyS0", "ttyUSB1"} << "ttyUSB1"
            << "ttyUSB1" << 0;
        QTest::newRow("saved port absent at start stays the choice") << "ttyS0"
                                                                     << "ttyUSB0"
                                                                     << "" << QStringList{"ttyS0"} << "ttyS0"
                                                                     << "ttyUSB0" << 0;
        QTest::newRow("saved port appears: selected")
            << "ttyS0"
            << "ttyUSB0"
            << "+ttyUSB0" << QStringList{"ttyS0", "ttyUSB0"} << "ttyUSB0"
            << "ttyUSB0" << 0;
        QTest::newRow("user picks another while the saved one is away")
            << "ttyS0 ttyS1"
            << "ttyUSB0"
            << "pick:ttyS1 +ttyUSB0" << QStringList{"ttyS0", "ttyS1", "ttyUSB0"} << "ttyS1"
            << "ttyS1" << 0;
        QTest::newRow("chosen port unplugged while closed, then back")
            << "ttyS0 ttyUSB0"
            << "ttyUSB0"
            << "-ttyUSB0 +ttyUSB0" << QStringList{"ttyS0", "ttyUSB0"} << "ttyUSB0"
            << "ttyUSB0" << 0;
        QTest::newRow("no port at all, first start") << ""
                                                     << ""
                                                     << "" << QStringList{} << ""
                                                     << "" << 0;
        QTest::newRow("the open port stays listed until closed")
            << "ttyS0 ttyUSB0"
            << "ttyUSB0"
            << "open -ttyUSB0" << QStringList{"ttyS0", "ttyUSB0"} << "ttyUSB0"
            << "ttyUSB0" << 0;
        QTest::newRow("ports come while open; the open one stays selected")
            << "ttyUSB0"
            << "ttyUSB0"
            << "open +ttyACM0 +ttyS0" << QStringList{"ttyUSB0", "ttyACM0", "ttyS0"} << "ttyUSB0"
            << "ttyUSB0" << 0;
        QTest::newRow("closed by the user: gone from the list")
            << "ttyS0 ttyUSB0"
            << "ttyUSB0"
            << "open -ttyUSB0 close" << QStringList{"ttyS0"} << "ttyS0"
            << "ttyUSB0" << 0;
        QTest::newRow("replug by identity under another name")
            << "ttyS0 ttyUSB0@r7"
            << "ttyUSB0"
            << "open -ttyUSB0 lost poll +ttyUSB1@r7" << QStringList{"ttyS0", "ttyUSB1"} << "ttyUSB1"
            << "ttyUSB1" << 1;
        QTest::newRow("another reader of the same model is not the lost one")
            << "ttyUSB0@r7"
            << "ttyUSB0"
            << "open -ttyUSB0 lost +ttyUSB0@r8" << QStringList{"ttyUSB0"} << "ttyUSB0"
            << "ttyUSB0" << 0;
        QTest::newRow("replug by path where there is no identity")
            << "ttyS0 ttyACM0"
            << "ttyACM0"
            << "open -ttyACM0 lost +ttyACM0" << QStringList{"ttyS0", "ttyACM0"} << "ttyACM0"
            << "ttyACM0" << 1;
        QTest::newRow("no reconnecting after a Close by the user")
            << "ttyUSB0@r7"
            << "ttyUSB0"
            << "open close -ttyUSB0 +ttyUSB0@r7" << QStringList{"ttyUSB0"} << "ttyUSB0"
            << "ttyUSB0" << 0;
        QTest::newRow("no reconnecting once the user picked another port")
            << "ttyS0 ttyUSB0@r7"
            << "ttyUSB0"
            << "open -ttyUSB0 lost pick:ttyS0 +ttyUSB0@r7" << QStringList{"ttyS0", "ttyUSB0"} << "ttyS0"
            << "ttyS0" << 0;
        QTest::newRow("reconnecting asks again on every poll until opened")
            << "ttyUSB0@r7"
            << "ttyUSB0"
            << "open -ttyUSB0 lost +ttyUSB0@r7 poll poll open poll" << QStringList{"ttyUSB0"} << "ttyUSB0"
            << "ttyUSB0" << 3;
    }
    void sequences()
    {
        QFETCH(QString, present);
        QFETCH(QString, saved);
        QFETCH(QString, steps);
        QFETCH(QStringList, listed);
        QFETCH(QString, current);
        QFETCH(QString, savedAtExit);
        QFETCH(int, backs);

        FakePorts::set(parsePorts(present), false);
        PortCombo box;
        PortTracker tracker(std::make_unique<FakePorts>(), &box);
        QSignalSpy back(&tracker, &PortTracker::lostPortBack);
        tracker.refresh();
        box.setCurrentText(saved);
        tracker.setSavedChoice(saved);
        for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step.startsWith(QLatin1Char('+'))) {
                FakePorts::plug(parsePort(step.mid(1)));
            } else if (step.startsWith(QLatin1Char('-'))) {
                FakePorts::unplug(step.mid(1));
            } else if (step.startsWith(QLatin1String("pick:"))) {
                const int index = box.findText(step.mid(5));
                QVERIFY(index >= 0);
                box.setCurrentIndex(index);
                emit box.activated(index);
            } else if (step == QLatin1String("open")) {
                tracker.opened();
            } else if (step == QLatin1String("close")) {
                tracker.closed();
            } else if (step == QLatin1String("lost")) {
                tracker.lineLost(true);
            } else if (step == QLatin1String("poll")) {
                tracker.refresh();
            } else {
                QFAIL(qPrintable(step));
            }
        }
        QCOMPARE(items(box), listed);
        QCOMPARE(box.currentText(), current);
        QCOMPARE(tracker.savedChoice(), savedAtExit);
        QCOMPARE(back.count(), backs);
    }

    // A listing costs milliseconds where there is no udev: while a lost device stays away, the
    // reconnect timer lists again only when something came or went.
    void waitingForALostPortListsOnlyOnChange()
    {
        FakePorts::set(parsePorts(QStringLiteral("ttyUSB0@r7")), false);
        PortCombo box;
        PortTracker tracker(std::make_unique<FakePorts>(), &box);
        tracker.refresh();
        tracker.opened();
        FakePorts::unplug(QStringLiteral("ttyUSB0"), false);
        tracker.lineLost(true);
        const int before = FakePorts::listings();
        QTest::qWait(1600);
        QCOMPARE(FakePorts::listings(), before);
        QSignalSpy back(&tracker, &PortTracker::lostPortBack);
        FakePorts::plug(parsePort(QStringLiteral("ttyUSB0@r7")), false);
        QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, 1000);
        QCOMPARE(FakePorts::listings(), before + 1);
    }

    // Where no udev tells of a new device, opening the list lists again.
    void openingTheListListsAgain()
    {
        m_fx.start({QStringLiteral("ttyS0")});
        FakePorts::plug(fakePort(QStringLiteral("ttyUSB3")), false);
        QCOMPARE(items(*portBox()), QStringList{"ttyS0"});
        m_fx.dialog()->show();
        portBox()->showPopup();
        QCOMPARE(items(*portBox()), (QStringList{"ttyS0", "ttyUSB3"}));
        portBox()->hidePopup();
        QCOMPARE(portBox()->currentText(), QStringLiteral("ttyS0"));
    }

    // A device's maker and model stand beside its name in the open list and in its tool tip; the
    // item's text, and so the saved port, stays the name.
    void devicesAreNamedByMakerAndModel()
    {
        m_fx.start({QStringLiteral("ttyS0")});
        FakePorts::plug(
            fakePort(QStringLiteral("ttyUSB0"), QString(), QStringLiteral("Prolific PL2303 Serial Port")),
            false);
        m_fx.dialog()->show();
        portBox()->showPopup();
        QCOMPARE(items(*portBox()), (QStringList{"ttyS0", "ttyUSB0"}));
        QCOMPARE(portBox()->itemData(1, PortCombo::kDescriptionRole).toString(),
                 QStringLiteral("Prolific PL2303 Serial Port"));
        QCOMPARE(portBox()->itemData(1, Qt::ToolTipRole).toString(),
                 QStringLiteral("/dev/ttyUSB0: Prolific PL2303 Serial Port"));
        QCOMPARE(
            PortCombo::shown(portBox()->itemText(1), portBox()->itemData(1, PortCombo::kDescriptionRole)),
            QStringLiteral("ttyUSB0  \u2014  Prolific PL2303 Serial Port"));
        QVERIFY(portBox()->itemData(0, PortCombo::kDescriptionRole).toString().isEmpty());
        portBox()->hidePopup();
        portBox()->setCurrentIndex(1);
        m_fx.closeDialog();
        QVERIFY(m_fx.dir().readIni().contains("\nport=ttyUSB0\n"));
    }

    // The saved port reaches the file unchanged although it was away the whole run.
    void absentSavedPortIsWrittenBack()
    {
        m_fx.start({QStringLiteral("ttyS0")}, "[comm]\nport=ttyUSB0\n");
        QCOMPARE(portBox()->currentText(), QStringLiteral("ttyS0"));
        m_fx.closeDialog();
        QCOMPARE(iniIn(m_fx.dir()).value("comm/port").toString(), QStringLiteral("ttyUSB0"));
    }

    // The whole way on real lines: a reader is unplugged (its line hangs up and it leaves the
    // list) and plugged again as a new line; the port opens by itself and the next code arrives.
    void reconnect_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("closeFirst");
        QTest::addColumn<bool>("sameIdentity");
        QTest::addColumn<bool>("reopens");
        QTest::newRow("same identity") << QByteArray() << false << true << true;
        QTest::newRow("another reader") << QByteArray() << false << false << false;
        QTest::newRow("closed by the user first") << QByteArray() << true << true << false;
        QTest::newRow("reconnect=0") << QByteArray("[line]\nreconnect=0\n") << false << true << false;
        QTest::newRow("reconnect=1") << QByteArray("[line]\nreconnect=1\n") << false << true << true;
    }
    void reconnect()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, closeFirst);
        QFETCH(bool, sameIdentity);
        QFETCH(bool, reopens);
        auto first = std::make_unique<PtyLine>();
        QVERIFY(first->ok());
        FakePorts::set({});
        Dialog* d = m_fx.start({}, ini + "[other]\nwaittimes=2000\n");
        FakePorts::plug(fakePort(first->path(), QStringLiteral("by-id:usb-Maker_Reader_42-if00")));
        portBox()->setCurrentText(first->path());
        openButton()->click();
        QCOMPARE(openButton()->text(), QStringLiteral("&Close"));
        first->write("FIRST-1");
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("FIRST-1"), 5000);
        if (closeFirst)
            openButton()->click();
        first->hangUp();
        FakePorts::unplug(first->path());
        QTRY_COMPARE_WITH_TIMEOUT(openButton()->text(), QStringLiteral("&Open"), 5000);

        PtyLine second;
        QVERIFY(second.ok());
        QElapsedTimer since;
        since.start();
        FakePorts::plug(fakePort(second.path(), sameIdentity
                                                    ? QStringLiteral("by-id:usb-Maker_Reader_42-if00")
                                                    : QStringLiteral("by-id:usb-Maker_Reader_43-if00")));
        if (!reopens) {
            QTest::qWait(1500);
            QCOMPARE(openButton()->text(), QStringLiteral("&Open"));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(openButton()->text(), QStringLiteral("&Close"), 5000);
        QVERIFY2(since.elapsed() < 1000, qPrintable(QString::number(since.elapsed())));
        QCOMPARE(portBox()->currentText(), second.path());
        QVERIFY(!portBox()->isEnabled());
        second.write("SECOND-2");
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("SECOND-2"), 5000);
        m_fx.closeDialog();
        QCOMPARE(iniIn(m_fx.dir()).value("comm/port").toString(), second.path());
        Q_UNUSED(d);
    }

    // Where no udev announces the device, the reconnect timer finds it, within a second.
    void reconnectWithoutUdev()
    {
        auto first = std::make_unique<PtyLine>();
        FakePorts::set({});
        m_fx.start({}, "[other]\nwaittimes=2000\n");
        FakePorts::plug(fakePort(first->path(), QStringLiteral("by-id:reader")));
        portBox()->setCurrentText(first->path());
        openButton()->click();
        first->hangUp();
        FakePorts::unplug(first->path(), false);
        QTRY_COMPARE_WITH_TIMEOUT(openButton()->text(), QStringLiteral("&Open"), 5000);
        PtyLine second;
        QElapsedTimer since;
        since.start();
        FakePorts::plug(fakePort(second.path(), QStringLiteral("by-id:reader")), false);
        QTRY_COMPARE_WITH_TIMEOUT(openButton()->text(), QStringLiteral("&Close"), 5000);
        QVERIFY2(since.elapsed() < 1000, qPrintable(QString::number(since.elapsed())));
    }

    // The box keeps its title and first line; the reason follows on its own line.
    void failureReasons_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // the start of the second line; %1 is the device
        QTest::addColumn<int>("language");
        QTest::newRow("no ports") << "none"
                                  << "No serial port is present." << 0;
        QTest::newRow("missing device") << "missing"
                                        << "The device %1 is not there: is the reader plugged in?" << 0;
        QTest::newRow("missing device, Chinese") << "missing"
                                                 << "\u8bbe\u5907 %1 \u4e0d\u5b58\u5728" << 1;
        QTest::newRow("hung-up line") << "hungup"
                                      << "The device %1 is not there" << 0;
        for (const char* form : {"qt", "uucp", "binary", "bare"})
            QTest::newRow(qPrintable(QStringLiteral("locked by another program, %1 form").arg(form)))
                << QStringLiteral("locked-%1").arg(form) << "%1 is in use by another program: sleep (process "
                << 0;
        // Through /dev/serial/by-id, the device the link names is what another program locked.
        QTest::newRow("locked, opened through a link")
            << "linked"
            << "%1 is in use by another program: sleep (process " << 0;
        QTest::newRow("not a serial line") << "null"
                                           << "The system says: " << 0;
    }
    void failureReasons()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(int, language);
        auto line = std::make_unique<PtyLine>();
        QString path = line->path();
        QProcess holder;
        QString lock;
        if (kind == QLatin1String("none")) {
            path.clear();
        } else if (kind == QLatin1String("missing")) {
            path = QStringLiteral("/dev/fyro-no-such-port");
        } else if (kind == QLatin1String("hungup")) {
            line->hangUp();
        } else if (kind == QLatin1String("null")) {
            path = QStringLiteral("/dev/null");
        } else if (kind == QLatin1String("linked")) {
            holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
            QVERIFY(holder.waitForStarted());
            lock = writeLock(path, QStringLiteral("qt"), holder.processId());
            QVERIFY(!lock.isEmpty());
            const QString link = m_links.filePath(QStringLiteral("usb-Scanner_Co_Scanner_SN1-if00"));
            QVERIFY(QFile::link(path, link));
            path = link;
        } else if (kind.startsWith(QLatin1String("locked"))) {
            // A live program's lock file, in the form it writes: Qt's (number, name, host),
            // UUCP's ASCII (ten characters), the old binary int, or a bare number.
            holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
            QVERIFY(holder.waitForStarted());
            lock = writeLock(path, kind.mid(7), holder.processId());
            QVERIFY(!lock.isEmpty());
        }
        Dialog* d = m_fx.start(path.isEmpty() ? QStringList() : QStringList{path},
                               "[other]\nlanguage=" + QByteArray::number(language) + "\n");
        d->show();
        QString text;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text();
                box->accept();
            }
        });
        poll.start(20);
        openButton()->click();
        if (!lock.isEmpty())
            QFile::remove(lock);
        QFile::remove(m_links.filePath(QStringLiteral("usb-Scanner_Co_Scanner_SN1-if00")));
        holder.kill();
        holder.waitForFinished();
        QCOMPARE(text.section(QLatin1Char('\n'), 0, 0),
                 language ? QStringLiteral("\u7aef\u53e3\u6253\u5f00\u5931\u8d25\uff01")
                          : QStringLiteral("Open failed"));
        const QString second = text.section(QLatin1Char('\n'), 1);
        const QString want = reason.contains(QLatin1String("%1")) ? reason.arg(path) : reason;
        QVERIFY2(second.startsWith(want), qPrintable(second));
        QVERIFY(child<QComboBox>(d, "m_port")->isEnabled()); // still closed
    }

    // A lock whose process is gone stops nothing, in whatever form it was written.
    void deadLocksDoNotStopOpen_data()
    {
        QTest::addColumn<QString>("form");
        for (const char* form : {"qt", "uucp", "binary", "bare"})
            QTest::newRow(form) << QString::fromLatin1(form);
    }
    void deadLocksDoNotStopOpen()
    {
        QFETCH(QString, form);
        PtyLine line;
        QProcess gone;
        gone.start(QStringLiteral("true"), QStringList());
        QVERIFY(gone.waitForFinished());
        const QString lock = writeLock(line.path(), form, gone.processId() ? gone.processId() : 999999);
        QVERIFY(!lock.isEmpty());
        m_fx.start({line.path()});
        openButton()->click();
        const bool opened = openButton()->text() == QStringLiteral("&Close");
        if (!opened)
            QFile::remove(lock); // while open, the lock there is Fyro's own
        QVERIFY(opened);
    }

    void noPermissionNamesTheGroupAndTheCommand()
    {
        if (geteuid() == 0)
            QSKIP("root may open any device; the end-to-end test opens as an ordinary user");
        const QString tty = QStringLiteral("/dev/ttyS0");
        if (::access("/dev/ttyS0", R_OK) == 0)
            QSKIP("this user may read /dev/ttyS0");
        const OpenFailure failure = port_problem::diagnose(tty, QString());
        QCOMPARE(int(failure.kind), int(OpenFailure::NoPermission));
        QVERIFY(!failure.group.isEmpty());
    }

    // A network port whose name the resolver never answers for, or whose server never answers
    // the connection, for the dialog's port and five readers: Open returns at once, the dialog
    // goes on answering while the connections are being made, and Close ends them at once,
    // with no "Open failed" after it.
    void networkPeersThatNeverAnswer_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("the resolver never answers") << QStringLiteral("fyro-test.invalid");
        QTest::newRow("the server never answers") << QStringLiteral("127.0.0.1");
    }
    void networkPeersThatNeverAnswer()
    {
        QFETCH(QString, host);
        SilentResolver resolver;
        if (!resolver.start())
            QSKIP("needs root in a mount namespace of its own, and 127.0.0.1:53 free");
        SilentServer server;
        QVERIFY(server.port() > 0);
        QByteArray ini = QStringLiteral("[comm]\nport=tcp://%1:%2\n").arg(host).arg(server.port()).toUtf8();
        for (int n = 2; n <= 6; ++n)
            ini +=
                QStringLiteral("[reader%1]\nport=tcp://%2:%3\n").arg(n).arg(host).arg(server.port()).toUtf8();
        Dialog* d = m_fx.start({}, ini);
        d->show();
        QElapsedTimer t;
        t.start();
        const auto boxes = boxesDuring([&] {
            openButton()->click();
            QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
            QCOMPARE(openButton()->text(), QStringLiteral("&Close"));
            // The event loop goes on: a timer of 20 ms keeps its pace for a second.
            int ticks = 0;
            QTimer tick;
            QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
            tick.start(20);
            QTest::qWait(1000);
            QVERIFY2(ticks >= 35, qPrintable(QString::number(ticks)));
            const QString tip = d->findChild<QSystemTrayIcon*>()->toolTip();
            QVERIFY2(tip.contains(
                         QStringLiteral("[reader6] tcp://%1:%2: connecting").arg(host).arg(server.port())),
                     qPrintable(tip));
            t.restart();
            openButton()->click();
            QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
            QCOMPARE(openButton()->text(), QStringLiteral("&Open"));
            QTest::qWait(4000); // past the connection's own time limit
        });
        QCOMPARE(boxes.size(), 0);
        QVERIFY2(!noticeText().contains(QLatin1String("could not be opened")), qPrintable(noticeText()));
        QCOMPARE(openButton()->text(), QStringLiteral("&Open"));
    }

    // Enter in the prefix field does not press Open; Esc while the port is open puts the dialog
    // away (minimised here, where there is no tray) and the port stays open; with it closed, Esc
    // ends Fyro as the close button does.
    void escapeAndEnterKeepThePort()
    {
        PtyLine line;
        Dialog* d = m_fx.start({line.path()});
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        child<QPushButton>(d, "m_more")->click();
        auto* prefix = child<QLineEdit>(d, "m_prefix");
        prefix->setFocus();
        QTest::keyClick(prefix, Qt::Key_Return);
        QCOMPARE(openButton()->text(), QStringLiteral("&Open"));
        openButton()->click();
        QCOMPARE(openButton()->text(), QStringLiteral("&Close"));
        QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
        QTest::keyClick(d, Qt::Key_Escape);
        QTRY_VERIFY(d->isMinimized() || d->isHidden());
        QCOMPARE(openButton()->text(), QStringLiteral("&Close"));
        QCOMPARE(lastClosed.count(), 0);
        // The close button ends Fyro with the port open, as always.
        d->showNormal();
        QVERIFY(d->close());
        QVERIFY(d->isHidden());
        d->show();
        openButton()->click();
        QCOMPARE(openButton()->text(), QStringLiteral("&Open"));
        QTest::keyClick(d, Qt::Key_Escape);
        QTRY_VERIFY(d->isHidden());
    }

    // A program that had the line open before: the port opens, and the user hears who else reads.
    void anotherReaderIsNamed()
    {
        PtyLine line;
        QProcess other;
        other.setStandardInputFile(line.path());
        other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(other.waitForStarted());
        const QList<PortHolder> holders = port_problem::otherHolders(line.path());
        QCOMPARE(holders.size(), 1);
        QCOMPARE(holders[0].pid, other.processId());
        QCOMPARE(holders[0].program, QStringLiteral("sleep"));

        Dialog* d = m_fx.start({line.path()});
        d->show();
        openButton()->click();
        QCOMPARE(openButton()->text(), QStringLiteral("&Close"));
        QTRY_VERIFY(noticeText().contains(QStringLiteral("sleep (process %1)").arg(other.processId())));
        QVERIFY(noticeText().contains(line.path()));
        other.kill();
        other.waitForFinished();
    }
};

QTEST_MAIN(PortsTest)
#include "tst_ports.moc"
