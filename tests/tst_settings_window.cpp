// The Settings window and the line edits under it: a change goes into the file on the lines of
// its keys alone, a value that cannot be used is marked and not written, and a file nobody
// changed keeps every byte (and with them its nine keys).
#include "test_support.h"
#include "ui/config.h"
#include "ui/ini_text.h"
#include "ui/settings_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTranslator>

#include <sys/stat.h>

namespace
{
using ini_text::Change;

// The nine keys in three groups, used as the starting file of most tests. Expected contents are
// built as kNine plus a tail, so a test also proves that these bytes were left alone.
const QByteArray kNine = "[comm]\nport=ttyS0\nbaud=9600\n\n[config]\nencoding=ANSI\nprefix=\nsuffix=\n"
                         "endkey1=-NULL-\nendkey2=-NULL-\n\n[other]\nlanguage=0\nwaittimes=40000\n";

// Asks the window for the widget of group and key and casts it to T. A missing field and a field
// of another widget type both end in qFatal, so callers use the result without a null check.
template <typename T> T* fieldOf(SettingsWindow& w, const char* group, const char* key)
{
    T* field = qobject_cast<T*>(w.field(QLatin1String(group), QLatin1String(key)));
    if (!field)
        qFatal("no field %s/%s", group, key);
    return field;
}

// Sets a combo box the way its kind allows: an editable one takes the text as typed, even a bad
// value such as "fast".
void pick(QComboBox* box, const QString& value)
{
    if (box->isEditable()) {
        box->setEditText(value);
        return;
    }
    // A fixed list is searched by the data of its items, not by the text shown, so value is what
    // the entry stands for and not its label.
    const int at = box->findData(value);
    QVERIFY2(at >= 0, qPrintable(value));
    box->setCurrentIndex(at);
}

// Finds a button by its exact text, "&" included. The windows here are not shown by the test
// itself, so isVisible() would be false; isVisibleTo(&w) asks whether the button would show if w
// did, which leaves out the pages of tabs that are not current.
QPushButton* button(QWidget& w, const QString& text)
{
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == text && b->isVisibleTo(&w))
            return b;
    qFatal("no button %s", qPrintable(text));
}

// The rules tab's buttons: its own, not the other tabs' of the same name.
QPushButton* rulesButton(QTableWidget* rules, const QString& text)
{
    // The search starts at the table's parent, which limits it to that part of the window.
    // Visibility is not asked, so the tests need not switch to the rules tab first.
    for (QPushButton* b : rules->parentWidget()->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    qFatal("no rules button %s", qPrintable(text));
}
} // namespace

// Lets QTest carry a list of changes as a column of a data table. The macro has to stand at global
// scope, outside the namespace above.
Q_DECLARE_METATYPE(QList<Change>)

class SettingsWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests. The status texts compared later contain counts, and the right
    // plural form comes from this translation.
    void initTestCase()
    {
        // As the dialog does with English texts: "1 value", "2 values".
        QVERIFY(m_plurals.load(QStringLiteral(":/langu/language/EN.qm")));
        // Installing does not hand over ownership, so the translator is a member and lives as long
        // as the test object.
        QCoreApplication::installTranslator(&m_plurals);
    }
    // QTest calls this before each test function and again before each data row, so each one
    // starts from the same two ports.
    void init() { usePorts({QStringLiteral("ttyS0"), QStringLiteral("ttyUSB1")}); }

    void edited_data()
    {
        // The column names and types must match the QFETCH lines of edited(), which look them up
        // by name.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<Change>>("changes");
        QTest::addColumn<QByteArray>("expected");
        // A change that writes a value. The value is read as UTF-8, so bytes such as \xc3\xbc
        // arrive as one character.
        const auto set = [](const char* g, const char* k, const char* v) {
            return Change{QLatin1String(g), QLatin1String(k), QString::fromUtf8(v)};
        };
        // A change without a value, which removes the key. With an empty key as well, it removes
        // the whole group, as the "a whole group" row does.
        const auto drop = [](const char* g, const char* k) {
            return Change{QLatin1String(g), QLatin1String(k), std::nullopt};
        };
        // Only the changed line is written anew, so its "baud = 2400" becomes "baud=4800" without
        // the spaces, while the comment above and the key below stay in place.
        QTest::newRow("in place, comments and the rest kept")
            << QByteArray("; mine\n[line]\n; the scale\nbaud = 2400\nparity=even\n[x]\ny=1\n")
            << QList<Change>{set("line", "baud", "4800")}
            << QByteArray("; mine\n[line]\n; the scale\nbaud=4800\nparity=even\n[x]\ny=1\n");
        // The blank line and "; readers" belong to what follows. Adding at the very end of
        // [line]'s text would put frame=cr below that comment, right above [reader2].
        QTest::newRow("new key after the group's last key, not after the next group's comment")
            << QByteArray("[line]\nbaud=2400\n\n; readers\n[reader2]\nport=ttyUSB1\n")
            << QList<Change>{set("line", "frame", "cr")}
            << QByteArray("[line]\nbaud=2400\nframe=cr\n\n; readers\n[reader2]\nport=ttyUSB1\n");
        // A new group is set off by one blank line, and the bytes before it are not touched.
        QTest::newRow("new group at the end")
            << kNine << QList<Change>{set("data", "gs", "|")} << kNine + "\n[data]\ngs=|\n";
        // The blank line goes with the group, so that one and not two remain between [a] and [b].
        QTest::newRow("a group left empty goes")
            << QByteArray("[a]\nk=1\n\n[data]\ngs=|\n\n[b]\nk=2\n") << QList<Change>{drop("data", "gs")}
            << QByteArray("[a]\nk=1\n\n[b]\nk=2\n");
        // The comment is the user's own text, so it keeps the header alive although no key is left
        // under it.
        QTest::newRow("a group with a comment left stays")
            << QByteArray("[data]\n; why\ngs=|\n") << QList<Change>{drop("data", "gs")}
            << QByteArray("[data]\n; why\n");
        // The first line takes the new value at its own place and the later duplicate is removed.
        // If file=b.csv stayed, the file would hold two answers for one key.
        QTest::newRow("the key twice: the second goes")
            << QByteArray("[log]\nfile=a.csv\nnotes=every\nfile=b.csv\n")
            << QList<Change>{set("log", "file", "c.csv")} << QByteArray("[log]\nfile=c.csv\nnotes=every\n");
        // Here the comment inside goes too, unlike when the last key alone is dropped, because the
        // group itself is what was removed.
        QTest::newRow("a whole group")
            << QByteArray("[profile1]\n; shop\nwindow=calc\n[profile2]\nwindow=x\n")
            << QList<Change>{{QStringLiteral("profile1"), QString(), std::nullopt}}
            << QByteArray("[profile2]\nwindow=x\n");
        // New lines take the line ending the file already has, including the blank line and the
        // header of the added group.
        QTest::newRow("CR LF lines") << QByteArray("[line]\r\nbaud=2400\r\n")
                                     << QList<Change>{set("line", "parity", "odd"), set("data", "gs", "|")}
                                     << QByteArray(
                                            "[line]\r\nbaud=2400\r\nparity=odd\r\n\r\n[data]\r\ngs=|\r\n");
        // The single byte \xe9 is not valid UTF-8 here. Once new text is written as UTF-8 the old
        // é must become \xc3\xa9 too, or one file would hold two encodings.
        QTest::newRow("Latin-1 made UTF-8 for new text")
            << QByteArray("[reader2]\nport=ttyUSB1\nprefix=\xe9\n")
            << QList<Change>{set("reader2", "suffix", "\xc3\xbc")}
            << QByteArray("[reader2]\nport=ttyUSB1\nprefix=\xc3\xa9\nsuffix=\xc3\xbc\n");
        // The key ends at the first "=", so 1=s/a=b/c/ is key 1 with a value that contains another
        // "=". The ";" in the new value does not start a comment.
        QTest::newRow("a rule with = and ; in it, by its own key")
            << QByteArray("[rules]\n1=s/a=b/c/\n") << QList<Change>{set("rules", "2", "s/;/,/g")}
            << QByteArray("[rules]\n1=s/a=b/c/\n2=s/;/,/g\n");
    }
    void edited()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<Change>, changes);
        QFETCH(QByteArray, expected);
        QCOMPARE(ini_text::edited(file, changes), expected);
    }

    // Whatever a field holds is read back as that text, by the reader of its group.
    void valuesReadBack_data()
    {
        QTest::addColumn<QString>("text");
        // Texts that a careless writer or reader would change: outer spaces, separators, quotes,
        // backslashes, non-ASCII characters and a leading "@" or "#". The last one is four
        // characters, a backslash and x41, and must not come back as "A".
        for (const char* t : {" P: ", "a,b", "a;b", "a\\b", "\"q\"", "\xc3\xa9\xe2\x82\xac", "@Variant(x)",
                              "k=v", "#1", "\\x41"})
            QTest::newRow(t) << QString::fromUtf8(t);
    }
    void valuesReadBack()
    {
        QFETCH(QString, text);
        TempCwd dir;
        // The same text goes in by two encoders, rawValue for the reader's prefix and
        // settingsValue for [data] gs. Each has to match the way its group is read, so both are
        // checked after one load.
        const QByteArray file = ini_text::edited(
            kNine, {{QStringLiteral("reader2"), QStringLiteral("port"), QStringLiteral("ttyUSB1")},
                    {QStringLiteral("reader2"), QStringLiteral("prefix"), ini_text::rawValue(text)},
                    {QStringLiteral("data"), QStringLiteral("gs"), ini_text::settingsValue(text)}});
        dir.writeIni(file);
        const settings::Config config = settings::load(settings::kFileName);
        QCOMPARE(config.readers.size(), 1);
        QCOMPARE(config.readers[0].prefix.value_or(QString()), text);
        // gs is held as UTF-32, so it is turned back into a QString to be compared.
        QCOMPARE(QString::fromStdU32String(config.delivery.data.gs), text);
    }

    void untouchedFileKeepsEveryByte()
    {
        TempCwd dir;
        // The spaces and the comma in "x = 1 ,2" would show any rewriting of a line the window has
        // no field for.
        const QByteArray file = kNine + "\n; by hand\n[mine]\nx = 1 ,2\n";
        dir.writeIni(file);
        // The second argument holds the list of port names and a function that names the open
        // windows. Both are empty here, as in the tests that need neither.
        SettingsWindow w(settings::kFileName, {{}, {}});
        QVERIFY(w.save());
        QCOMPARE(dir.readIni(), file);
        // Changed and changed back is no change.
        auto* parity = fieldOf<QComboBox>(w, "line", "parity");
        // Being touched is not enough to count as changed: the value at the time of saving is what
        // matters, so both fields end where they began.
        pick(parity, QStringLiteral("even"));
        pick(parity, QString());
        fieldOf<QCheckBox>(w, "feedback", "sound")->setChecked(true);
        fieldOf<QCheckBox>(w, "feedback", "sound")->setChecked(false);
        QVERIFY(w.save());
        QCOMPARE(dir.readIni(), file);
        // Having nothing to write counts as success: save() returned true, and the status line
        // tells the user why the file is the same.
        QCOMPARE(w.status(), QStringLiteral("Nothing was changed, so nothing was written."));
    }

    void aReaderAndTheLineAreWritten()
    {
        TempCwd dir;
        const QByteArray file = kNine + "\n; mine\n[mine]\nx=1\n";
        dir.writeIni(file);
        SettingsWindow w(settings::kFileName, {{QStringLiteral("ttyS0"), QStringLiteral("ttyUSB1")}, {}});
        // Counts the saved signal, to tell a save that wrote something from one that had nothing
        // to write.
        int saved = 0;
        connect(&w, &SettingsWindow::saved, [&saved] { ++saved; });
        // The fields of a reader can be asked for only once its group exists, so this comes before
        // the fieldOf calls for reader2. The first added reader gets the number 2.
        const QString group = w.addReader();
        QCOMPARE(group, QStringLiteral("reader2"));
        auto* port = fieldOf<QComboBox>(w, "reader2", "port");
        QCOMPARE(port->count(), 2); // the ports the dialog lists
        pick(port, QStringLiteral("ttyUSB1"));
        pick(fieldOf<QComboBox>(w, "reader2", "parity"), QStringLiteral("even"));
        pick(fieldOf<QComboBox>(w, "reader2", "endkey1"), QStringLiteral("Tab"));
        // The outer spaces are part of the prefix. They are why the expected file has prefix=" W "
        // in quotes, while the other values stand bare.
        fieldOf<QLineEdit>(w, "reader2", "prefix")->setText(QStringLiteral(" W "));
        pick(fieldOf<QComboBox>(w, "line", "frame"), QStringLiteral("cr"));
        fieldOf<QCheckBox>(w, "line", "reconnect")->setChecked(false);
        QVERIFY(w.save());
        QCOMPARE(saved, 1);
        // Only fields that were set are written; the rest of the two groups stays out of the file.
        // [line] comes before [reader2] although the reader was filled in first, so the order is
        // not that of the edits.
        QCOMPARE(dir.readIni(), file +
                                    "\n[line]\nframe=cr\nreconnect=0\n"
                                    "\n[reader2]\nport=ttyUSB1\nparity=even\nprefix=\" W \"\nendkey1=Tab\n");
        // Loading the file again proves that what was written also means what was picked, not only
        // that the text looks right.
        const settings::Config config = settings::load(settings::kFileName);
        QVERIFY(config.lineProblems.isEmpty());
        QCOMPARE(config.readers.size(), 1);
        QCOMPARE(config.readers[0].line.parity, QSerialPort::EvenParity);
        QCOMPARE(config.readers[0].prefix.value_or(QString()), QStringLiteral(" W "));
        QCOMPARE(config.line.frame, SilenceFramer::Frame::Cr);
        QVERIFY(!config.reconnect);
        // A second save of the same is nothing.
        QVERIFY(w.save());
        // Still 1: the first save made the written values the new starting point, so the second
        // found no difference and sent no signal.
        QCOMPARE(saved, 1);
    }

    void aValueThatCannotBeUsedIsMarkedAndNotWritten()
    {
        TempCwd dir;
        // The file's own bad value is marked too, but does not stop a save of something else.
        const QByteArray file = kNine + "\n[reader2]\nport=ttyUSB1\nparity=weird\n";
        dir.writeIni(file);
        SettingsWindow w(settings::kFileName, {{}, {}});
        // A value that is not in the list is still shown as it stands in the file, so the user
        // sees what is wrong instead of a default in its place.
        auto* parity = fieldOf<QComboBox>(w, "reader2", "parity");
        QCOMPARE(parity->currentText(), QStringLiteral("weird"));
        QVERIFY(parity->property("fyroProblem").toBool());
        QVERIFY(parity->toolTip().contains(QLatin1String("weird")));

        auto* baud = fieldOf<QComboBox>(w, "line", "baud");
        // One unusable value holds back the whole save, so the file is compared in full and not
        // just for its baud line.
        pick(baud, QStringLiteral("fast"));
        QVERIFY(!w.save());
        QCOMPARE(dir.readIni(), file);
        // The count is 1 although parity is marked as well: a bad value from the file that nobody
        // edited is not counted against the save.
        QVERIFY(w.status().startsWith(QLatin1String("Not saved: 1 value cannot be used")));
        QVERIFY(baud->property("fyroProblem").toBool());
        QVERIFY(baud->toolTip().contains(QLatin1String("[line] baud")));
        bool shown = false;
        // The reason must also be readable without hovering, so some label that would show with
        // the window has to name the bad text.
        for (QLabel* label : w.findChildren<QLabel*>())
            shown = shown || (label->isVisibleTo(&w) && label->text().contains(QLatin1String("fast")));
        QVERIFY(shown);

        pick(baud, QStringLiteral("4800"));
        QVERIFY(w.save());
        QVERIFY(!baud->property("fyroProblem").toBool());
        // With baud corrected the save goes through, and parity=weird is still in the file exactly
        // as it was.
        QCOMPARE(dir.readIni(), file + "\n[line]\nbaud=4800\n");
    }

    void rulesInOrderEachTried()
    {
        TempCwd dir;
        // repeat shares the group with the numbered rules but is not one of them, which is why the
        // table below has two rows and not three.
        const QByteArray file = kNine + "\n[rules]\n; zeros\n1=s/^0+//\n2=upper\nrepeat=1500\n";
        dir.writeIni(file);
        SettingsWindow w(settings::kFileName, {{}, {}});
        auto* rules = w.findChild<QTableWidget*>(QStringLiteral("m_rules"));
        auto* tryIt = w.findChild<QLineEdit*>(QStringLiteral("m_tryRules"));
        QCOMPARE(rules->rowCount(), 2);
        // Each row shows the code after its own rule and those above it. From 00ab<GS>c the first
        // rule strips the zeros to ab<GS>c, and the second gives AB<GS>C, with the <GS> mark
        // unchanged.
        tryIt->setText(QStringLiteral("00ab<GS>c"));
        QCOMPARE(rules->item(0, 1)->text(), QStringLiteral("ab<GS>c"));
        QCOMPARE(rules->item(1, 1)->text(), QStringLiteral("AB<GS>C"));

        // Upper first, then the zeros; then a rule that leaves codes out, and one that cannot be read.
        rules->setCurrentCell(1, 0);
        rulesButton(rules, QStringLiteral("&Up"))->click();
        rulesButton(rules, QStringLiteral("&Add"))->click();
        // The new row is added at the end. What reaches it is AB<GS>C, which begins with AB, so
        // the skip rule drops the code.
        rules->item(2, 0)->setText(QStringLiteral("skip/^AB/"));
        QCOMPARE(rules->item(2, 1)->text(), QStringLiteral("left out"));
        rulesButton(rules, QStringLiteral("&Add"))->click();
        // The parenthesis is never closed, so the pattern is not a valid expression. The row says
        // so, and the save is refused with the file unchanged.
        rules->item(3, 0)->setText(QStringLiteral("s/(/x/"));
        QVERIFY(rules->item(3, 1)->text().contains(QLatin1String("cannot be used")));
        QVERIFY(!w.save());
        QCOMPARE(dir.readIni(), file);

        rules->setCurrentCell(3, 0);
        rulesButton(rules, QStringLiteral("Re&move"))->click();
        QVERIFY(w.save());
        // The numbers follow the rows while the lines keep their places: 1 and 2 exchange values
        // under the same comment, and 3 goes after repeat, the group's last key.
        QCOMPARE(dir.readIni(), kNine + "\n[rules]\n; zeros\n1=upper\n2=s/^0+//\nrepeat=1500\n3=skip/^AB/\n");
        const settings::Config config = settings::load(settings::kFileName);
        // The three rules load by number although repeat stands between 2 and 3 in the file, and
        // repeat is read as a time, not as a rule.
        QCOMPARE(config.extras.rules.rules.size(), 3);
        QCOMPARE(config.extras.rules.rules[0].written, QStringLiteral("upper"));
        QCOMPARE(config.extras.rules.repeatMs, 1500);
    }

    void windowsOpenNowAndARemovedProfile()
    {
        TempCwd dir;
        const QByteArray file = kNine + "\n[profile1]\n; calc\nwindow=^libreoffice\nendkey1=Tab\n\n"
                                        "[profile2]\nwindow=firefox\n";
        dir.writeIni(file);
        SettingsWindow w(
            settings::kFileName,
            {{}, [] {
                 return QStringList{QStringLiteral("org.gnome.Calculator"), QStringLiteral("xterm")};
             }});
        auto* names = w.findChild<QListWidget*>(QStringLiteral("m_profileNames"));
        QCOMPARE(names->count(), 2);
        // The current row decides which profile Remove acts on, here profile1.
        names->setCurrentRow(0);
        // button() skips pages that are not current, and other tabs have a button of the same
        // text, so the tab must be switched before the click.
        w.findChild<QTabWidget*>()->setCurrentIndex(2);
        button(w, QStringLiteral("Re&move"))->click();
        const QString group = w.addProfile();
        QCOMPARE(group, QStringLiteral("profile3"));
        auto* window = fieldOf<QComboBox>(w, "profile3", "window");
        // The window value is a regular expression, so a name offered from the open windows has
        // its dots escaped and matches only itself at those places.
        QCOMPARE(window->itemText(0), QStringLiteral("org\\.gnome\\.Calculator"));
        window->setCurrentIndex(0);
        pick(fieldOf<QComboBox>(w, "profile3", "method"), QStringLiteral("type"));
        QVERIFY(w.save());
        // The removed group takes its comment and following blank line with it, while [profile2]
        // keeps its bytes.
        QCOMPARE(dir.readIni(), kNine + "\n[profile2]\nwindow=firefox\n\n[profile3]\n"
                                        "window=org\\.gnome\\.Calculator\nmethod=type\n");
        // The new profile is at row 2, after profile1 and profile2: the removed one still has its
        // row in the list, so rows are not the same as profiles in the file.
        QCOMPARE(names->item(2)->text(), QStringLiteral("[profile3] org\\.gnome\\.Calculator"));
        // A number once used is not given again: the removed page keeps its widgets.
        QCOMPARE(w.addProfile(), QStringLiteral("profile4"));
        QVERIFY(w.save());
        const settings::Config config = settings::load(settings::kFileName);
        // profile4 was added but never given a window, and loading still finds two profiles,
        // profile2 and profile3. The latter is at index 1 and matches the real window name.
        QCOMPARE(config.extras.profiles.size(), 2);
        QVERIFY(config.extras.profiles[1].window.match(QStringLiteral("org.gnome.Calculator")).hasMatch());
    }

    // The format of the codes: the template written as typed, braces, <, > and all; the code tried.
    void theFormat()
    {
        TempCwd dir;
        dir.writeIni(kNine);
        SettingsWindow w(settings::kFileName, {{}, {}});
        pick(fieldOf<QComboBox>(w, "format", "format"), QStringLiteral("gs1"));
        fieldOf<QLineEdit>(w, "format", "template")->setText(QStringLiteral("{01};{17:iso}<TAB>{10}<ENTER>"));
        // A GS1 code in parts: the prefix ]d2, then 01 with its 14 digits, 17 with the date
        // 271231, and 10 with AB. The 10 field has no fixed length and runs to the end.
        w.findChild<QLineEdit*>(QStringLiteral("m_tryFormat"))
            ->setText(QStringLiteral("]d20109506000134352"
                                     "17271231"
                                     "10AB"));
        const QString tried = w.findChild<QLabel*>(QStringLiteral("m_triedFormat"))->text();
        QVERIFY2(tried.contains(QLatin1String("(01) 09506000134352  GTIN")), qPrintable(tried));
        // The template puts in 09506000134352, turns 271231 into 2027-12-31 through ":iso", and
        // adds AB. The preview shows control characters by name, and <ENTER> appears as <CR>.
        QVERIFY2(tried.endsWith(QLatin1String("09506000134352;2027-12-31<TAB>AB<CR>")), qPrintable(tried));
        w.addReader();
        pick(fieldOf<QComboBox>(w, "reader2", "port"), QStringLiteral("ttyUSB1"));
        // "none" is a choice of its own and gets written: the reader opts out of the gs1 format
        // set for all codes.
        pick(fieldOf<QComboBox>(w, "reader2", "format"), QStringLiteral("none"));
        QVERIFY(w.save());
        QCOMPARE(dir.readIni(), kNine + "\n[format]\nformat=gs1\ntemplate={01};{17:iso}<TAB>{10}<ENTER>\n"
                                        "\n[reader2]\nport=ttyUSB1\nformat=none\n");
        const settings::Config config = settings::load(settings::kFileName);
        QCOMPARE(config.delivery.format.pattern, QStringLiteral("{01};{17:iso}<TAB>{10}<ENTER>"));
        // The optional keeps "none" apart from a reader without a format key, which would hold no
        // value.
        QCOMPARE(config.readers[0].format, std::optional<code_format::Kind>(code_format::Kind::None));
    }

    // An administrator's file under /etc/xdg (here a private XDG_CONFIG_DIRS): its values are
    // defaults under the user's, its locked ones fixed: shown disabled, the user's value not
    // taken and said, never written into the user's file.
    void administratorsDefaultsAndLocks()
    {
        TempCwd dir;
        QTemporaryDir xdg;
        QVERIFY(QDir(xdg.path()).mkpath(QStringLiteral("fyro")));
        QFile system(xdg.filePath(QStringLiteral("fyro/fyro.ini")));
        QVERIFY(system.open(QIODevice::WriteOnly));
        // The lock list mixes single keys with a whole group: config/suffix and feedback/sound are
        // one key each, rules covers everything in [rules]. prefix is not listed, so it is only a
        // default.
        system.write("[config]\nprefix=SYS:\nsuffix=#\n[rules]\n1=upper\n[feedback]\nsound=1\n"
                     "[lock]\nkeys=config/suffix, rules, feedback/sound\n");
        system.close();
        // Has to be set before the load and before either window is made, since they read the
        // administrator's file through it.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(xdg.path()));
        dir.writeIni("[config]\nprefix=me\nsuffix=mine\n[rules]\n1=lower\n");
        const settings::Config config = settings::load(settings::kFileName);
        QCOMPARE(config.form.value(QStringLiteral("/config/prefix")), QStringLiteral("me"));
        QCOMPARE(config.form.value(QStringLiteral("/config/suffix")), QStringLiteral("#"));
        // A locked group replaces the user's and is not merged with it: only "upper" remains and
        // the user's "lower" is gone.
        QCOMPARE(config.extras.rules.rules.size(), 1);
        QCOMPARE(config.extras.rules.rules[0].written, QStringLiteral("upper"));
        QVERIFY(config.extras.sounds);
        // A problem is reported only where the user's file has a value that was set aside. The
        // locked sound is not in that file, so it adds none.
        QCOMPARE(config.lockProblems.size(), 2); // the suffix and the rule
        {
            // The inner blocks end the life of each window before the next step, so the settings
            // window is gone when the dialog starts.
            SettingsWindow w(settings::kFileName, {{}, {}});
            auto* sound = fieldOf<QCheckBox>(w, "feedback", "sound");
            QVERIFY(!sound->isEnabled() && sound->isChecked());
            QCOMPARE(sound->toolTip(), QStringLiteral("Set by your administrator"));
            QVERIFY(!w.findChild<QTableWidget*>(QStringLiteral("m_rules"))->isEnabled());
            QVERIFY(fieldOf<QComboBox>(w, "line", "parity")->isEnabled());
            QVERIFY(w.save()); // nothing changed: nothing written
        }
        {
            // Leaving this block destroys the dialog, and that is the exit that writes the file
            // read below.
            const std::unique_ptr<Dialog> d = newDialog();
            auto* suffix = child<QLineEdit>(d.get(), "m_suffix");
            QVERIFY(!suffix->isEnabled());
            QCOMPARE(suffix->text(), QStringLiteral("#"));
            QCOMPARE(suffix->toolTip(), QStringLiteral("Set by your administrator"));
            QVERIFY(child<QLineEdit>(d.get(), "m_prefix")->isEnabled());
        }
        // The exit writes the user's own values, and not the locked one.
        const QByteArray written = dir.readIni();
        // The environment belongs to the whole process, so it is restored once the dialog is gone,
        // or later tests would load these locks too.
        qunsetenv("XDG_CONFIG_DIRS");
        QVERIFY2(written.contains("prefix=me"), written.constData());
        // The file started with suffix=mine, so this checks more than that "#" was not copied in:
        // no suffix line is left at all.
        QVERIFY2(!written.contains("suffix="), written.constData());
    }

    // A name taken by a FIFO is neither waited on nor written, and says why.
    void notARegularFile()
    {
        TempCwd dir;
        // Opening a FIFO for reading normally blocks until someone writes to it. If the window
        // opened it that way, the test would hang at the constructor.
        QVERIFY(::mkfifo("fyro.ini", 0600) == 0);
        SettingsWindow w(settings::kFileName, {{}, {}});
        // A real change is needed, because a save with nothing to write succeeds without touching
        // the file.
        w.addReader();
        pick(fieldOf<QComboBox>(w, "reader2", "port"), QStringLiteral("ttyUSB1"));
        QVERIFY(!w.save());
        QVERIFY(w.status().contains(QLatin1String("not a regular file")));
        // The FIFO must still be there: a save that wrote a new file and renamed it over this name
        // would have put a regular file in its place.
        QVERIFY(QFileInfo(QStringLiteral("fyro.ini")).isFile() == false);
    }

    // The dialog takes up what was saved: a rule at once, for the next code and its Try box.
    void theDialogTakesItUp()
    {
        TempCwd dir;
        dir.writeIni(kNine);
        const std::unique_ptr<Dialog> d = newDialog();
        QAction* open = nullptr;
        for (QAction* a : d->findChildren<QAction*>())
            if (a->text() == QStringLiteral("Se&ttings\u2026"))
                open = a;
        QVERIFY(open);
        open->trigger();
        SettingsWindow* w = nullptr;
        // The settings window is a top-level window, so it is looked up by object name among those
        // of the application; only a visible one counts as opened.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("m_settings") && top->isVisible())
                w = qobject_cast<SettingsWindow*>(top);
        QVERIFY(w);
        auto* rules = w->findChild<QTableWidget*>(QStringLiteral("m_rules"));
        rulesButton(rules, QStringLiteral("&Add"))->click();
        rules->item(0, 0)->setText(QStringLiteral("skip/^TEST/"));
        QVERIFY(w->save());
        QWidget* scans = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("m_scans"))
                scans = top;
        QVERIFY(scans);
        scans->findChild<QLineEdit*>(QStringLiteral("m_try"))->setText(QStringLiteral("TEST-1"));
        // Waits with the event loop running, so the result may also arrive after a queued update
        // and need not be there when setText returns.
        QTRY_VERIFY(
            scans->findChild<QLabel*>(QStringLiteral("m_tried"))->text().contains(QLatin1String("left out")));
        w->close();
        // The exit writes the nine keys and keeps the group as saved.
        const_cast<std::unique_ptr<Dialog>&>(d).reset();
        // The dialog writes last, after the settings window has saved. An exit that wrote from
        // what it loaded at the start would lose the new rule here.
        QVERIFY(dir.readIni().contains("[rules]\n1=skip/^TEST/\n"));
    }

private:
    QTranslator m_plurals;
};

// Creates the QApplication that the widgets need and runs the slots. The class is declared in a
// source file, so its moc output has to be included after it.
QTEST_MAIN(SettingsWindowTest)
#include "tst_settings_window.moc"
