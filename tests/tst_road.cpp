// The whole road on a real X server: bytes on a pseudo-terminal, the real worker, the real
// delivery with XTest, and a real target application receiving the pastes and the end keys.
#include "keys/delivery_queue.h"
#include "keys/key_injector.h"
#include "pty_line.h"
#include "test_support.h"

#include <QClipboard>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <thread>

class RoadTest : public QObject
{
    Q_OBJECT
    QProcess m_target;
    QString m_out;
    std::unique_ptr<TempCwd> m_cwd;

    bool run(const QString& program, const QStringList& args)
    {
        return QProcess::execute(program, args) == 0;
    }

    // Starts the target and gives it the keyboard focus.
    void startTarget(const QString& mode)
    {
        m_out = m_cwd->file(QStringLiteral("target.txt"));
        m_target.start(QStringLiteral(FYRO_TARGET), {mode, m_out});
        QVERIFY(m_target.waitForStarted());
        QVERIFY(run("xdotool", {"search", "--sync", "--name", "^fyro-target$", "windowactivate", "--sync"}));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_out), 5000);
        QTest::qWait(200);
    }
    QString target() const
    {
        QFile f(m_out);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The dialog, never shown, so the target keeps the focus.
    std::unique_ptr<Dialog> dialogOn(const QString& port, const QByteArray& ini)
    {
        m_cwd->writeIni(ini);
        usePorts({port});
        return std::make_unique<Dialog>();
    }

    void twoHundredCodes()
    {
        PtyLine line;
        auto d = dialogOn(line.path(), "[other]\nwaittimes=1000\n[config]\nendkey1=Enter\nencoding=UTF8\n");
        startTarget(QStringLiteral("lines"));
        child<QPushButton>(d.get(), "m_open")->click();
        QStringList sent;
        std::thread device([&] {
            for (int i = 0; i < 200; ++i) {
                const QByteArray code = "CODE-" + QByteArray::number(1000 + i);
                line.write(code);
                std::this_thread::sleep_for(std::chrono::microseconds(2000 + (i % 2) * 1000));
            }
        });
        for (int i = 0; i < 200; ++i)
            sent << QStringLiteral("CODE-%1").arg(1000 + i);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000 && target().split('\n', Qt::SkipEmptyParts).size() < 200)
            QTest::qWait(50);
        device.join();
        QTest::qWait(500);
        const QStringList got = target().split('\n', Qt::SkipEmptyParts);
        if (got != sent) {
            for (int i = 0; i < std::max(got.size(), sent.size()); ++i)
                if (got.value(i) != sent.value(i)) {
                    qWarning() << "first difference at" << i << got.mid(std::max(0, i - 2), 5);
                    break;
                }
        }
        QCOMPARE(got, sent);
    }

private slots:
    void init() { m_cwd = std::make_unique<TempCwd>(); }
    void cleanup()
    {
        m_target.kill();
        m_target.waitForFinished();
        m_cwd.reset();
    }

    void pasteTabAndEnterReachTheTarget()
    {
        startTarget(QStringLiteral("fields"));
        DeliveryQueue queue(QGuiApplication::clipboard(), [] { return DeliveryForm{"<", ">", 1, 2, 0}; });
        QVERIFY(queue.injector().canSendKeys());
        char* b = new char[5000];
        qstrcpy(b, "\xc3\xa9t\xc3\xa9");
        queue.enqueue(b);
        QTRY_VERIFY_WITH_TIMEOUT(target().contains(QStringLiteral("first=<\u00e9t\u00e9>\n")), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(target().contains("focus=second"), 5000);

        DeliveryQueue enter(QGuiApplication::clipboard(), [] { return DeliveryForm{"", "", 1, 0, 1}; });
        b = new char[5000];
        qstrcpy(b, "next");
        QTest::qWait(400);
        enter.enqueue(b);
        QTRY_VERIFY_WITH_TIMEOUT(target().contains("second=next\n"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(target().contains("enters=1"), 5000);
    }

    void wholeRoadUsLayout()
    {
        QVERIFY(run("setxkbmap", {"us"}));
        twoHundredCodes();
    }

    void wholeRoadGermanLayout()
    {
        QVERIFY(run("setxkbmap", {"de"}));
        twoHundredCodes();
        run("setxkbmap", {"us"});
    }
};

QTEST_MAIN(RoadTest)
#include "tst_road.moc"
