// The settings file: what a start reads, what an exit writes, and every rule for odd values.
#include "delivery/code_page.h"
#include "delivery/delivery_queue.h"
#include "test_support.h"
#include "ui/settings.h"

#include <QLineEdit>

// Most tests here lay out an ini file in a temporary directory, run the dialog once with
// runDialog, and look at the boxes during the run or at the file after it. A slot ending in _data
// supplies rows, and Qt Test calls the slot of the same name once per row. An empty ini text
// passed to runDialog leaves the file already in the directory as it is, which lets a test write
// the file first or run the dialog twice on it.
class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    // The optional data group, as a user writes it; a value it does not know is said, once.
    void dataGroup_data()
    {
        // A null group stands for a file without the group, which differs from a group that is
        // there with an empty value.
        QTest::addColumn<QByteArray>("group");
        QTest::addColumn<int>("lineEnd");
        QTest::addColumn<bool>("raw");
        QTest::addColumn<QString>("gs"); // null: none set
        QTest::addColumn<int>("problems");
        // The enum values travel as int, so the column needs no metatype of its own and QCOMPARE
        // can print both sides.
        const int enter = int(code_content::LineEnd::Enter), keep = int(code_content::LineEnd::Keep),
                  drop = int(code_content::LineEnd::Drop);
        QTest::newRow("absent") << QByteArray() << enter << false << QString() << 0;
        QTest::newRow("keep, raw") << QByteArray("lineend=keep\nterminal=raw") << keep << true << QString()
                                   << 0;
        // Raw is false by default as well, so it is the zero in the problems column that shows
        // Safe was recognised and not merely replaced by the default.
        QTest::newRow("any case, spaces")
            << QByteArray("lineend= DROP \nterminal=Safe") << drop << false << QString() << 0;
        QTest::newRow("gs=|") << QByteArray("gs=|") << enter << false << "|" << 0;
        QTest::newRow("gs=<GS>") << QByteArray("gs=<GS>") << enter << false << "<GS>" << 0;
        // The quotes keep the comma as text; without them the settings class would split the value
        // into a list.
        QTest::newRow("gs, a quoted comma") << QByteArray("gs=\",\"") << enter << false << "," << 0;
        // The literal "" becomes an empty QString that is not null, so this row expects hasGs to
        // be true with an empty text, while the rows using QString() expect hasGs to be false.
        QTest::newRow("gs empty: left out, quietly") << QByteArray("gs=") << enter << false << "" << 0;
        // Two unknown values give two messages, and both fields stay as in the absent row.
        QTest::newRow("unknown values")
            << QByteArray("lineend=twice\nterminal=maybe") << enter << false << QString() << 2;
    }
    void dataGroup()
    {
        QFETCH(QByteArray, group);
        QFETCH(int, lineEnd);
        QFETCH(bool, raw);
        QFETCH(QString, gs);
        QFETCH(int, problems);
        TempCwd dir;
        // For the absent row the file still exists and holds another group, so the defaults come
        // from the lack of [data] and not from the lack of a file.
        dir.writeIni(group.isNull() ? QByteArray("[other]\nlanguage=0\n") : "[data]\n" + group + "\n");
        QStringList said;
        const code_content::Rules r = settings::readData(iniIn(dir), &said);
        QCOMPARE(int(r.lineEnd), lineEnd);
        QCOMPARE(r.terminalRaw, raw);
        QCOMPARE(r.hasGs, !gs.isNull());
        if (!gs.isNull())
            QCOMPARE(QString::fromStdU32String(r.gs), gs);
        QCOMPARE(said.size(), problems);
        // Read, never written: the file keeps exactly what the user wrote, and no more.
        const QByteArray written = runDialog(dir, QByteArray());
        // This works both ways: a group the user wrote survives the exit, and a file that had none
        // does not gain one.
        QCOMPARE(written.contains("[data]"), !group.isNull());
    }
    // The optional line group: each key's texts, any case; a value it does not know is said and
    // its default kept.
    void lineGroup_data()
    {
        QTest::addColumn<QByteArray>("group");
        QTest::addColumn<QString>("read"); // baud databits parity stopbits flow frame open
        QTest::addColumn<int>("problems");
        // These are the defaults the other rows build on: a key the row leaves out must show the
        // number at its place here.
        QTest::newRow("absent") << QByteArray() << "0 8 0 1 0 0 0" << 0;
        // Read from the left: 2400 baud, 7 data bits, Even as 2, the default 1 stop bit, the
        // default flow 0, etx as 4, and open as 1. The capital in Even checks that case does not
        // matter.
        QTest::newRow("scale") << QByteArray("baud=2400\ndatabits=7\nparity=Even\nframe=etx\nopen=1")
                               << "2400 7 2 1 0 4 1" << 0;
        QTest::newRow("every other value")
            << QByteArray("databits=5\nparity=space\nstopbits=2\nflow=software\nframe=CRLF\nopen=0")
            << "0 5 4 2 2 3 0" << 0;
        QTest::newRow("mark, hardware, cr, lf")
            << QByteArray("parity=mark\nflow=hardware\nframe=cr") << "0 8 5 1 1 1 0" << 0;
        // All seven keys carry a value that is not known, so the result equals the absent row and
        // there is one message per key.
        QTest::newRow("unknown values")
            << QByteArray("baud=fast\ndatabits=9\nparity=some\nstopbits=1.5\nflow=xon\nframe=pipe\nopen=yes")
            << "0 8 0 1 0 0 0" << 7;
        // The key is written twice but the settings class keeps one value per key, so one message
        // is expected and not two.
        QTest::newRow("no rate") << QByteArray("baud=0\nbaud=-9600") << "0 8 0 1 0 0 0" << 1;
    }
    void lineGroup()
    {
        QFETCH(QByteArray, group);
        QFETCH(QString, read);
        QFETCH(int, problems);
        TempCwd dir;
        dir.writeIni(group.isNull() ? QByteArray("[other]\nlanguage=0\n") : "[line]\n" + group + "\n");
        QStringList said;
        const settings::LineOptions l = settings::readLine(iniIn(dir), &said);
        // Joining the seven fields into one string lets a single QCOMPARE show the whole result
        // when one of them differs.
        const QString got = QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                                .arg(l.settings.baud)
                                .arg(int(l.settings.dataBits))
                                .arg(int(l.settings.parity))
                                .arg(int(l.settings.stopBits))
                                .arg(int(l.settings.flow))
                                .arg(int(l.frame))
                                .arg(int(l.openAtStart));
        QCOMPARE(got, read);
        // On failure the messages themselves are printed, which tells more than two differing
        // counts.
        QVERIFY2(said.size() == problems, qPrintable(said.join('\n')));
    }

    // Qt Test calls this before each test function, so the empty port list set in
    // noPortsWritesEmptyPort does not reach the tests after it. The order matters too: ttyS0 comes
    // first and is the port shown when no saved one fits.
    void init() { usePorts({QStringLiteral("ttyS0"), QStringLiteral("ttyACM0")}); }

    void firstStartWritesAllNineKeys()
    {
        TempCwd dir;
        QStringList seen;
        // The callback runs while the dialog is open, before the exit writes the file; runDialog
        // returns only after that write.
        runDialog(dir, QByteArray(), [&](Dialog& d) {
            seen << child<QComboBox>(&d, "m_port")->currentText()
                 << child<QComboBox>(&d, "m_baud")->currentText()
                 << child<QComboBox>(&d, "m_encoding")->currentText()
                 << child<QComboBox>(&d, "m_end1")->currentText()
                 << child<QComboBox>(&d, "m_end2")->currentText() << child<QLineEdit>(&d, "m_prefix")->text()
                 << child<QLineEdit>(&d, "m_suffix")->text();
            // Inside the lambda a failing QVERIFY returns from the lambda only. The test is still
            // marked as failed, but the lines after runDialog run.
            QVERIFY(!QFile::exists(dir.file("fyro.ini"))); // nothing is written at start-up
        });
        QCOMPARE(seen, QStringList({"ttyS0", "9600", "ANSI", "-NULL-", "-NULL-", "", ""}));
        QSettings ini = iniIn(dir);
        // The loop below can't replace this count: it would not notice an extra key, and a key
        // that is absent also reads as an empty text, which is just what prefix and suffix expect.
        QCOMPARE(ini.allKeys().size(), 9);
        const QPair<const char*, QString> expect[] = {
            {"comm/port", "ttyS0"},       {"comm/baud", "9600"},   {"config/encoding", "ANSI"},
            {"config/prefix", ""},        {"config/suffix", ""},   {"config/endkey1", "-NULL-"},
            {"config/endkey2", "-NULL-"}, {"other/language", "0"}, {"other/waittimes", "40000"},
        };
        for (auto& e : expect)
            QCOMPARE(ini.value(QLatin1String(e.first)).toString(), e.second);
    }

    void integers_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("written");
        // A negative number and a text both fall back to 40000, the value a first start writes,
        // while 1 is kept as it stands.
        QTest::newRow("waittimes -5") << QByteArray("waittimes=-5") << QByteArray("waittimes=40000");
        QTest::newRow("waittimes 1") << QByteArray("waittimes=1") << QByteArray("waittimes=1");
        QTest::newRow("waittimes text") << QByteArray("waittimes=fast") << QByteArray("waittimes=40000");
        // A number is written back even when it is 2; only the text in the next row falls back to
        // 0.
        QTest::newRow("language 2") << QByteArray("language=2") << QByteArray("language=2");
        QTest::newRow("language text") << QByteArray("language=zh") << QByteArray("language=0");
    }
    void integers()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, written);
        TempCwd dir;
        // The stored line is the only one in the file at the start, and the check is made on the
        // bytes left after the exit, so it covers reading and writing in one go.
        QVERIFY(runDialog(dir, "[other]\n" + stored + "\n").contains(written));
    }

    void comboTexts_data()
    {
        QTest::addColumn<QByteArray>("ini");
        // The object name of the combo box, which the test body hands to findChild.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("shown");
        // The saved port is the second in the list from init, so showing it can't be mistaken for
        // the fallback to the first entry.
        QTest::newRow("saved port present") << QByteArray("[comm]\nport=ttyACM0\n") << "m_port"
                                            << "ttyACM0";
        QTest::newRow("saved port gone") << QByteArray("[comm]\nport=ttyUSB7\n") << "m_port"
                                         << "ttyS0";
        // 4800 is not offered by the box, so the default 9600 is shown; 38400 in the next row is
        // offered and comes back.
        QTest::newRow("baud 4800") << QByteArray("[comm]\nbaud=4800\n") << "m_baud"
                                   << "9600";
        QTest::newRow("baud 38400") << QByteArray("[comm]\nbaud=38400\n") << "m_baud"
                                    << "38400";
        // The saved text must match an entry in exact case: utf8 falls back to ANSI, while UTF8 in
        // the next row is found.
        QTest::newRow("utf8 lower case") << QByteArray("[config]\nencoding=utf8\n") << "m_encoding"
                                         << "ANSI";
        QTest::newRow("UTF8") << QByteArray("[config]\nencoding=UTF8\n") << "m_encoding"
                              << "UTF8";
        // The entry in the box is the arrow followed by a blank, as roundTrip shows. The bare
        // arrow, given here as its UTF-8 bytes, matches nothing and the box shows -NULL-.
        QTest::newRow("right arrow without blank")
            << QByteArray("[config]\nendkey2=\xe2\x86\x92\n") << "m_end2"
            << "-NULL-";
    }
    void comboTexts()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, box);
        QFETCH(QString, shown);
        TempCwd dir;
        QString seen;
        // findChild returns null for an unknown name and the result is used at once, so the names
        // in the rows must follow the object names in the dialog.
        runDialog(dir, ini, [&](Dialog& d) { seen = d.findChild<QComboBox*>(box)->currentText(); });
        QCOMPARE(seen, shown);
        // Each row starts from a file with a single key; the exit must fill in the other eight.
        QCOMPARE(iniIn(dir).allKeys().size(), 9);
    }

    void noPortsWritesEmptyPort()
    {
        usePorts({});
        TempCwd dir;
        // The key is written even though there is no port to name, and the line break in the
        // searched text proves that nothing follows the equals sign.
        QVERIFY(runDialog(dir, QByteArray()).contains("port=\n"));
    }

    // What the user set comes back exactly, the blank of the right arrow and odd characters included.
    void roundTrip()
    {
        // Blanks at both ends, a comma, a semicolon, an equals sign, quotes and characters outside
        // ASCII each need quoting or escaping in an ini file, or they would be trimmed, split or
        // cut off on reading.
        const QString prefix = QStringLiteral("  a,b;c=d \u00e9\u4e2d\"q\" ");
        const QString suffix = QStringLiteral("#;[x]\\ ");
        TempCwd dir;
        runDialog(dir, QByteArray(), [&](Dialog& d) {
            child<QLineEdit>(&d, "m_prefix")->setText(prefix);
            child<QLineEdit>(&d, "m_suffix")->setText(suffix);
            // Index 6 is the right arrow with its blank and index 1 is UTF8, as the comparison at
            // the end expects; a change in the order of the entries breaks this test.
            child<QComboBox>(&d, "m_end1")->setCurrentIndex(6);
            child<QComboBox>(&d, "m_encoding")->setCurrentIndex(1);
        });
        QStringList seen;
        // The second run uses the same directory and no new ini text, so what it shows can only
        // come from the file the first exit wrote.
        runDialog(dir, QByteArray(), [&](Dialog& d) {
            seen << child<QLineEdit>(&d, "m_prefix")->text() << child<QLineEdit>(&d, "m_suffix")->text()
                 << child<QComboBox>(&d, "m_end1")->currentText()
                 << child<QComboBox>(&d, "m_encoding")->currentText();
        });
        QCOMPARE(seen, QStringList({prefix, suffix, QStringLiteral("\u2192 "), "UTF8"}));
    }

    void chineseRestoresSavedChoices()
    {
        TempCwd dir;
        QStringList seen;
        // None of the three saved choices is a default, so a box that failed to find its text
        // under language 1 would show up in the comparison.
        runDialog(dir, "[other]\nlanguage=1\n[comm]\nbaud=115200\n[config]\nendkey1=Enter\nencoding=UTF8\n",
                  [&](Dialog& d) {
                      seen << child<QComboBox>(&d, "m_baud")->currentText()
                           << child<QComboBox>(&d, "m_end1")->currentText()
                           << child<QComboBox>(&d, "m_encoding")->currentText();
                  });
        QCOMPARE(seen, QStringList({"115200", "Enter", "UTF8"}));
    }

    void otherWorkingDirectory()
    {
        // Both directories live until the end of the test: the second must be created last to be
        // the current one, and the first must still be there to prove that its file was left
        // alone.
        TempCwd first;
        first.writeIni("[config]\nprefix=FIRST\n");
        TempCwd second; // the current directory now
        QString seen;
        runDialog(second, QByteArray(), [&](Dialog& d) { seen = child<QLineEdit>(&d, "m_prefix")->text(); });
        QCOMPARE(seen, QString());
        QVERIFY(QFile::exists(second.file("fyro.ini")));
        QVERIFY(first.readIni().contains("prefix=FIRST"));
    }

    void editsDuringTheRunAreReplaced()
    {
        TempCwd dir;
        // The file is changed from the callback, after the dialog has read prefix=A. The exit
        // writes the value the dialog holds, so EDITED is lost.
        runDialog(dir, "[config]\nprefix=A\n",
                  [&](Dialog&) { dir.writeIni("[config]\nprefix=EDITED\n[x]\ny=1\n"); });
        QSettings ini = iniIn(dir);
        QCOMPARE(ini.value("config/prefix").toString(), QStringLiteral("A"));
    }

    // An unquoted comma makes the settings class read a list; the text the user wrote is kept.
    void handEditedCommaIsKept()
    {
        TempCwd dir;
        QString seen;
        runDialog(dir, "[config]\nprefix=a, b\n",
                  [&](Dialog& d) { seen = child<QLineEdit>(&d, "m_prefix")->text(); });
        QCOMPARE(seen, QStringLiteral("a, b"));
        // A list of two entries turns into an empty string in toString, so getting the whole text
        // here shows that the exit wrote it as one string and not as a list.
        QCOMPARE(iniIn(dir).value("config/prefix").toString(), QStringLiteral("a, b"));
    }

    // The optional [delivery] group: read when there, kept as the user wrote it, never added.
    void deliveryGroup_data()
    {
        QTest::addColumn<QByteArray>("group");
        QTest::addColumn<int>("method");
        QTest::addColumn<QStringList>("typeIn");
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QStringList>("viewers");
        const QStringList terminals = defaultTypeIn(), viewers = defaultViewers();
        QTest::newRow("absent") << QByteArray() << int(DeliveryMethod::Paste) << terminals << false
                                << viewers;
        QTest::newRow("type") << QByteArray("method=type") << int(DeliveryMethod::Type) << terminals << false
                              << viewers;
        QTest::newRow("paste, restore") << QByteArray("method=paste\nrestore=1") << int(DeliveryMethod::Paste)
                                        << terminals << true << viewers;
        // Neither value is accepted: the method stays Paste and restore stays false, since yes
        // does not count as true.
        QTest::newRow("unknown method") << QByteArray("method=telepathy\nrestore=yes")
                                        << int(DeliveryMethod::Paste) << terminals << false << viewers;
        // The user's list takes the place of the default one and is not added to it; the blank
        // after the comma is dropped.
        QTest::newRow("own list") << QByteArray("typein=myterm, Emacs") << int(DeliveryMethod::Paste)
                                  << QStringList{"myterm", "Emacs"} << false << viewers;
        // A key that is there but empty means an empty list. The defaults apply only when the key
        // is absent, and the same goes for viewers below.
        QTest::newRow("empty list") << QByteArray("typein=") << int(DeliveryMethod::Paste) << QStringList()
                                    << false << viewers;
        QTest::newRow("own viewers") << QByteArray("viewers=Xephyr, myvnc") << int(DeliveryMethod::Paste)
                                     << terminals << false << QStringList{"Xephyr", "myvnc"};
        QTest::newRow("no viewers") << QByteArray("viewers=") << int(DeliveryMethod::Paste) << terminals
                                    << false << QStringList();
    }
    void deliveryGroup()
    {
        QFETCH(QByteArray, group);
        QFETCH(int, method);
        QFETCH(QStringList, typeIn);
        QFETCH(bool, restore);
        QFETCH(QStringList, viewers);
        TempCwd dir;
        const QByteArray ini =
            group.isNull() ? QByteArray("[other]\nlanguage=0\n") : "[delivery]\n" + group + "\n";
        dir.writeIni(ini);
        // The file name carries no directory, so this reads the test's own file only because
        // TempCwd has made its directory the current one.
        const DeliveryOptions o =
            settings::readDelivery(*settings::openForReading(settings::kFileName, nullptr));
        QCOMPARE(int(o.method), method);
        QCOMPARE(o.typeIn, typeIn);
        QCOMPARE(o.restore, restore);
        QCOMPARE(o.viewers, viewers);
        const QByteArray written = runDialog(dir, ini);
        QSettings file = iniIn(dir);
        // The nine keys of the program plus one per line of the group. For method=paste and
        // restore=1 there is one line break, hence two keys and 11 in total; without a group it
        // stays at 9.
        QCOMPARE(file.allKeys().size(), 9 + (group.isNull() ? 0 : group.count('\n') + 1));
        if (!group.isNull())
            QVERIFY2(written.contains("[delivery]"), written.constData());
    }

    // codepage= names what "ANSI" decodes from; an unknown name is said once, at the start, and
    // the locale's code page stays.
    void codePage_data()
    {
        QTest::addColumn<QByteArray>("name");
        // Empty where the decoded text depends on the locale of the machine; the body then skips
        // that comparison.
        QTest::addColumn<QString>("decoded");
        QTest::addColumn<bool>("told");
        QTest::newRow("GBK") << QByteArray("GBK") << QStringLiteral("\u4e1c\u4eac") << false;
        QTest::newRow("unknown") << QByteArray("NO-SUCH-PAGE") << QString() << true;
        // 1.4 MB of a name: said, cut short, and the start is not held up by it.
        QTest::newRow("huge") << "NO-SUCH-PAGE" + QByteArray(1400 * 1000, 'X') << QString() << true;
    }
    void codePage()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, decoded);
        QFETCH(bool, told);
        TempCwd dir;
        QString note;
        QString text;
        runDialog(dir, "[delivery]\ncodepage=" + name + "\n", [&](Dialog& d) {
            d.show();
            // The notice is looked for only after the event loop has run for a moment with the
            // dialog shown.
            QTest::qWait(50);
            note = noticeText();
            // Decoded during the run, while the code page from the file is in force.
            text = code_page::decodeAnsi("\xb6\xab\xbe\xa9");
        });
        // The code page is set through a free function and not on the dialog, so it is put back
        // here for the tests that follow. This comes before the checks, since a failing check
        // returns from the function at once.
        code_page::setAnsi(QByteArray());
        if (!decoded.isEmpty())
            QCOMPARE(text, decoded);
        // The huge name begins with the same twelve characters, so the shortened notice must keep
        // the start of the name.
        QCOMPARE(note.contains(QStringLiteral("The code page NO-SUCH-PAGE")), told);
        // The name in the huge row has 1,400,012 characters, so a notice quoting it in full would
        // fail here; the message gives the length and not the text.
        QVERIFY2(note.size() < 400, qPrintable(QStringLiteral("%1 characters").arg(note.size())));
    }
};

// QTEST_MAIN supplies the main function and the application object that the widgets need. The
// include after it is required because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"
