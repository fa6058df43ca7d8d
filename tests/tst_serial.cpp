// Port control and the reader worker on a real pseudo-terminal.
#include "doubles/recording_injector.h"
#include "pty_line.h"
#include "serial/net_line.h"
#include "serial/port_control.h"
#include "serial/serial_thread.h"
#include "test_support.h"
#include "ui/settings.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSerialPort>
#include <QSystemTrayIcon>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

// Collects the codes the worker hands over, on the test's thread, and releases their blocks.
class Receiver : public QObject
{
    Q_OBJECT
public:
    QList<QByteArray> codes;
    bool allTerminated = true;
public slots:
    void take(char* str, int len)
    {
        allTerminated = allTerminated && str[len] == '\0';
        codes << QByteArray(str, len);
        delete[] str;
    }
};

// A serial device server on this machine: one listening socket, one connection at a time.
class LocalServer
{
public:
    LocalServer() { m_listen = listenOnLoopback(4, &m_port); }
    ~LocalServer()
    {
        drop();
        ::close(m_listen);
    }
    QString url(const char* scheme) const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(m_port);
    }
    // Takes the next connection, letting the dialog's events run meanwhile.
    bool accept(int ms = 5000)
    {
        drop();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                m_conn = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                return m_conn >= 0;
            }
            QCoreApplication::processEvents();
        }
        return false;
    }
    // As much of `bytes` as the connection takes now; -1 when it takes none.
    qsizetype sendSome(const QByteArray& bytes)
    {
        return ::send(m_conn, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    }
    // All of `bytes`, waiting while the reader drains what it was sent before.
    bool sendAll(QByteArray bytes, int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (!bytes.isEmpty() && t.elapsed() < ms) {
            bytes.remove(0, qMax<qsizetype>(0, sendSome(bytes)));
            QCoreApplication::processEvents();
        }
        return bytes.isEmpty();
    }
    bool send(const QByteArray& bytes)
    {
        return ::send(m_conn, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // What the client has sent so far.
    QByteArray received()
    {
        char buf[512];
        ssize_t n;
        while ((n = ::recv(m_conn, buf, sizeof buf, 0)) > 0)
            m_got.append(buf, int(n));
        return m_got;
    }
    void drop()
    {
        if (m_conn >= 0)
            ::close(m_conn);
        m_conn = -1;
        m_got.clear();
    }

private:
    int m_listen = -1, m_conn = -1;
    int m_port = 0;
    QByteArray m_got;
};

// A network reader's worker as the dialog runs it, framing by CR LF, feeding `rx`.
struct NetReader {
    NetLine line;
    SerialThread thread;
    Receiver rx;
    NetReader()
    {
        thread.setNetLine(&line);
        thread.setWaitTimes(20000);
        thread.setFrame(SilenceFramer::Frame::CrLf);
        QObject::connect(&thread, &SerialThread::sig_sendCode, &rx, [this](char* str, int len) {
            thread.acquireBlock();
            rx.take(str, len);
        });
    }
    ~NetReader()
    {
        thread.stopThread();
        thread.join();
    }
};

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

QImage picture(const QString& path)
{
    return QPixmap(path).toImage();
}

QtMessageHandler g_previous = nullptr;
QStringList g_warnings;
void recordWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg)
        g_warnings << message;
    g_previous(type, context, message);
}

// The reader thread's id, by the name it runs under.
pid_t readerTid()
{
    for (const QString& tid :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "fyro-reader")
            return pid_t(tid.toInt());
    }
    return 0;
}

bool pin(pid_t tid, int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return ::sched_setaffinity(tid, sizeof set, &set) == 0;
}

// Holds thread `tid` back from its processor (0) for `ms`, as a busy machine holds a reader: it
// runs only when nothing else wants processor 0, and a thread spins there meanwhile. The
// kernel's own work there still runs. `during` runs on another processor while it does.
bool holdBack(pid_t tid, int ms, const std::function<void()>& during)
{
    sched_param none{};
    if (!pin(tid, 0) || ::sched_setscheduler(tid, SCHED_IDLE, &none) != 0)
        return false;
    std::atomic<bool> spinning{false};
    std::thread spinner([&] {
        pin(0, 0);
        spinning = true;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
        }
    });
    while (!spinning)
        std::this_thread::yield();
    during();
    spinner.join();
    return ::sched_setscheduler(tid, SCHED_OTHER, &none) == 0;
}

} // namespace

class SerialTest : public QObject
{
    Q_OBJECT

    DialogFixture m_fx;

    QPushButton* openButton() { return child<QPushButton>(m_fx.dialog(), "m_open"); }
    QAction* trayOpen()
    {
        return m_fx.dialog()->findChild<QSystemTrayIcon*>()->contextMenu()->actions().at(1); // after Show
    }

    void expectClosed()
    {
        QCOMPARE(openButton()->text(), QStringLiteral("&Open"));
        QCOMPARE(trayOpen()->text(), QStringLiteral("&Open port"));
        QVERIFY(child<QComboBox>(m_fx.dialog(), "m_port")->isEnabled());
        QVERIFY(child<QComboBox>(m_fx.dialog(), "m_baud")->isEnabled());
        QCOMPARE(child<QLabel>(m_fx.dialog(), "m_state")->pixmap(Qt::ReturnByValue).toImage(),
                 picture(":/radio/pic/n.png"));
    }
    void expectOpen()
    {
        QCOMPARE(openButton()->text(), QStringLiteral("&Close"));
        QCOMPARE(trayOpen()->text(), QStringLiteral("&Close port"));
        QVERIFY(!child<QComboBox>(m_fx.dialog(), "m_port")->isEnabled());
        QVERIFY(!child<QComboBox>(m_fx.dialog(), "m_baud")->isEnabled());
        QVERIFY(openButton()->isEnabled());
        QVERIFY(child<QComboBox>(m_fx.dialog(), "m_encoding")->isEnabled());
        QCOMPARE(child<QLabel>(m_fx.dialog(), "m_state")->pixmap(Qt::ReturnByValue).toImage(),
                 picture(":/radio/pic/y.png"));
    }

