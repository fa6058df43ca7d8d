// The RemoteDesktop portal way in, against a stand-in for the portal's documented D-Bus interface
// on a private session bus (portal/portal_double.py): the calls a session takes, the keysyms of
// a text and of the end keys, the user's no, and the portal going away.
#include "delivery/delivery_queue.h"
#include "delivery/key_strokes.h"
#include "ui/scan_notes.h"
#include "way_in/key_injector.h"
#include "way_in/key_table.h"
#include "way_in/platform_kit.h"
#include "way_in/portal/portal_keyboard.h"
#include "way_in/wayland/seat_keymap.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

class PortalTest : public QObject
{
    Q_OBJECT

    const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");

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
    static QString serviceFile()
    {
        return qEnvironmentVariable("XDG_DATA_HOME") +
               QStringLiteral("/dbus-1/services/org.freedesktop.portal.Desktop.service");
    }
    // A service file that lets the bus start the stand-in itself, as it starts a desktop's portal.
    bool servicePortal()
    {
        if (!QDir().mkpath(QFileInfo(serviceFile()).absolutePath()))
            return false;
        QFile file(serviceFile());
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("[D-BUS Service]\nName=org.freedesktop.portal.Desktop\n"
                                  "Exec=/usr/bin/python3 %1 %2 yes\n")
                       .arg(QStringLiteral(FYRO_PORTAL_DOUBLE), log())
                       .toUtf8());
        file.close();
        QFile::remove(log());
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")));
        return true;
    }
    // The bus's portal goes, and so does its service file, so the next test can start its own.
    void stopBusPortal()
    {
        QFile::remove(serviceFile());
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")));
        const uint pid = QDBusConnection::sessionBus().interface()->servicePid(kPortal);
        if (pid > 0)
            ::kill(pid_t(pid), SIGTERM);
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortal));
    }
    // In a run the portal cut: every code typed before the cut one was recorded delivered and
    // had all its keys sent (each is 18 characters and Return, down and up, after a Shift), and
    // the cut one is recorded so.
    static void checkCut(const QList<Scan>& records, const QString& cutText, const QStringList& calls)
    {
        const int sent = calls.filter(QStringLiteral("NotifyKeyboardKeysym")).size();
        int typed = 0;
        for (const Scan& s : records) {
            if (s.result == Scan::Result::Cut) {
                QCOMPARE(s.text, cutText);
                QCOMPARE(s.way, Scan::Way::Type);
                QCOMPARE(s.resultText(), QStringLiteral("cut off: keys stopped, on the clipboard"));
                break;
            }
            QCOMPARE(s.result, Scan::Result::Delivered);
            QCOMPARE(s.way, Scan::Way::Type);
            ++typed;
        }
        QVERIFY2(2 + typed * 38 < sent && sent < 2 + (typed + 1) * 38,
                 qPrintable(QStringLiteral("%1 codes typed, %2 keysyms").arg(typed).arg(sent)));
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs a private session bus (run under dbus-run-session)");
    }
    void cleanup()
    {
        stopPortal();
        stopBusPortal();
    }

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
        QTRY_COMPARE(calls().size(), 3 + 2 + 2 * 3 + 4 + 2);
        const QStringList c = calls();
        QVERIFY2(c[0].startsWith(QStringLiteral("CreateSession ")), qPrintable(c[0]));
        QVERIFY2(c[1].startsWith(QStringLiteral("SelectDevices ")) &&
                     c[1].contains(QStringLiteral("'types': 1")),
                 qPrintable(c[1]));
        QVERIFY2(c[2].startsWith(QStringLiteral("Start ")), qPrintable(c[2]));
        // Keysyms: Shift first, which wakes the new session's device; then a, e acute, the
        // Unicode one for U+6771, Return, Tab, Z; each down then up, each once the one before was
        // answered (none overlaps).
        const QList<int> syms = {0xffe1, 0x61, 0xe9, 0x1006771, 0xff0d, 0xff09, 0x5a};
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

    // A portal that does not run yet (a Fyro started with the session) is started by the bus.
    void portalStartedByTheBus()
    {
        if (!servicePortal())
            QSKIP("no XDG_DATA_HOME to put a service file in");
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.portal.Desktop")));
        const bool offered = PortalKeyboard::available();
        QFile::remove(serviceFile());
        QVERIFY(offered);
        PortalKeyboard keys;
        keys.prepare();
        QTRY_COMPARE(keys.state(), PortalKeyboard::State::Ready);
        QCOMPARE(keys.typeText(U"x"), size_t(1));
        QTRY_VERIFY(calls().filter(QStringLiteral("NotifyKeyboardKeysym")).size() == 4);
        // The bus's portal goes, so the next test can start one of its own.
        QVERIFY(QDBusConnection::sessionBus().interface()->servicePid(kPortal) > 0);
        stopBusPortal();
    }

    // Where the portal can keep the user's yes, it is asked to, and the token it gives is kept in
    // the user's state directory (only the user can read it) and shown in the next run; a
    // portal that cannot keep it is asked in each run, and --diagnose says which.
    void permissionKept()
    {
        const QByteArray before = qgetenv("XDG_STATE_HOME");
        QTemporaryDir state;
        qputenv("XDG_STATE_HOME", state.path().toUtf8());
        const QString token = PortalKeyboard::tokenFile();
        QVERIFY(token.startsWith(state.path()));
        QVERIFY(startPortal("yes"));
        QVERIFY(PortalKeyboard::permissionNote().startsWith(QStringLiteral("asked for once, then kept in")));
        for (int run = 1; run <= 2; ++run) {
            PortalKeyboard keys;
            keys.prepare();
            QTRY_COMPARE(keys.state(), PortalKeyboard::State::Ready);
            const QString select = calls().filter(QStringLiteral("SelectDevices")).value(run - 1);
            QVERIFY2(select.contains(QStringLiteral("'persist_mode': 2")), qPrintable(select));
            QCOMPARE(select.contains(QStringLiteral("'restore_token': 'token-1'")), run == 2);
            QFile file(token);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("token-") + QByteArray::number(run) + '\n');
            QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        }
        QVERIFY(PortalKeyboard::permissionNote().startsWith(QStringLiteral("kept from an earlier run")));
        stopPortal();
        QFile::remove(token);
        QVERIFY(startPortal("v1"));
        QCOMPARE(PortalKeyboard::permissionNote(),
                 QStringLiteral("asked for in each run (this portal, version 1, cannot keep it)"));
        PortalKeyboard keys;
        keys.prepare();
        QTRY_COMPARE(keys.state(), PortalKeyboard::State::Ready);
        QVERIFY(!calls()
                     .filter(QStringLiteral("SelectDevices"))
                     .value(0)
                     .contains(QStringLiteral("persist_mode")));
        QVERIFY(!QFile::exists(token));
        qputenv("XDG_STATE_HOME", before);
    }

    void userSaysNo()
    {
        QVERIFY(startPortal("no"));
        PortalKeyboard keys;
        keys.prepare();
        QTRY_COMPARE(keys.state(), PortalKeyboard::State::Refused);
        QVERIFY(!keys.canSendKeys());
        QVERIFY(!keys.canType());
        QCOMPARE(keys.typeText(U"abc"), size_t(0)); // none counted as typed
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
        ScanNotes notes(&queue);
        QSignalSpy told(&notes, &ScanNotes::keysUnavailable);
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

    // A character the desktop's layout has no key for would be dropped by the desktop: such a
    // code is not typed at all, not even in part and without its end keys, but goes whole to
    // the clipboard; the user is told once, and later codes are typed as before.
    void codeTheLayoutCannotType()
    {
        QVERIFY(startPortal("yes"));
        DeliveryKit kit = way_in::makeKit({WayIn::Portal, "wayland", QString(), false});
        auto* keys = dynamic_cast<PortalKeyboard*>(kit.keys.get());
        QVERIFY(keys);
        keys->setLayout([] { // US, no more
            return PortalKeyboard::Layout{[](uint32_t keysym) { return keysym < 0x80 || keysym >= 0xff00; },
                                          nullptr};
        });
        DeliveryQueue queue(std::move(kit), [] {
            return DeliveryForm{QStringLiteral("<"), QStringLiteral(">"), 1, 1, 0}; // UTF-8, Enter
        });
        ScanNotes notes(&queue);
        QSignalSpy told(&notes, &ScanNotes::codeNotTyped);
        queue.prepareKeys();
        QTRY_COMPARE(keys->state(), PortalKeyboard::State::Ready);
        queue.enqueue(qstrdup("A1"), 2);
        queue.enqueue(qstrdup("Gr\xc3\xbc\xc3\x9f"
                              "e-\xc3\xbc"),
                      9);
        queue.enqueue(qstrdup("\xc3\xa9"), 2);
        queue.enqueue(qstrdup("B2"), 2);
        // Shift, then <A1> and Return, then <B2> and Return: each key down and up.
        QTRY_COMPARE(calls().filter(QStringLiteral("NotifyKeyboardKeysym")).size(), 2 * (1 + 5 + 5));
        QTest::qWait(200);
        const QStringList keysyms = calls().filter(QStringLiteral("NotifyKeyboardKeysym"));
        QCOMPARE(keysyms.size(), 2 * (1 + 5 + 5));
        QCOMPARE(told.count(), 1);
        QCOMPARE(told.first().first().toString(), QStringLiteral("\u00fc\u00df"));
        // The last code that could not be typed is the one on the clipboard (offscreen: Fyro's own).
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("<\u00e9>"));
    }

    // Which keys the layouts have, by layout and, where the one in use is not known, in all of
    // them at once: only what every layout has on the same key.
    void layoutsOfTheKeymap()
    {
        const std::unique_ptr<SeatKeymap> map = SeatKeymap::ofLayouts("us,ru");
        if (!map)
            QSKIP("no XKB data for us and ru");
        QCOMPARE(map->layouts(), size_t(2));
        struct Case {
            char32_t c;
            bool us, ru, every;
        };
        const Case cases[] = {
            {U'H', true, false, false},       {U'1', true, true, true},  {U'-', true, true, true},
            {U'\u0420', false, true, false},  {U'/', true, true, false}, // '/' is on another key in ru
            {U'\u00fc', false, false, false},
        };
        for (const Case& c : cases) {
            const std::u32string text(1, c.c);
            const uint32_t sym = key_table::ofTyped(text, 0);
            QVERIFY2(map->has(sym, 0) == c.us && map->has(sym, 1) == c.ru && map->hasInEvery(sym) == c.every,
                     qPrintable(QString::fromStdU32String(text)));
        }
        const std::unique_ptr<SeatKeymap> us = SeatKeymap::ofLayouts("us");
        QVERIFY(us && us->layouts() == 1 && us->hasInEvery(key_table::ofTyped(U"H", 0)));
    }

    // Where the desktop does not say which layout is in use, a code with what the layouts do not
    // share is not typed, and that is said (once) in words of its own; the rest is typed.
    void layoutInUseNotKnown()
    {
        QVERIFY(startPortal("yes"));
        DeliveryKit kit = way_in::makeKit({WayIn::Portal, "wayland", QString(), false});
        auto* keys = dynamic_cast<PortalKeyboard*>(kit.keys.get());
        QVERIFY(keys);
        keys->setLayout([] { // digits and '-' shared, letters not
            return PortalKeyboard::Layout{
                [](uint32_t sym) { return (sym >= '0' && sym <= '9') || sym == '-'; },
                [](uint32_t sym) { return sym < 0x80; }};
        });
        DeliveryQueue queue(std::move(kit), [] { return DeliveryForm{QString(), QString(), 1, 0, 0}; });
        ScanNotes notes(&queue);
        QSignalSpy guessed(&notes, &ScanNotes::codeNotTypedLayoutUnknown),
            lacks(&notes, &ScanNotes::codeNotTyped);
        queue.prepareKeys();
        QTRY_COMPARE(keys->state(), PortalKeyboard::State::Ready);
        queue.enqueue(qstrdup("HELLO-1"), 7);
        queue.enqueue(qstrdup("12-34"), 5);
        queue.enqueue(qstrdup("AB"), 2);
        // Shift, then 12-34: each key down and up.
        QTRY_COMPARE(calls().filter(QStringLiteral("NotifyKeyboardKeysym")).size(), 2 * (1 + 5));
        QTest::qWait(200);
        QCOMPARE(calls().filter(QStringLiteral("NotifyKeyboardKeysym")).size(), 2 * (1 + 5));
        QCOMPARE(guessed.count(), 1);
        QCOMPARE(guessed.first().first().toString(), QStringLiteral("HELO"));
        QCOMPARE(lacks.count(), 0);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("AB"));
    }

    void portalGoesAway()
    {
        QVERIFY(startPortal("yes"));
        PortalKeyboard keys;
        keys.prepare();
        QTRY_COMPARE(keys.state(), PortalKeyboard::State::Ready);
        stopPortal();
        // The next keys ask for a new session; with no portal to start, it is gone.
        QTRY_COMPARE(keys.state(), PortalKeyboard::State::Idle);
        QCOMPARE(keys.typeText(U"x"), size_t(0));
        QCOMPARE(keys.state(), PortalKeyboard::State::Gone);
        QVERIFY(!keys.canSendKeys());
    }

    // Restarted in the middle of a run (a crash, an upgrade): the keys still waiting are not sent
    // to the new portal, which knows no such session; the code the loss cut is recorded so and
    // put on the clipboard whole, and no code whose keys did not all reach the portal is
    // recorded delivered; the codes meanwhile go to the clipboard, said once; once it is back,
    // the next code makes a new session (consent is asked again) and is typed, said too.
    void portalGoesAwayAndComesBack()
    {
        QVERIFY(startPortal("yes"));
        DeliveryKit kit = way_in::makeKit({WayIn::Portal, "wayland", QString(), false});
        auto* keys = dynamic_cast<PortalKeyboard*>(kit.keys.get());
        QVERIFY(keys);
        DeliveryQueue queue(std::move(kit), [] {
            return DeliveryForm{QStringLiteral("<"), QStringLiteral(">"), 1, 1, 0}; // UTF-8, Enter
        });
        ScanNotes notes(&queue);
        QSignalSpy gone(&notes, &ScanNotes::keysUnavailable), back(&notes, &ScanNotes::keysAgain),
            cut(&notes, &ScanNotes::codeCut);
        QList<Scan> records;
        connect(&queue, &DeliveryQueue::finished, this, [&records](const Scan& s) { records << s; });
        queue.prepareKeys();
        QTRY_COMPARE(keys->state(), PortalKeyboard::State::Ready);
        for (int i = 0; i < 20; ++i)
            queue.enqueue(qstrdup(QByteArray("CODE-" + QByteArray::number(i) + "-ABCDEFGHIJ").constData()),
                          16);
        QTRY_VERIFY(calls().filter(QStringLiteral("NotifyKeyboardKeysym")).size() > 10);
        stopPortal();
        QTRY_COMPARE(keys->state(), PortalKeyboard::State::Gone);
        QTRY_COMPARE(gone.count(), 1);
        QTRY_COMPARE(cut.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(records.size(), 20, 20000);
        checkCut(records, cut.first().first().toString(), calls());
        queue.enqueue(qstrdup("WHILE-GONE"), 10);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("<WHILE-GONE>"));

        QVERIFY(startPortal("yes")); // a new log: the new portal's calls only
        QTRY_COMPARE(back.count(), 1);
        QTest::qWait(300);
        QCOMPARE(calls(), QStringList()); // nothing of the old session's
        queue.enqueue(qstrdup("AFTER"), 5);
        // A new session, then Shift, then <AFTER> and Return: each key down and up.
        QTRY_COMPARE(calls().filter(QStringLiteral("NotifyKeyboardKeysym")).size(), 2 * (1 + 7 + 1));
        QCOMPARE(calls().filter(QStringLiteral("CreateSession")).size(), 1);
        QCOMPARE(gone.count(), 1);
    }

    // The same where the bus can start the portal again, as a desktop's can: the code after the
    // cut one makes a new session, which starts it; the code cut is on the clipboard whole, every
    // other code is typed, and keys were never unavailable.
    void portalRestartedMidRun()
    {
        if (!servicePortal())
            QSKIP("no XDG_DATA_HOME to put a service file in");
        DeliveryKit kit = way_in::makeKit({WayIn::Portal, "wayland", QString(), false});
        DeliveryQueue queue(std::move(kit), [] {
            return DeliveryForm{QStringLiteral("<"), QStringLiteral(">"), 1, 1, 0}; // UTF-8, Enter
        });
        ScanNotes notes(&queue);
        QSignalSpy gone(&notes, &ScanNotes::keysUnavailable), cut(&notes, &ScanNotes::codeCut);
        QList<Scan> records;
        connect(&queue, &DeliveryQueue::finished, this, [&records](const Scan& s) { records << s; });
        queue.prepareKeys();
        for (int i = 0; i < 20; ++i)
            queue.enqueue(qstrdup(QByteArray("CODE-" + QByteArray::number(i) + "-ABCDEFGHIJ").constData()),
                          16);
        QTRY_VERIFY(calls().filter(QStringLiteral("NotifyKeyboardKeysym")).size() > 100);
        const uint pid = QDBusConnection::sessionBus().interface()->servicePid(kPortal);
        QVERIFY(pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(records.size(), 20, 20000);
        QCOMPARE(cut.count(), 1);
        const QString cutText = cut.first().first().toString();
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), cutText);
        const QStringList c = calls();
        QCOMPARE(c.filter(QStringLiteral("CreateSession")).size(), 2);
        int second = int(c.size()) - 1;
        while (second > 0 && !c[second].startsWith(QStringLiteral("CreateSession ")))
            --second;
        checkCut(records, cutText, c.mid(0, second));
        // Those after it, in the new session: Shift, then 38 keysyms each.
        int after = 0;
        while (records[after].result != Scan::Result::Cut)
            ++after;
        after = 20 - after - 1;
        QTRY_COMPARE(calls().mid(second).filter(QStringLiteral("NotifyKeyboardKeysym")).size(),
                     2 + after * 38);
        QCOMPARE(gone.count(), 0);
        QCOMPARE(calls().filter(QStringLiteral("overlap")).size(), 0);
        stopBusPortal();
    }

    // No portal when Fyro started (one that starts late at login): codes go to the clipboard,
    // which is said; once a portal appears, that is said too, and the next code is typed.
    void latePortal()
    {
        DeliveryKit kit = way_in::makeKit({WayIn::None, "wayland", QString(), false});
        auto* keys = dynamic_cast<PortalKeyboard*>(kit.keys.get());
        QVERIFY(keys);
        QVERIFY(!keys->canSendKeys());
        DeliveryQueue queue(std::move(kit), [] {
            return DeliveryForm{QStringLiteral("<"), QStringLiteral(">"), 1, 1, 0}; // UTF-8, Enter
        });
        ScanNotes notes(&queue);
        QSignalSpy gone(&notes, &ScanNotes::keysUnavailable), back(&notes, &ScanNotes::keysAgain);
        queue.enqueue(qstrdup("BEFORE"), 6);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("<BEFORE>"));
        QCOMPARE(gone.count(), 1);
        QVERIFY(startPortal("yes"));
        QTRY_COMPARE(back.count(), 1);
        queue.enqueue(qstrdup("AFTER"), 5);
        QTRY_COMPARE(calls().filter(QStringLiteral("NotifyKeyboardKeysym")).size(), 2 * (1 + 7 + 1));
        QCOMPARE(calls().filter(QStringLiteral("CreateSession")).size(), 1);
    }

    void noPortal() { QVERIFY(!PortalKeyboard::available()); }
};

// As Fyro starts: the portal is asked about before the application object exists, and what is
// left of that must not keep the portal's answers from this one.
int main(int argc, char** argv)
{
    way_in::portalKeyboardOffered();
    QGuiApplication app(argc, argv);
    PortalTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_portal.moc"
