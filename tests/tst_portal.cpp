// The RemoteDesktop portal way in, against a stand-in for the portal's documented D-Bus interface
// on a private session bus (portal/portal_double.py): the calls a session takes, the keysyms of
// a text and of the end keys, the user's no, and the portal going away.
#include "delivery/delivery_queue.h"
#include "delivery/key_strokes.h"
#include "way_in/key_injector.h"
#include "way_in/platform_kit.h"
#include "way_in/portal/portal_keyboard.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class PortalTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_portal;

    QString log() const { return m_dir.filePath(QStringLiteral("calls")); }
    QStringList calls() const
    {
        QFile f(log());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeAll(QStringLiteral("owned"));
        return lines;
    }
    bool startPortal(const char* answer)
    {
        QFile::remove(log());
        m_portal.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(FYRO_PORTAL_DOUBLE), log(), QString::fromLatin1(answer)});
        if (!m_portal.waitForStarted())
            return false;
        for (int i = 0; i < 100; ++i) {
            QFile f(log());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains("owned"))
                return true;
            QTest::qWait(50);
        }
        return false;
    }
    void stopPortal()
    {
        m_portal.kill();
        m_portal.waitForFinished();
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs a private session bus (run under dbus-run-session)");
    }
    void cleanup() { stopPortal(); }

    void consentGiven()
    {
        QVERIFY(startPortal("yes"));
        QVERIFY(PortalKeyboard::available());
        PortalKeyboard keys;
        QCOMPARE(keys.typeText(U"A"), size_t(0)); // nothing before the user's answer
        QTRY_COMPARE(keys.state(), PortalKeyboard::State::Ready);
        QCOMPARE(keys.typeText(U"a\u00e9\u6771"), size_t(3));
        sendEndKey(keys, 1);
        sendEndKey(keys, 2);
        QCOMPARE(keys.typeText(U"Z"), size_t(1));
        QTRY_COMPARE(calls().size(), 3 + 2 * 3 + 4 + 2);
        const QStringList c = calls();
        QVERIFY2(c[0].startsWith(QStringLiteral("CreateSession ")), qPrintable(c[0]));
        QVERIFY2(c[1].startsWith(QStringLiteral("SelectDevices ")) &&
                     c[1].contains(QStringLiteral("'types': 1")),
                 qPrintable(c[1]));
        QVERIFY2(c[2].startsWith(QStringLiteral("Start ")), qPrintable(c[2]));
        // Keysyms: a, e acute, the Unicode one for U+6771, Return, Tab, Z; each down then up.
        const QList<int> syms = {0x61, 0xe9, 0x1006771, 0xff0d, 0xff09, 0x5a};
        for (int i = 0; i < syms.size(); ++i) {
            for (int state : {1, 0}) {
                const QString line = c[3 + 2 * i + (1 - state)];
                QVERIFY2(line.startsWith(QStringLiteral("NotifyKeyboardKeysym ")) &&
                             line.endsWith(QStringLiteral(" %1 %2").arg(syms[i]).arg(state)),
                         qPrintable(line));
            }
        }
        // One session for the whole run.
        QCOMPARE(c.filter(QStringLiteral("CreateSession")).size(), 1);
    }

    void userSaysNo()
    {
        QVERIFY(startPortal("no"));
        PortalKeyboard keys;
        keys.prepare();
        QTRY_COMPARE(keys.state(), PortalKeyboard::State::Refused);
        QVERIFY(!keys.canSendKeys());
        QVERIFY(!keys.canType());
        QCOMPARE(keys.typeText(U"abc"), size_t(3));
        QCOMPARE(calls().filter(QStringLiteral("NotifyKeyboardKeysym")).size(), 0);
    }

    // A code that waits for the user's answer is not lost when the answer is no: it goes to the
    // clipboard, and the user is told at once, not at the next code.
    void codeWaitingWhenUserSaysNo()
    {
        QVERIFY(startPortal("slow-no"));
        // The kit the program makes for this way.
        DeliveryQueue queue(way_in::makeKit({WayIn::Portal, "wayland", QString(), false}), [] {
            return DeliveryForm{QStringLiteral("<"), QStringLiteral(">"), 1, 0, 0};
        });
        QSignalSpy told(&queue, &DeliveryQueue::keysUnavailable);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        queue.prepareKeys();
        queue.enqueue(qstrdup("CODE-1"), 6);
        QTest::qWait(300);
        QCOMPARE(told.count(), 0); // still asking
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QTRY_COMPARE(told.count(), 1);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("<CODE-1>"));
        queue.enqueue(qstrdup("CODE-2"), 6);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("<CODE-2>"));
        QCOMPARE(told.count(), 1);
        QCOMPARE(calls().filter(QStringLiteral("NotifyKeyboardKeysym")).size(), 0);
    }

    void portalGoesAway()
    {
        QVERIFY(startPortal("yes"));
        PortalKeyboard keys;
        keys.prepare();
        QTRY_COMPARE(keys.state(), PortalKeyboard::State::Ready);
        stopPortal();
        QTRY_COMPARE(keys.state(), PortalKeyboard::State::Gone);
        QVERIFY(!keys.canSendKeys());
    }

    void noPortal() { QVERIFY(!PortalKeyboard::available()); }
};

QTEST_MAIN(PortalTest)
#include "tst_portal.moc"
