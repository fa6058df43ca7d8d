// A long day at the counter in a few seconds: 10,000 codes through a pseudo-terminal, the real
// worker, the dialog and its delivery queue, into a target that pastes at once. Each code is sent
// as soon as the one before it has been pasted, the highest rate the silence allows.
#include "delivery/delivery_queue.h"
#include "delivery/paste_delivery.h"
#include "pty_line.h"
#include "test_support.h"
#include "way_in/key_injector.h"

#include <QClipboard>
#include <QPushButton>
#include <cstdio>
#include <unistd.h>

namespace
{

long residentKiB()
{
    long pages = 0, resident = 0;
    if (FILE* f = fopen("/proc/self/statm", "r")) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

QStringList g_messages;
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages << text;
}

// A target application that fetches every paste at once: it notes the clipboard at Ctrl+V and
// tells the queue the paste was fetched, as the X11 watch would; the code is whole at its Enter.
class InstantTarget : public KeyInjector
{
public:
    InstantTarget(ManualFetchWatch* watch, std::function<void(const QString&)> pasted)
        : m_watch(watch), m_pasted(std::move(pasted))
    {
    }
    bool canSendKeys() const override { return true; }
    void press(int key) override
    {
        if (key == vk::V)
            m_text = QGuiApplication::clipboard()->text();
    }
    void release(int key) override
    {
        if (key == vk::V)
            m_watch->fetch();
        if (key == vk::Enter)
            m_pasted(m_text);
    }

private:
    ManualFetchWatch* m_watch;
    std::function<void(const QString&)> m_pasted;
    QString m_text;
};

} // namespace

class SoakTest : public QObject
{
    Q_OBJECT
private slots:
    void tenThousandCodes()
    {
        constexpr int kCodes = 10000;
        TempCwd dir;
        PtyLine line;
        QVERIFY(line.ok());
        dir.writeIni("[other]\nwaittimes=1000\n[config]\nencoding=UTF8\nendkey1=Enter\n");
        usePorts({line.path()});
        auto watch = std::make_shared<ManualFetchWatch>();

        auto code = [](int i) { return QStringLiteral("SOAK-%1-\u00e9").arg(i, 5, 10, QLatin1Char('0')); };
        // Checked as they come, not kept: the test's own memory must not grow either.
        int arrived = 0;
        QString firstWrong;
        long kibAtThousand = 0;
        QEventLoop loop;
        DeliveryKit kit;
        kit.fetches = watch;
        kit.keys = std::make_unique<InstantTarget>(watch.get(), [&](const QString& t) {
            if (t != code(arrived) && firstWrong.isEmpty())
                firstWrong = QStringLiteral("code %1 arrived as %2").arg(arrived).arg(t);
            ++arrived;
            if (arrived == 1000)
                kibAtThousand = residentKiB();
            if (arrived < kCodes)
                line.write(code(arrived).toUtf8());
            else
                loop.quit();
        });
        const std::unique_ptr<Dialog> dialog = newDialog(std::move(kit));
        Dialog& d = *dialog;

        // Everything the program writes out, through the message log or straight to the
        // standard streams, is kept to be searched for scanned data.
        const QString out = dir.file(QStringLiteral("out.txt"));
        fflush(stdout);
        fflush(stderr);
        const int savedOut = dup(1), savedErr = dup(2);
        FILE* sink = fopen(QFile::encodeName(out).constData(), "w");
        QVERIFY(sink);
        dup2(fileno(sink), 1);
        dup2(fileno(sink), 2);
        const QtMessageHandler testLog = qInstallMessageHandler(keepMessage);

        child<QPushButton>(&d, "m_open")->click();
        QTimer::singleShot(0, [&] { line.write(code(0).toUtf8()); });
        QTimer::singleShot(300000, &loop, &QEventLoop::quit); // only against a hang
        QElapsedTimer clock;
        clock.start();
        loop.exec();
        const qint64 ms = clock.elapsed();
        const long kibAtEnd = residentKiB();
        child<QPushButton>(&d, "m_open")->click();

        qInstallMessageHandler(testLog);
        fflush(stdout);
        fflush(stderr);
        dup2(savedOut, 1);
        dup2(savedErr, 2);
        fclose(sink);
        qInfo("%d codes in %lld ms (%.0f per second); resident %ld KiB after 1000, %ld KiB after %d", arrived,
              ms, arrived * 1000.0 / double(std::max<qint64>(1, ms)), kibAtThousand, kibAtEnd, kCodes);

        QCOMPARE(arrived, kCodes);
        QVERIFY2(firstWrong.isEmpty(), qPrintable(firstWrong));
#ifndef __SANITIZE_ADDRESS__
        // (Under AddressSanitizer freed memory is held back on purpose; its leak check stands in.)
        QVERIFY2(kibAtEnd - kibAtThousand < 512, "memory grew by more than 512 KiB over 9000 codes");
#endif

        QFile logged(out);
        QVERIFY(logged.open(QIODevice::ReadOnly));
        const QByteArray streams = logged.readAll();
        QVERIFY2(!streams.contains("SOAK-"), streams.left(200).constData());
        for (const QString& m : g_messages)
            QVERIFY2(!m.contains(QLatin1String("SOAK-")), qPrintable(m));
    }
};

QTEST_MAIN(SoakTest)
#include "tst_soak.moc"