    // A worker on its own port, as the dialog runs it, feeding `rx`.
    struct Worker {
        QSerialPort port;
        SerialThread thread;
        Receiver rx;
        Worker(const QString& path, int waitTimes, SilenceFramer::Frame frame = SilenceFramer::Frame::Silence)
        {
            thread.setSerialPort(&port);
            thread.setWaitTimes(waitTimes);
            thread.setFrame(frame);
            QObject::connect(&thread, &SerialThread::sig_sendCode, &rx, [this](char* str, int len) {
                thread.acquireBlock();
                rx.take(str, len);
            });
            if (port_control::openPort(port, path, QStringLiteral("115200")))
                thread.startReading();
        }
        ~Worker() { stop(); }
        void stop()
        {
            thread.stopThread();
            thread.join();
            port.close();
        }
    };

private slots:
    void cleanup() { m_fx.end(); }

    void baudTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rate");
        for (int r : {9600, 19200, 38400, 57600, 115200})
            QTest::newRow(qPrintable(QString::number(r))) << QString::number(r) << r;
        QTest::newRow("empty") << QString() << 115200;
        QTest::newRow("4800") << QStringLiteral("4800") << 115200;
        QTest::newRow("leading blank") << QStringLiteral(" 9600") << 115200;
    }
    void baudTable()
    {
        QFETCH(QString, text);
        QFETCH(int, rate);
        QCOMPARE(port_control::baudRateForText(text), rate);
    }

    void failedOpen_data()
    {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<bool>("onScreen");
        QTest::newRow("no ports") << QStringList() << true;
        QTest::newRow("missing path") << QStringList{"/dev/fyro-no-such-port"} << true;
        QTest::newRow("in the tray: no box") << QStringList{"/dev/fyro-no-such-port"} << false;
    }
    void failedOpen()
    {
        QFETCH(QStringList, ports);
        QFETCH(bool, onScreen);
        Dialog* d = m_fx.start(ports);
        if (onScreen)
            d->show();
        const auto boxes = boxesDuring([&] { openButton()->click(); });
        if (onScreen) {
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes[0].title, QStringLiteral("Warning"));
            // The reason follows on a line of its own (tst_ports).
            QCOMPARE(boxes[0].text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Open failed"));
            QCOMPARE(boxes[0].icon, QMessageBox::Warning);
        } else {
            QCOMPARE(boxes.size(), 0);
        }
        expectClosed();
    }

    void openSetsTheLine_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("speed");
        const int speeds[] = {B9600, B19200, B38400, B57600, B115200};
        for (int i = 0; i < 5; ++i)
            QTest::newRow(qPrintable(QString::number(i))) << i << speeds[i];
    }
    void openSetsTheLine()
    {
        QFETCH(int, index);
        QFETCH(int, speed);
        PtyLine line;
        QVERIFY(line.ok());
        Dialog* d = m_fx.start({line.path()});
        child<QComboBox>(d, "m_baud")->setCurrentIndex(index);
        openButton()->click();
        expectOpen();
        const termios t = line.settings();
        QCOMPARE(int(cfgetispeed(&t)), speed);
        QCOMPARE(int(cfgetospeed(&t)), speed);
        QCOMPARE(int(t.c_cflag & CSIZE), int(CS8));
        QVERIFY(!(t.c_cflag & PARENB));
        QVERIFY(!(t.c_cflag & CSTOPB));
        QVERIFY(!(t.c_cflag & CRTSCTS));
        QVERIFY(!(t.c_iflag & (IXON | IXOFF)));
        openButton()->click();
        expectClosed();
    }

    // The [line] group's format, flow control and a rate beyond the list, as the line shows
    // them; the rate stands in the list, chosen, and open=1 opens the port as Fyro starts.
    void lineGroupSetsTheLine_data()
    {
        QTest::addColumn<QByteArray>("group");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("parity"); // the PARENB | PARODD bits
        QTest::addColumn<bool>("twoStops");
        QTest::addColumn<bool>("hardware");
        QTest::addColumn<bool>("software");
        // What Qt finds a pseudo-terminal did not take, reading the line back: its driver keeps
        // 8 data bits and clears the parity enable bit, but keeps the odd-parity one.
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("scale: 7E1 at 4800, opened at start")
            << QByteArray("baud=4800\ndatabits=7\nparity=even\nopen=1\n") << int(B4800) << int(CS7)
            << int(PARENB) << false << false << false << QStringList{"databits=7", "parity"};
        QTest::newRow("7O2 at 1200, hardware flow")
            << QByteArray("baud=1200\ndatabits=7\nparity=odd\nstopbits=2\nflow=hardware\nopen=1\n")
            << int(B1200) << int(CS7) << int(PARENB | PARODD) << true << true << false
            << QStringList{"databits=7"};
        QTest::newRow("8N1 at 230400, software flow")
            << QByteArray("baud=230400\nflow=software\nopen=1\n") << int(B230400) << int(CS8) << 0 << false
            << false << true << QStringList();
        QTest::newRow("8N2, opened by hand") << QByteArray("stopbits=2\n") << int(B9600) << int(CS8) << 0
                                             << true << false << false << QStringList();
    }
    void lineGroupSetsTheLine()
    {
        QFETCH(QByteArray, group);
        QFETCH(int, speed);
        QFETCH(int, size);
        QFETCH(int, parity);
        QFETCH(bool, twoStops);
        QFETCH(bool, hardware);
        QFETCH(bool, software);
        QFETCH(QStringList, refused);
        PtyLine line;
        QVERIFY(line.ok());
        Dialog* d = m_fx.start({line.path()}, "[comm]\nbaud=9600\n[line]\n" + group);
        auto* baud = child<QComboBox>(d, "m_baud");
        if (!group.contains("open=1")) {
            QCOMPARE(baud->count(), 5);
            openButton()->click();
        } else {
            QCOMPARE(baud->count(), 6);
            QCOMPARE(baud->currentText().toInt(), group.mid(5, group.indexOf('\n') - 5).toInt());
            QTRY_COMPARE_WITH_TIMEOUT(openButton()->text(), QStringLiteral("&Close"), 2000); // no click
        }
        expectOpen();
        const termios t = line.settings();
        QCOMPARE(int(cfgetispeed(&t)), speed);
        // A pseudo-terminal always has 8 bits and no parity, whatever it is told (the kernel's
        // pty driver sets them back); what the port was told is checked below.
        QCOMPARE(bool(t.c_cflag & CSTOPB), twoStops);
        QCOMPARE(bool(t.c_cflag & CRTSCTS), hardware);
        QCOMPARE(bool(t.c_iflag & IXON) && bool(t.c_iflag & IXOFF), software);
        openButton()->click();
        expectClosed();

        QStringList problems;
        QSettings file(QStringLiteral("fyro.ini"), QSettings::IniFormat);
        const settings::LineOptions options = settings::readLine(file, &problems);
        QCOMPARE(problems, QStringList());
        QSerialPort port;
        QStringList said;
        QVERIFY(port_control::openPort(port, line.path(), QStringLiteral("9600"), options.settings, &said));
        QVERIFY2(said == refused, qPrintable(said.join(", ")));
        Q_UNUSED(size);
        Q_UNUSED(parity);
    }

    // A reader that ends its codes with a terminator: two codes in one burst are two codes,
    // handed over long before the silence would end them.
    void terminatorFraming()
    {
        PtyLine line;
        Worker w(line.path(), 2000000, SilenceFramer::Frame::CrLf);
        QVERIFY(w.thread.isRunning());
        QVERIFY(line.write("A-1\r\nB-2\r\nC-"));
        QTRY_COMPARE_WITH_TIMEOUT(w.rx.codes.size(), 2, 1000);
        QCOMPARE(w.rx.codes, (QList<QByteArray>{"A-1", "B-2"}));
        QVERIFY(line.write("3\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(w.rx.codes.size(), 3, 1000);
        QCOMPARE(w.rx.codes.last(), QByteArray("C-3"));
        QVERIFY(w.rx.allTerminated);
    }

    // The tray entry toggles the same port; a second open reads port and rate afresh.
    void openCloseOpenAgain()
    {
        PtyLine first, second;
        Dialog* d = m_fx.start({first.path(), second.path()});
        trayOpen()->trigger();
        expectOpen();
        termios t = first.settings();
        QCOMPARE(int(cfgetispeed(&t)), int(B9600));
        trayOpen()->trigger();
        expectClosed();
        child<QComboBox>(d, "m_port")->setCurrentIndex(1);
        child<QComboBox>(d, "m_baud")->setCurrentText(QStringLiteral("38400"));
        openButton()->click();
        expectOpen();
        t = second.settings();
        QCOMPARE(int(cfgetispeed(&t)), int(B38400));
    }

    void framing_data()
    {
        QTest::addColumn<int>("waitTimes");
        QTest::addColumn<QList<QByteArray>>("writes"); // an empty entry is a pause of 150 ms
        QTest::addColumn<QList<QByteArray>>("codes");
        QTest::newRow("one burst") << 20000 << QList<QByteArray>{"abc"} << QList<QByteArray>{"abc"};
        QTest::newRow("NUL inside") << 20000 << QList<QByteArray>{QByteArray("a\0b", 3)}
                                    << QList<QByteArray>{QByteArray("a\0b", 3)};
        QTest::newRow("two bursts apart")
            << 20000 << QList<QByteArray>{"first", "", "second"} << QList<QByteArray>{"first", "second"};
        QTest::newRow("parts within the silence")
            << 400000 << QList<QByteArray>{"12", "", "34", "", "56"} << QList<QByteArray>{"123456"};
    }
    void framing()
    {
        QFETCH(int, waitTimes);
        QFETCH(QList<QByteArray>, writes);
        QFETCH(QList<QByteArray>, codes);
        PtyLine line;
        Worker w(line.path(), waitTimes);
        QVERIFY(w.thread.isRunning());
        for (const QByteArray& part : writes) {
            if (part.isEmpty())
                QTest::qWait(150);
            else
                QVERIFY(line.write(part));
        }
        QTRY_COMPARE_WITH_TIMEOUT(w.rx.codes.size(), codes.size(), 5000);
        QTest::qWait(waitTimes / 1000 + 50);
        QCOMPARE(w.rx.codes, codes);
        QVERIFY(w.rx.allTerminated);
    }

    // Bytes that came while the port was closed are old news: the next open does not type them.
    void scannedWhileClosedIsNotTypedLater()
    {
        PtyLine line;
        {
            Worker w(line.path(), 20000);
        }
        QVERIFY(line.write("stale"));
        QTest::qWait(50);
        Worker w(line.path(), 20000);
        QVERIFY(line.write("fresh"));
        QTRY_COMPARE_WITH_TIMEOUT(w.rx.codes.size(), 1, 5000);
        QTest::qWait(100);
        QCOMPARE(w.rx.codes, QList<QByteArray>{"fresh"});
    }

    // The reader held back in the middle of a code, as a busy machine does: the time it could
    // not run is no silence on the line, and the code arrives whole.
    // The reader held back in the middle of a code, as a busy machine does: the time it could
    // not run is no silence on the line, and the code arrives whole. (That the silence running out
    // while the reader is held still ends a code is in the framer's table: a hold strong enough to
    // keep the reader from its timer holds the kernel's delivery of the bytes as well.)
    void heldBackReader()
    {
        constexpr int gapMs = 2;
        if (sysconf(_SC_NPROCESSORS_ONLN) < 2)
            QSKIP("needs two processors: one to hold, one for the line");
        int staged = 0;
        for (int round = 0; round < 12 && staged < 4; ++round) {
            PtyLine line;
            Worker w(line.path(), 40000);
            QVERIFY(w.thread.isRunning());
            QTest::qWait(50);
            const pid_t reader = readerTid();
            QVERIFY(reader > 0);
            QVERIFY(pin(0, 1));
            const QByteArray first = "FIRST-" + QByteArray::number(round) + "-", second = "SECOND-HALF";
            QElapsedTimer apart;
            QVERIFY(line.write(first));
            apart.start();
            QTest::qWait(10); // the reader has the first half and waits for more
            qint64 apartMs = 0;
            const bool held = holdBack(reader, 150, [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
                line.write(second);
                apartMs = apart.elapsed();
            });
            if (!held)
                QSKIP("the reader cannot be held back here");
            QTRY_VERIFY_WITH_TIMEOUT(w.rx.codes.join().size() == first.size() + second.size(), 5000);
            // Where this thread was itself late to write, the gap was not the one staged: no case.
            if (qAbs(apartMs - 10 - gapMs) > 20)
                continue;
            ++staged;
            QCOMPARE(w.rx.codes, QList<QByteArray>{first + second});
        }
        cpu_set_t all;
        CPU_ZERO(&all);
        for (int c = 0; c < CPU_SETSIZE && c < sysconf(_SC_NPROCESSORS_ONLN); ++c)
            CPU_SET(c, &all);
        ::sched_setaffinity(0, sizeof all, &all);
        if (staged == 0)
            QSKIP("the machine was too busy to write the two halves close together");
    }

    // Longer than the first block, it is still one code; longer than the longest, none, and said.
    void longBurstsAreWholeOrNone()
    {
        PtyLine line;
        Worker w(line.path(), 50000);
        // Taken on this thread, as the dialog takes it: the signal comes from the worker's.
        QList<qint64> tooLong;
        QObject::connect(&w.thread, &SerialThread::sig_codeTooLong, &w.rx,
                         [&](qint64 bytes) { tooLong << bytes; });
        QByteArray burst(12000, '\0');
        for (int i = 0; i < burst.size(); ++i)
            burst[i] = char(i * 7 % 251);
        QVERIFY(line.write(burst));
        QTRY_COMPARE_WITH_TIMEOUT(w.rx.codes.size(), 1, 5000);
        QCOMPARE(w.rx.codes.first(), burst);
        QVERIFY(w.rx.allTerminated);
        QVERIFY(line.write(QByteArray(1024 * 1024, 'M')));
        QTRY_COMPARE_WITH_TIMEOUT(tooLong.size(), 1, 10000);
        QVERIFY(tooLong.first() >= 1024 * 1024); // the pty may add what came late
        QCOMPARE(w.rx.codes.size(), 1);
    }

    // The whole process stopped (SIGSTOP, as a frozen session or Ctrl+Z does) in the middle of a
    // code, while the reader sends the rest of it and twenty more, then continued. The child that
    // stops it writes them, the reader's silence running out long before the continue.
    void stoppedProcess_data()
    {
        QTest::addColumn<bool>("terminated");
        QTest::newRow("terminator: every code exact") << true;
        QTest::newRow("silence alone: said once") << false;
    }
    void stoppedProcess()
    {
        QFETCH(bool, terminated);
        const auto frame = terminated ? SilenceFramer::Frame::CrLf : SilenceFramer::Frame::Silence;
        const QByteArray end = terminated ? "\r\n" : "";
        PtyLine line;
        Worker w(line.path(), 50000, frame);
        int told = 0;
        connect(&w.thread, &SerialThread::sig_stoppedWhileReading, this, [&told] { ++told; });
        QList<QByteArray> sent{"FIRST-HALF-SECOND-HALF"};
        QList<QByteArray> writes{"SECOND-HALF" + end};
        for (int i = 0; i < 20; ++i) {
            sent << "CODE-" + QByteArray::number(i);
            writes << sent.last() + end;
        }
        QTest::qWait(50);
        QVERIFY(line.write("FIRST-HALF-"));
        QTest::qWait(10); // the reader has the first half and waits for the rest
        const pid_t test = ::getpid();
        const pid_t stopper = ::fork();
        if (stopper == 0) { // only calls a signal handler could make, in a copy of a threaded process
            ::kill(test, SIGSTOP);
            const timespec gap{0, 100 * 1000 * 1000}, apart{0, 5 * 1000 * 1000};
            ::nanosleep(&gap, nullptr);
            for (const QByteArray& bytes : std::as_const(writes)) {
                line.write(bytes);
                ::nanosleep(&apart, nullptr);
            }
            ::nanosleep(&gap, nullptr);
            ::kill(test, SIGCONT);
            ::_exit(0);
        }
        QVERIFY(stopper > 0);
        int status = 0;
        QCOMPARE(::waitpid(stopper, &status, 0), stopper);
        QTest::qWait(300);
        if (terminated) {
            QCOMPARE(w.rx.codes, sent);
            QCOMPARE(told, 0);
        } else {
            QCOMPARE(w.rx.codes.join(), sent.join()); // nothing lost, however framed
            QCOMPARE(told, 1);
        }
    }

    void stopMidBurstDropsTheCode()
    {
        PtyLine line;
        Worker w(line.path(), 2000000); // two seconds of silence needed
        QVERIFY(line.write("unfinished"));
        QTest::qWait(100);
        w.stop();
        QTest::qWait(50);
        QCOMPARE(w.rx.codes.size(), 0);
    }

    void stopRightAfterStart()
    {
        PtyLine line;
        Worker w(line.path(), 1000);
        w.stop();
        QVERIFY(w.thread.isFinished());
        QCOMPARE(w.port.thread(), QThread::currentThread()); // handed back
    }

    // RFC 2217's telnet framing: commands out of the data, each question answered once, the
    // line's settings sent when the server agrees to the com port option.
    void telnetStream_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("reply");
        const QByteArray settings("SET");
        QTest::newRow("plain") << QList<QByteArray>{"AB\r\n"} << QByteArray("AB\r\n") << QByteArray();
        QTest::newRow("doubled IAC is one data byte")
            << QList<QByteArray>{bytes({'A', 255, 255, 'B'})} << bytes({'A', 255, 'B'}) << QByteArray();
        QTest::newRow("IAC split between reads")
            << QList<QByteArray>{bytes({'A', 255}), bytes({255, 'B', 255}), bytes({253}), bytes({1, 'C'})}
            << bytes({'A', 255, 'B', 'C'}) << bytes({255, 252, 1});
        QTest::newRow("DO echo refused once") << QList<QByteArray>{bytes({255, 253, 1, 255, 253, 1, 'X'})}
                                              << QByteArray("X") << bytes({255, 252, 1});
        QTest::newRow("WILL echo refused, WILL binary taken")
            << QList<QByteArray>{bytes({255, 251, 1, 255, 251, 0, 255, 251, 3})} << QByteArray()
            << bytes({255, 254, 1});
        QTest::newRow("DO com port sends the settings once")
            << QList<QByteArray>{bytes({255, 253, 44, 'Z', 255, 253, 44})} << QByteArray("Z") << settings;
        QTest::newRow("server's news skipped, IAC inside too")
            << QList<QByteArray>{bytes({'1', 255, 250, 44, 107, 255, 255, 0}),
                                 bytes({255, 240, '2', 255, 241})}
            << QByteArray("12") << QByteArray();
        QTest::newRow("NUL and GS are data") << QList<QByteArray>{QByteArray("A\0\x1d"
                                                                             "B",
                                                                             4)}
                                             << QByteArray("A\0\x1d"
                                                           "B",
                                                           4)
                                             << QByteArray();
    }
    void telnetStream()
    {
        QFETCH(QList<QByteArray>, reads);
        TelnetStream stream("SET");
        QByteArray data, reply;
        for (const QByteArray& read : reads)
            stream.take(read.constData(), int(read.size()), &data, &reply);
        QTEST(data, "data");
        QTEST(reply, "reply");
    }

    void rfc2217Settings()
    {
        port_control::LineSettings line;
        line.dataBits = QSerialPort::Data7;
        line.parity = QSerialPort::EvenParity;
        line.flow = QSerialPort::HardwareControl;
        const auto sb = [](std::initializer_list<int> v) {
            return bytes({255, 250, 44}) + bytes(v) + bytes({255, 240});
        };
        // 2400 is 00 00 09 60; a rate with a 255 among its bytes has it doubled.
        QCOMPARE(TelnetStream::lineSettings(2400, line),
                 sb({1, 0, 0, 9, 0x60}) + sb({2, 7}) + sb({3, 3}) + sb({4, 1}) + sb({5, 3}));
        QCOMPARE(TelnetStream::lineSettings(0xff, {}).left(10), sb({1, 0, 0, 0, 255, 255}).left(10));
    }

    // A raw network reader: codes as from a port, a close right after a code loses nothing, and
    // a broken connection is made again by the reader itself.
    void networkReader()
    {
        LocalServer server;
        NetReader reader;
        NetLine& line = reader.line;
        SerialThread& thread = reader.thread;
        Receiver& rx = reader.rx;
        QAtomicInt lost = 0, back = 0;
        QObject::connect(&thread, &SerialThread::sig_netLost, &rx, [&] { lost.ref(); });
        QObject::connect(&thread, &SerialThread::sig_netBack, &rx, [&] { back.ref(); });
        QAtomicInt opened = 0;
        QObject::connect(&thread, &SerialThread::sig_netOpened, &rx, [&] { opened.ref(); });
        QString why;
        QVERIFY(!line.prepare(QStringLiteral("tcp://127.0.0.1"), 9600, {}, &why));
        QVERIFY(why.contains(QLatin1String("tcp://HOST:PORT")));
        QVERIFY(line.prepare(server.url("tcp"), 9600, {}, &why));
        thread.startReading(); // the thread looks the host up and connects
        QVERIFY(server.accept());
        QTRY_COMPARE_WITH_TIMEOUT(int(opened), 1, 3000);
        QVERIFY(server.send("4006381333931\r\nAB\x1d"
                            "CD\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(rx.codes,
                                  (QList<QByteArray>{"4006381333931", "AB\x1d"
                                                                      "CD"}),
                                  3000);
        // No terminator, and the server goes at once: the code is whole all the same.
        QVERIFY(server.send("LAST"));
        server.drop();
        QTRY_COMPARE_WITH_TIMEOUT(rx.codes.size(), 3, 3000);
        QCOMPARE(rx.codes.last(), QByteArray("LAST"));
        QTRY_COMPARE_WITH_TIMEOUT(int(lost), 1, 3000);
        QVERIFY(server.accept(5000));
        QTRY_COMPARE_WITH_TIMEOUT(int(back), 1, 3000);
        QVERIFY(server.send("AGAIN\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(rx.codes.size(), 4, 3000);
        QCOMPARE(rx.codes.last(), QByteArray("AGAIN"));
        QCOMPARE(int(lost), 1);
        QVERIFY(rx.allTerminated);
        // Close while the connection is being made again ends at once.
        server.drop();
        QTRY_COMPARE_WITH_TIMEOUT(int(lost), 2, 3000);
        QElapsedTimer t;
        t.start();
        thread.stopThread();
        thread.join();
        QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
    }

    // Servers that send telnet's own bytes without end: a flood of NOPs for two seconds (a
    // real-time reader would run out of its budget, and the kernel would end the program), a
    // subnegotiation that never ends, one left open and then silence. The codes after them
    // arrive, and a dropped subnegotiation is told once.
    void hostileTelnetServers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("resynced");
        QTest::newRow("NOP flood") << "flood" << 0;
        QTest::newRow("subnegotiation without end") << "endless" << 1;
        QTest::newRow("subnegotiation left open, then silence") << "open" << 1;
    }
    void hostileTelnetServers()
    {
        QFETCH(QString, kind);
        LocalServer server;
        NetReader reader;
        NetLine& line = reader.line;
        SerialThread& thread = reader.thread;
        Receiver& rx = reader.rx;
        QAtomicInt dropped = 0;
        QObject::connect(&thread, &SerialThread::sig_lineResynced, &rx, [&] { dropped.ref(); });
        QString why;
        QVERIFY(line.prepare(server.url("rfc2217"), 9600, {}, &why));
        thread.startReading();
        QVERIFY(server.accept());
        QVERIFY(server.send("BEFORE\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(rx.codes.size(), 1, 3000);
        if (kind == QLatin1String("flood")) {
            const QByteArray nops = bytes({255, 241}).repeated(4096);
            QElapsedTimer t;
            t.start();
            qsizetype at = 0; // whole commands only: a write cut after an IAC would make data of them
            while (t.elapsed() < 2000) {
                at = (at + qMax<qsizetype>(0, server.sendSome(nops.mid(at)))) % nops.size();
                QCoreApplication::processEvents();
            }
            QVERIFY(at == 0 || server.sendAll(nops.mid(at)));
        } else if (kind == QLatin1String("endless")) {
            QVERIFY(
                server.send(bytes({255, 250, 44}) + QByteArray(2 * TelnetStream::kMaxSubnegotiation, 'j')));
        } else {
            QVERIFY(server.send(bytes({255, 250, 44, 7})));
            QTest::qWait(2500); // well past the second after which it is taken as cut off
        }
        QTest::qWait(100);
        QVERIFY(server.sendAll("\r\nAFTER\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(rx.codes.contains("AFTER"), 5000);
        QFETCH(int, resynced);
        QCOMPARE(int(dropped), resynced);
        thread.stopThread();
        thread.join();
    }

    // Through the dialog: the port as written in the list, the line's settings sent by RFC 2217,
    // a second reader on raw TCP, each code with its own form.
    void networkReadersInTheDialog()
    {
        LocalServer main, second;
        auto* keys = new RecordingInjector;
        DeliveryKit kit;
        kit.keys.reset(keys);
        kit.ownFocus = [] { return false; };
        Dialog* d = m_fx.start({QStringLiteral("ttyS0")},
                               "[comm]\nport=" + main.url("rfc2217").toUtf8() +
                                   "\n[config]\nprefix=A:\nendkey1=Enter\n[other]\nwaittimes=20000\n"
                                   "[delivery]\nmethod=type\n[line]\nbaud=2400\ndatabits=7\nparity=even\n"
                                   "[reader2]\nport=" +
                                   second.url("tcp").toUtf8() + "\nprefix=B:\n",
                               std::move(kit));
        auto* box = child<QComboBox>(d, "m_port");
        QCOMPARE(box->currentText(), main.url("rfc2217"));
        QVERIFY(box->findText(QStringLiteral("ttyS0")) >= 0);
        openButton()->click();
        QVERIFY(main.accept() && second.accept());
        // Open once the reader thread has made the connection.
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(d, "m_state")->pixmap(Qt::ReturnByValue).toImage(),
                                  picture(":/radio/pic/y.png"), 3000);
        expectOpen();
        const QByteArray hello = bytes({255, 251, 44, 255, 251, 0, 255, 253, 0, 255, 253, 3});
        QTRY_COMPARE_WITH_TIMEOUT(main.received(), hello, 3000);
        QVERIFY(main.send(bytes({255, 253, 44})));
        port_control::LineSettings line;
        line.dataBits = QSerialPort::Data7;
        line.parity = QSerialPort::EvenParity;
        QTRY_COMPARE_WITH_TIMEOUT(main.received(), hello + TelnetStream::lineSettings(2400, line), 3000);
        QVERIFY(main.send(bytes({'1', 255, 255, '2'})));
        // One byte 255 came through; alone it is no UTF-8, so it stands as U+FFFD.
        QTRY_COMPARE_WITH_TIMEOUT(keys->typed, QStringLiteral("A:1\ufffd2"), 3000);
        QVERIFY(second.send("3"));
        QTRY_COMPARE_WITH_TIMEOUT(keys->typed, QStringLiteral("A:1\ufffd2B:3"), 3000);

        auto* tray = d->findChild<QSystemTrayIcon*>();
        second.drop();
        QTRY_VERIFY2_WITH_TIMEOUT(
            tray->toolTip().contains(second.url("tcp") + QStringLiteral(": reconnecting")),
            qPrintable(tray->toolTip()), 3000);
        QVERIFY(second.accept());
        QTRY_VERIFY2_WITH_TIMEOUT(tray->toolTip().contains(second.url("tcp") + QStringLiteral(": open")),
                                  qPrintable(tray->toolTip()), 3000);
        openButton()->click();
        expectClosed();
        QCOMPARE(box->currentText(), main.url("rfc2217"));
    }

    // No server at the address: Open fails at once with the system's reason, as for a device.
    void networkReaderRefused()
    {
        quint16 free;
        {
            LocalServer gone;
            free = quint16(gone.url("tcp").section(QLatin1Char(':'), -1).toUInt());
        }
        Dialog* d = m_fx.start({}, QStringLiteral("[comm]\nport=tcp://127.0.0.1:%1\n").arg(free).toUtf8());
        d->show();
        const auto boxes = boxesDuring([&] {
            openButton()->click();
            QTRY_COMPARE_WITH_TIMEOUT(openButton()->text(), QStringLiteral("&Open"), 3000);
        });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Open failed\nThe system says: ") +
                                    QString::fromLocal8Bit(std::strerror(ECONNREFUSED)));
        expectClosed();
    }

    // An unplugged device: the dialog closes the port as its Close path does, once.
    void hangUpClosesThePort()
    {
        auto line = std::make_unique<PtyLine>();
        m_fx.start({line->path()});
        openButton()->click();
        expectOpen();
        line->hangUp();
        QTRY_COMPARE_WITH_TIMEOUT(openButton()->text(), QStringLiteral("&Open"), 5000);
        expectClosed();
        // Opening works again on a new line.
        PtyLine again;
        child<QComboBox>(m_fx.dialog(), "m_port")->addItem(again.path());
        child<QComboBox>(m_fx.dialog(), "m_port")->setCurrentIndex(1);
        openButton()->click();
        expectOpen();
    }

    // Two readers at once, each with its own prefix and end key: their codes in the order they
    // were complete; one unplugged while the other goes on, and the tray's tool tip says which.
    void severalReaders()
    {
        PtyLine first;
        auto second = std::make_unique<PtyLine>();
        QVERIFY(first.ok() && second->ok());
        auto* keys = new RecordingInjector;
        DeliveryKit kit;
        kit.keys.reset(keys);
        kit.ownFocus = [] { return false; };
        Dialog* d = m_fx.start({first.path()},
                               "[config]\nencoding=UTF8\nprefix=A:\nendkey1=Enter\n[other]\nwaittimes=20000\n"
                               "[delivery]\nmethod=type\n[reader2]\nport=" +
                                   second->path().toUtf8() + "\nprefix=\"B: \"\nendkey1=Tab\n",
                               std::move(kit));
        openButton()->click();
        expectOpen();
        auto* tray = d->findChild<QSystemTrayIcon*>();
        QVERIFY2(tray->toolTip().contains(QStringLiteral("[reader2] %1: open").arg(second->path())),
                 qPrintable(tray->toolTip()));
        QVERIFY(first.write("1"));
        QTest::qWait(100);
        QVERIFY(second->write("2"));
        QTest::qWait(100);
        QVERIFY(first.write("3"));
        QTRY_COMPARE_WITH_TIMEOUT(keys->typed, QStringLiteral("A:1B: 2A:3"), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(keys->events.size() >= 9, 2000);
        const std::vector<RecordingInjector::Event> ends{keys->events[1], keys->events[4], keys->events[7]};
        QCOMPARE(ends[0].vk, int(vk::Enter));
        QCOMPARE(ends[1].vk, int(vk::Tab));
        QCOMPARE(ends[2].vk, int(vk::Enter));

        second->hangUp();
        QTRY_VERIFY2_WITH_TIMEOUT(
            tray->toolTip().contains(QStringLiteral("[reader2] %1: closed").arg(second->path())),
            qPrintable(tray->toolTip()), 3000);
        QVERIFY(first.write("4"));
        QTRY_COMPARE_WITH_TIMEOUT(keys->typed, QStringLiteral("A:1B: 2A:3A:4"), 3000);
        expectOpen();
        openButton()->click();
        expectClosed();
    }

    // A scale that answers only when asked: the question goes out at Open and on the timer, each
    // answer is a weight; one that stops answering is said once; Ask now asks at once.
    void aReaderThatMustBeAsked()
    {
        PtyLine first, scale;
        QVERIFY(first.ok() && scale.ok());
        auto* keys = new RecordingInjector;
        DeliveryKit kit;
        kit.keys.reset(keys);
        kit.ownFocus = [] { return false; };
        Dialog* d = m_fx.start(
            {first.path()},
            "[config]\nencoding=UTF8\nsuffix=|\n[other]\nwaittimes=20000\n[delivery]\nmethod=type\n"
            "[reader2]\nport=" +
                scale.path().toUtf8() + "\nask=W<CR>\naskevery=300\naskwait=400\nframe=crlf\nformat=weight\n",
            std::move(kit));
        d->show();
        openButton()->click();
        expectOpen();
        int answers = 0;
        QByteArray asked;
        // The scale: each question answered with the next weight.
        QTimer scaleSide;
        connect(&scaleSide, &QTimer::timeout, this, [&] {
            asked += scale.read();
            while (asked.contains('\r') && answers < 3) {
                asked.remove(0, asked.indexOf('\r') + 1);
                QVERIFY(
                    scale.write(QByteArray("ST,GS,+000") + QByteArray::number(answers + 1) + ".250kg\r\n"));
                ++answers;
            }
        });
        scaleSide.start(20);
        QTRY_COMPARE_WITH_TIMEOUT(keys->typed, QStringLiteral("1.250|2.250|3.250|"), 3000);
        // It answers no more: said once, however often it is asked.
        QTRY_VERIFY2_WITH_TIMEOUT(
            noticeText().contains(QLatin1String("did not answer its question within 400 ms")),
            qPrintable(noticeText()), 3000);
        scaleSide.stop();
        QTest::qWait(700);
        QVERIFY(scale.read().count('\r') >= 2); // still asked on the timer
        QAction* ask = nullptr;
        for (QAction* a : d->findChildren<QAction*>())
            if (a->text() == QStringLiteral("As&k now"))
                ask = a;
        QVERIFY(ask && ask->isVisible());
        QByteArray more;
        ask->trigger();
        QTRY_VERIFY2_WITH_TIMEOUT((more += scale.read()).contains("W\r"), more.toHex().constData(), 500);
        openButton()->click();
        expectClosed();
    }

    // A reader named by its USB identity is found on whichever device it has: unplugged and
    // plugged again under another name, it is opened there; a model with no such device is said.
    void readerByItsUsbIdentity()
    {
        PtyLine first;
        auto second = std::make_unique<PtyLine>();
        PtyLine third;
        QVERIFY(first.ok() && second->ok() && third.ok());
        auto* keys = new RecordingInjector;
        DeliveryKit kit;
        kit.keys.reset(keys);
        kit.ownFocus = [] { return false; };
        Dialog* d = m_fx.start(
            {first.path()},
            "[config]\nencoding=UTF8\nprefix=A:\n[other]\nwaittimes=20000\n[delivery]\nmethod=type\n"
            "[reader2]\nport=usb:1A86:7523:SN2\nprefix=B:\n[reader3]\nport=usb:0403:6001\n",
            std::move(kit));
        d->show();
        PortInfo scanner = fakePort(second->path());
        scanner.usb = QStringLiteral("1a86:7523:SN2");
        PortInfo other = fakePort(QStringLiteral("ttyUSB7"));
        other.usb = QStringLiteral("1a86:7523:SN9"); // the same model, another serial number
        FakePorts::set({fakePort(first.path()), other, scanner});
        openButton()->click();
        expectOpen();
        QTRY_VERIFY2(
            noticeText().contains(QStringLiteral("[reader3] usb:0403:6001 could not be opened: no such "
                                                 "device is plugged in.")),
            qPrintable(noticeText()));
        QVERIFY(second->write("2"));
        QTRY_COMPARE_WITH_TIMEOUT(keys->typed, QStringLiteral("B:2"), 3000);

        second->hangUp();
        auto* tray = d->findChild<QSystemTrayIcon*>();
        QTRY_VERIFY2_WITH_TIMEOUT(
            tray->toolTip().contains(QStringLiteral("[reader2] usb:1A86:7523:SN2: closed")),
            qPrintable(tray->toolTip()), 3000);
        second.reset();
        PortInfo back = fakePort(third.path());
        back.usb = QStringLiteral("1a86:7523:SN2");
        FakePorts::set({fakePort(first.path()), other, back});
        QTRY_VERIFY2_WITH_TIMEOUT(
            tray->toolTip().contains(QStringLiteral("[reader2] usb:1A86:7523:SN2: open")),
            qPrintable(tray->toolTip()), 8000);
        QTest::qWait(200);
        QVERIFY(third.write("3"));
        QTRY_COMPARE_WITH_TIMEOUT(keys->typed, QStringLiteral("B:2B:3"), 3000);
        openButton()->click();
        expectClosed();
    }

    // A reader named on the dialog's own port is refused for that reason, not for the lock's.
    void readerOnTheDialogsOwnPort()
    {
        PtyLine line;
        Dialog* d = m_fx.start({line.path()}, "[reader2]\nport=" + line.path().toUtf8() + "\n");
        d->show();
        openButton()->click();
        expectOpen();
        QTRY_VERIFY2(
            noticeText().contains(QStringLiteral("[reader2] %1 could not be opened: it is already open "
                                                 "as the dialog's port.")
                                      .arg(line.path())),
            qPrintable(noticeText()));
        openButton()->click();
        expectClosed();
    }

    void manyCyclesWhileDataFlows()
    {
        PtyLine line;
        m_fx.start({line.path()}, "[other]\nwaittimes=500\n");
        std::atomic<bool> flowing{true};
        std::thread writer([&] {
            while (flowing.load()) {
                line.write("0123456789");
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
        g_warnings.clear();
        g_previous = qInstallMessageHandler(recordWarnings);
        for (int i = 0; i < 200; ++i) {
            openButton()->click();
            QCoreApplication::processEvents();
            openButton()->click();
            QCoreApplication::processEvents();
        }
        qInstallMessageHandler(g_previous);
        flowing = false;
        writer.join();
        expectClosed();
        QCOMPARE(g_warnings.filter("QSocketNotifier"), QStringList());
        QCOMPARE(g_warnings.filter("thread", Qt::CaseInsensitive), QStringList());
    }
};

QTEST_MAIN(SerialTest)
#include "tst_serial.moc"
