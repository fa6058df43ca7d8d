// The user's rules, profiles and record of codes: read from fyro.ini, applied on the way of each
// code, kept as written when the file is saved.
#include "delivery/code_log.h"
#include "delivery/code_plan.h"
#include "delivery/code_rules.h"
#include "delivery/delivery_queue.h"
#include "delivery/profiles.h"
#include "doubles/recording_injector.h"
#include "test_support.h"
#include "ui/config.h"
#include "ui/ini_text.h"
#include "ui/scan_notes.h"
#include "ui/scans_window.h"
#include "ui/settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{

// Gives the rules the keys 1, 2, 3 and so on, the shape a [rules] group has in fyro.ini, so
// code_rules::parse orders them as listed. {"upper", "skip/^A/"} becomes {"1", "upper"}, {"2",
// "skip/^A/"}.
code_rules::Entries numbered(const QStringList& rules)
{
    code_rules::Entries entries;
    for (int i = 0; i < rules.size(); ++i)
        entries.append({QString::number(i + 1), rules[i]});
    return entries;
}

// The focused window is whatever the test says at the moment.
class SettableFocus : public FocusProbe
{
public:
    // Keeps the pointer, not a copy, so a test that assigns a new list changes the next answer.
    // The list must outlive the probe.
    explicit SettableFocus(QStringList* windowClass) : m_class(windowClass) {}
    QStringList focusedWindowClass() const override { return *m_class; }

private:
    QStringList* m_class;
};

// A queue that types, with a recording injector and the focus the test sets.
struct TypingRig {
    // Declared before the queue, as is keys: members are initialised in declaration order, and the
    // queue's initialiser calls kit(), which uses both. For the same reason the list outlives the
    // probe that points at it.
    QStringList windowClass{QStringLiteral("gedit"), QStringLiteral("Gedit")};
    // Owned by the kit once kit() has run, and by the queue after that. This plain pointer stays
    // only to read what was typed, so it must not be deleted here.
    RecordingInjector* keys = new RecordingInjector;
    // The form puts each code between < and >, followed by one Enter: the 1 after the third value
    // is the first end key, the 0 no second one.
    DeliveryQueue queue{kit(), [] {
                            return DeliveryForm{QStringLiteral("<"), QStringLiteral(">"), 1, 1, 0};
                        }};
    // Typing instead of pasting makes the text of a code show up in keys->typed, where the tests
    // can compare it.
    TypingRig() { queue.setOptions({DeliveryMethod::Type, defaultTypeIn(), false, {}}); }
    // Runs once, from the queue's initialiser. A second call would give the same injector to a
    // second owner, and it would be deleted twice.
    DeliveryKit kit()
    {
        DeliveryKit k;
        k.keys.reset(keys);
        k.focus = std::make_unique<SettableFocus>(&windowClass);
        k.ownFocus = [] { return false; };
        return k;
    }
    // Copies the code by its length, so control characters in it do no harm, and adds a closing
    // zero. A code may hold at most 4999 bytes. The block is handed to the queue and not freed
    // here.
    void push(const QByteArray& code)
    {
        char* b = new char[5000];
        std::memcpy(b, code.constData(), size_t(code.size()));
        b[code.size()] = '\0';
        queue.enqueue(b, int(code.size()));
    }
    // Counts only the events that press the key, so one Enter, pressed and released, counts once.
    int enters() const
    {
        int n = 0;
        for (const auto& e : keys->events)
            n += e.vk == vk::Enter && e.down;
        return n;
    }
};

} // namespace

// Goes from the pure parts to the whole program: first the rules, the repeat gate and the profiles
// alone, then the queue with a recording injector, the plan, and the built program run with --try.
// Qt Test runs each private slot as a test, once for each row of the slot of the same name ending
// in _data. Tests that need fyro.ini or codes.csv first make a TempCwd and name the files relative
// to it.
class RulesTest : public QObject
{
    Q_OBJECT

private slots:
    // Every rule word, delimiters, g, groups, and what ends a code.
    void rules_data()
    {
        QTest::addColumn<QStringList>("rules");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");    // after the rules
        QTest::addColumn<QString>("leftOut"); // the rule that left it out
        // A null QString compares equal to an empty one, so this stands for "no rule left it out".
        const QString none;
        // Without a rule the zeros stay: nothing is trimmed by default.
        QTest::newRow("no rules") << QStringList() << "0042"
                                  << "0042" << none;
        // The anchor confines the match to the front: 000 goes, and the zero at the end of 420
        // stays.
        QTest::newRow("leading zeros") << QStringList{"s/^0+//"} << "000420"
                                       << "420" << none;
        QTest::newRow("first match only") << QStringList{"s/a/b/"} << "aaa"
                                          << "baa" << none;
        QTest::newRow("every match") << QStringList{"s/a/b/g"} << "aaa"
                                     << "bbb" << none;
        // Read without the C++ escapes, the rule is s/(\d{3})(\d+)/\2-\1/. Group 1 takes 123,
        // group 2 the remaining 4567, and the replacement swaps them.
        QTest::newRow("groups") << QStringList{"s/(\\d{3})(\\d+)/\\2-\\1/"} << "1234567"
                                << "4567-123" << none;
        // In the replacement \0 is the whole match and a doubled backslash is one plain backslash,
        // so X becomes [X\].
        QTest::newRow("whole match, backslash") << QStringList{"s/X/[\\0\\\\]/"} << "aXb"
                                                << "a[X\\]b" << none;
        // The dot takes whatever character is last, digit or not; nothing is calculated.
        QTest::newRow("check digit off") << QStringList{"s/.$//"} << "40063813"
                                         << "4006381" << none;
        QTest::newRow("symbology identifier") << QStringList{"s/^\\][A-Za-z]\\d//"} << "]C1ABC"
                                              << "ABC" << none;
        // The character after s is the delimiter, so the comma is an ordinary part of the pattern
        // here. The code a,ba,b holds a,b twice, which gives cc.
        QTest::newRow("other delimiter, comma") << QStringList{"s|a,b|c|g"} << "a,ba,b"
                                                << "cc" << none;
        // A backslash before the delimiter makes it part of the pattern; without it the pattern
        // would end there, empty.
        QTest::newRow("escaped delimiter") << QStringList{"s/\\//-/g"} << "a/b/c"
                                           << "a-b-c" << none;
        QTest::newRow("semicolon kept") << QStringList{"s/;/:/"} << "a;b"
                                        << "a:b" << none;
        QTest::newRow("case-insensitive") << QStringList{"s/abc/x/i"} << "ABCd"
                                          << "xd" << none;
        QTest::newRow("upper, lower") << QStringList{"upper"} << "aBc"
                                      << "ABC" << none;
        QTest::newRow("lower") << QStringList{"lower"} << "aBc"
                               << "abc" << none;
        QTest::newRow("only passes") << QStringList{"only/^\\d+$/"} << "123"
                                     << "123" << none;
        // A code left out keeps the text it had at that point, and leftOut holds the rule exactly
        // as written.
        QTest::newRow("only leaves out") << QStringList{"only/^\\d+$/"} << "12a"
                                         << "12a"
                                         << "only/^\\d+$/";
        QTest::newRow("skip leaves out") << QStringList{"skip/^TEST/", "upper"} << "TEST1"
                                         << "TEST1"
                                         << "skip/^TEST/";
        // Matching minds the case unless the rule carries i, so test1 is not caught by ^TEST.
        QTest::newRow("skip passes") << QStringList{"skip/^TEST/"} << "test1"
                                     << "test1" << none;
        // Only the upper before it makes the skip match: abc becomes ABC, which starts with A. The
        // other way round the code would pass.
        QTest::newRow("in order") << QStringList{"upper", "skip/^A/"} << "abc"
                                  << "ABC"
                                  << "skip/^A/";
        // A code that a rule empties counts as left out by that rule, so no bare prefix and suffix
        // are sent for it.
        QTest::newRow("empty result") << QStringList{"s/.*//", "upper"} << "abc"
                                      << ""
                                      << "s/.*//";
        // x* matches the empty string before a, before b and at the end, hence three dashes. After
        // an empty match the search has to move on by one character, or it would never finish.
        QTest::newRow("empty matches") << QStringList{"s/x*/-/g"} << "ab"
                                       << "-a-b-" << none;
    }
    void rules()
    {
        QFETCH(QStringList, rules);
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(QString, leftOut);
        QStringList problems;
        const code_rules::RuleSet set = code_rules::parse(numbered(rules), &problems);
        // Checked first, so a row whose rule was refused cannot pass merely because its code came
        // out unchanged.
        QCOMPARE(problems, QStringList());
        const code_rules::Outcome out = code_rules::apply(set, code);
        QCOMPARE(out.leftOut, leftOut);
        QCOMPARE(out.text, text);
    }

    // Rules that each multiply a code (s/.*/\0\0…/, 100 times the match) stop at the queue's
    // bound: the code is left out naming the rule that passed it, long before the memory is full.
    void growingRules()
    {
        const QString hundred = QStringLiteral("\\0").repeated(100);
        const QString rule = QStringLiteral("s/.*/%1/").arg(hundred);
        QStringList problems;
        // The first rule keeps the length at 1000. The next one would make 1000 * 100 = 100000
        // characters, over the bound of 65536, so the code stops there and the last two rules have
        // no turn.
        const code_rules::RuleSet set = code_rules::parse(numbered({"s/x/y/", rule, rule, rule}), &problems);
        QCOMPARE(problems, QStringList());
        const code_rules::Outcome out = code_rules::apply(set, QString(1000, QLatin1Char('x')));
        QVERIFY2(out.leftOut.startsWith(rule + QStringLiteral(" (it made the code longer than 65536")),
                 qPrintable(out.leftOut.left(80)));
        // The text handed back must not be the overgrown one either, since the record and the
        // windows may still show it.
        QVERIFY(out.text.size() <= code_rules::kMaxText);
        // Just under the bound it goes on.
        const code_rules::Outcome fits = code_rules::apply(set, QString(655, QLatin1Char('x')));
        QCOMPARE(fits.leftOut.isEmpty(), false); // the second rule passes it: 655 * 100 * 100
        const code_rules::RuleSet one = code_rules::parse(numbered({rule}), &problems);
        // One growing rule alone gives 655 * 100 = 65500 characters, 36 under the bound; a code of
        // 656 would give 65600 and be left out.
        QCOMPARE(code_rules::apply(one, QString(655, QLatin1Char('x'))).text.size(), 65500);
    }

    // A rule that cannot be read is said once, naming its key; the others apply, in key order.
    void badRules()
    {
        // Seven faults, one of each kind: 2 has an unclosed group, 3 an unknown word, x is no
        // number, 4 and 6 lack the closing delimiter, 5 has an unknown flag, and repeat is no
        // time. Only 10 and 1 can be read, and 10 is deliberately listed first.
        const code_rules::Entries group{{"10", "lower"}, {"2", "s/(/x/"},    {"3", "frob"},
                                        {"x", "upper"},  {"4", "s/a/b"},     {"5", "s/a/b/q"},
                                        {"1", "s/A/Z/"}, {"repeat", "soon"}, {"6", "only/a"}};
        QStringList problems;
        const code_rules::RuleSet set = code_rules::parse(group, &problems);
        QCOMPARE(problems.size(), 7);
        // The space after the key ends it, so the 2 looked for here could not also be found in a
        // message about a key 20.
        for (const char* key : {"[rules] 2 ", "[rules] 3 ", "[rules] x ", "[rules] 4 ", "[rules] 5 ",
                                "[rules] repeat ", "[rules] 6 "})
            QVERIFY2(problems.filter(QLatin1String(key)).size() == 1, qPrintable(problems.join('\n')));
        QCOMPARE(set.rules.size(), 2);
        // Rule 1 turns AAA into ZAA, then rule 10 lowers it to zaa. Applied in the order listed,
        // lower would come first, A would no longer match, and the result would be aaa.
        QCOMPARE(code_rules::apply(set, "AAA").text, QStringLiteral("zaa")); // 1 before 10
    }

    // The same code again within the window of the last delivered one; the clock is the test's.
    void repeatGate()
    {
        // isRepeat only asks; delivered is what the gate remembers. A code that was asked about
        // but never delivered therefore does not start a window.
        code_rules::RepeatGate gate(500);
        QVERIFY(!gate.isRepeat("T1", 0));
        gate.delivered("T1", 0);
        QVERIFY(gate.isRepeat("T1", 499));
        QVERIFY(!gate.isRepeat("T2", 100));
        // The window is open at its end: 499 ms after the delivery is a repeat, 500 ms is not.
        QVERIFY(!gate.isRepeat("T1", 500));
        gate.delivered("T2", 600);
        QVERIFY(!gate.isRepeat("T1", 700)); // another code came between
        // A window of 0 turns the gate off, even for the same code at the same moment.
        code_rules::RepeatGate off(0);
        off.delivered("T1", 0);
        QVERIFY(!off.isRepeat("T1", 0));
    }

    // The first matching profile in number order, by class or instance, in any case.
    void profiles()
    {
        QStringList problems;
        QList<Profile> list;
        // Groups 1 and 2 are good. Each of the others has one fault that refuses the whole
        // profile: an end key that is not known, no window, a pattern that cannot be read, and a
        // key that is not known.
        for (const auto& [n, group] : QList<std::pair<int, profiles::Entries>>{
                 {1, {{"window", "^gedit$"}, {"prefix", " P:"}, {"endkey1", "Tab"}, {"endkey2", "\u2191"}}},
                 {2, {{"window", "edit"}, {"suffix", "!"}, {"method", "type"}}},
                 {3, {{"window", "calc"}, {"endkey1", "F5"}}},
                 {4, {{"prefix", "no window"}}},
                 {5, {{"window", "(("}}},
                 {6, {{"window", "x"}, {"colour", "red"}}}}) {
            if (auto p = profiles::parse(n, group, &problems))
                list << *p;
        }
        QCOMPARE(list.size(), 2);
        QCOMPARE(problems.size(), 4);
        for (const char* name :
             {"[profile3] endkey1", "[profile4] window", "[profile5] window", "[profile6] colour"})
            QVERIFY2(problems.filter(QLatin1String(name)).size() == 1, qPrintable(problems.join('\n')));
        // Both patterns fit gedit; the lower number wins.
        QCOMPARE(profiles::choose(list, {"gedit", "Gedit"})->number, 1);
        QCOMPARE(profiles::choose(list, {"GEDIT"})->number, 1);
        // One fitting name is enough, and the case does not matter: edit is found in TextEditor
        // and in Kedit, while ^gedit$ fits neither name in full.
        QCOMPARE(profiles::choose(list, {"org.gnome.TextEditor", "Kedit"})->number, 2);
        QVERIFY(!profiles::choose(list, {"xterm", "XTerm"}));
        // With no window known no profile applies, so the plain settings stay in force.
        QVERIFY(!profiles::choose(list, {}));
        // Only what the profile sets is replaced: the suffix stays >, while the end keys go from 1
        // and 2 to 2 (Tab) and 3 (the up arrow). The space at the front of the prefix must
        // survive.
        const DeliveryForm f = list[0].applied({"<", ">", 1, 1, 2});
        QCOMPARE(f.prefix, QStringLiteral(" P:"));
        QCOMPARE(f.suffix, QStringLiteral(">"));
        QCOMPARE(f.end1, 2);
        QCOMPARE(f.end2, 3);
        QCOMPARE(*list[1].method, DeliveryMethod::Type);
    }

    // The groups are read from the file's own lines: backslashes, commas, semicolons and quotes
    // as written; and a save keeps every optional group byte for byte.
    void groupsKeptAsWritten()
    {
        TempCwd dir;
        const QByteArray optional =
            "[rules]\n1=s/^0+(\\d)/\\1/\n2=s|a,b|c;d|g\n; a comment\n3=only/\xc3\xa9/\n"
            "repeat=500\n\n[profile1]\nwindow=^gedit$\nprefix=\" P:\"\n\n"
            "[data]\ngs=\\x1d|\n";
        const QByteArray ini = "[comm]\nport=ttyS0\n\n" + optional;
        dir.writeIni(ini);
        // QSettings would take the backslashes as escapes and split a value at its commas, which
        // spoils a pattern; rawGroup reads the bytes itself. The four entries are 1, 2, 3 and
        // repeat, as the comment line is no entry.
        const auto rules = ini_text::rawGroup(ini, "rules");
        QCOMPARE(rules.size(), 4);
        QCOMPARE(rules[0].second, QStringLiteral("s/^0+(\\d)/\\1/"));
        QCOMPARE(rules[1].second, QStringLiteral("s|a,b|c;d|g"));
        QCOMPARE(rules[2].second, QStringLiteral("only/\u00e9/"));
        // The quotes are taken off and the space they protect is kept.
        QCOMPARE(ini_text::rawGroup(ini, "profile1").value(1).second, QStringLiteral(" P:"));
        // Opens the dialog on this file and returns the file as saved. The optional part must be
        // found in one piece, its comment line, blank lines and order included.
        const QByteArray written = runDialog(dir, ini);
        QVERIFY2(written.contains(optional), written.constData());
        // The optional groups hold 7 keys: four in [rules], two in [profile1] and one in [data].
        // The other 9 are those outside them.
        QCOMPARE(iniIn(dir).allKeys().size(), 9 + 7);
        const settings::Config config = settings::load(settings::kFileName);
        QCOMPARE(config.extrasProblems, QStringList());
        const settings::Extras& extras = config.extras;
        // repeat stands in [rules] but is no rule: it goes to repeatMs, which leaves three.
        QCOMPARE(extras.rules.rules.size(), 3);
        QCOMPARE(extras.rules.repeatMs, 500);
        QCOMPARE(extras.profiles.size(), 1);
    }

    // On the queue: a code left out goes nowhere (no prefix, suffix or keys), the profile is
    // the one of the window focused at the code's turn, a repeat is left out, and each code is a
    // line of the record, which only the user can read.
    void onTheQueue()
    {
        TempCwd dir;
        TypingRig rig;
        QStringList problems;
        // A window of a minute is far longer than the test takes, so the repeat below is caught
        // even on a slow machine.
        rig.queue.setRules(
            code_rules::parse({{"1", "skip/^TEST/"}, {"2", "s/^0+//"}, {"repeat", "60000"}}, &problems));
        QList<Profile> list;
        list << *profiles::parse(1, {{"window", "^calc"}, {"prefix", "C:"}, {"endkey1", "Tab"}}, &problems);
        rig.queue.setProfiles(list);
        // Shared with the handler below, so the record stays open as long as the connection can
        // still call it.
        auto log = std::make_shared<CodeLog>();
        QVERIFY(log->open(QDir::current().filePath("codes.csv"), nullptr));
        QList<Scan> scans;
        QObject::connect(&rig.queue, &DeliveryQueue::finished, [log, &scans](const Scan& scan) {
            QVERIFY(log->write(scan, nullptr));
            scans << scan;
        });
        // Every code is said to come from ttyS0, whatever index the queue asks about; the name
        // returns in the records and in the file.
        rig.queue.setSources([](int) { return CodeSource{QStringLiteral("ttyS0"), QString(), {}}; });
        ScanNotes notes(&rig.queue);
        QSignalSpy leftOut(&notes, &ScanNotes::rulesLeftOut);

        rig.push("TEST-1");
        rig.push("0042");
        QTRY_COMPARE_WITH_TIMEOUT(rig.keys->typed, QStringLiteral("<42>"), 2000);
        // The typed text is there before the code is quite done. The window may change only once
        // nothing waits, since the profile is chosen by the window focused at a code's turn.
        QTRY_COMPARE_WITH_TIMEOUT(rig.queue.waiting(), 0, 2000);
        rig.windowClass = QStringList{"calc", "Calc"};
        rig.push("042"); // the same code after the rules: a repeat
        // The comma and the quotes are there for the CSV record checked further down.
        rig.push("7,\"x\"");
        QTRY_COMPARE_WITH_TIMEOUT(rig.keys->typed, QStringLiteral("<42>C:7,\"x\">"), 2000);
        // The end keys follow the text, so they get a moment to arrive before the Enters are
        // counted.
        QTest::qWait(50);
        QCOMPARE(rig.enters(), 1); // the profile's Tab in place of the second Enter
        QTRY_COMPARE_WITH_TIMEOUT(leftOut.count(), 1, 4000);
        QCOMPARE(leftOut[0][0].toInt(), 2);
        // The counts are listed by rule in the order of the rules, with the repeat window last;
        // their sum is the 2 checked above.
        QCOMPARE(leftOut[0][1].toStringList(), (QStringList{"skip/^TEST/: 1", "repeat=60000: 1"}));
        rig.push("TEST-2");
        QTest::qWait(2500);
        QCOMPARE(leftOut.count(), 1); // said once per run

        // One record of each code, from the line to its result.
        QTRY_COMPARE(scans.size(), 5);
        // One code through all its stages: the bytes read, the decoded text, 42 after the rules,
        // and <42> with prefix and suffix.
        const Scan& second = scans[1];
        QCOMPARE(second.bytes, QByteArray("0042"));
        QCOMPARE(second.decoded, QStringLiteral("0042"));
        QCOMPARE(second.code, QStringLiteral("42"));
        QCOMPARE(second.text, QStringLiteral("<42>"));
        QCOMPARE(second.port, QStringLiteral("ttyS0"));
        // Of the two names of the window, the second one, the class, is recorded.
        QCOMPARE(second.window, QStringLiteral("Gedit"));
        QCOMPARE(int(second.way), int(Scan::Way::Type));
        QCOMPARE(int(second.result), int(Scan::Result::Delivered));
        QCOMPARE(scans[3].profile, 1);
        QVERIFY(scans[3].arrived.isValid() && scans[3].arrived >= second.arrived);
        QCOMPARE(scans[2].leftOutBy, QStringLiteral("repeat=60000"));

        QFile file(QStringLiteral("codes.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Each of the five lines ends with a newline, so the split leaves an empty sixth piece.
        QCOMPARE(lines.size(), 6);
        // A delivered code is recorded as it was typed, with prefix and suffix; one left out as it
        // was read, so 042 keeps its zero. A field with a comma or a quote is put in quotes and
        // its own quotes are doubled.
        const QStringList want{
            ",ttyS0,TEST-1,Gedit,type,left out: skip/^TEST/", ",ttyS0,<42>,Gedit,type,delivered",
            ",ttyS0,042,Calc,type,left out: repeat=60000", ",ttyS0,\"C:7,\"\"x\"\">\",Calc,type,delivered",
            ",ttyS0,TEST-2,Calc,type,left out: skip/^TEST/"};
        // The start of a line is the time of the code, which differs on each run, so the end is
        // compared as text and the time only has to be readable.
        for (int i = 0; i < want.size(); ++i) {
            const QString line = QString::fromUtf8(lines[i]);
            QVERIFY2(line.endsWith(want[i]), qPrintable(line));
            QVERIFY2(QDateTime::fromString(line.section(',', 0, 0), Qt::ISODateWithMs).isValid(),
                     qPrintable(line));
        }
        struct stat st;
        QCOMPARE(::stat("codes.csv", &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    // The plan of a code, as the queue and --try make it: one profile chosen by the window, the
    // way from the settings and the session, the text after the cleaning and the rules.
    void plans_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QStringList>("window");
        QTest::addColumn<int>("session"); // 0 keys and typing, 1 no typing, 2 no keys at all
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("way"); // Scan::Way
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ends"); // end-key indices, 0 for none
        QTest::addColumn<QString>("leftOut");
        // The ways are kept as plain numbers, so a column needs no type of its own registered with
        // Qt.
        const int paste = int(Scan::Way::Paste), type = int(Scan::Way::Type),
                  clip = int(Scan::Way::Clipboard);
        QTest::newRow("plain") << QByteArray("0042") << QStringList{"gedit", "Gedit"} << 0 << 0 << paste
                               << "<42>"
                               << "1,0"
                               << "";
        // The profile's own method wins over Paste in the settings, its prefix and Tab replace the
        // usual ones, and the suffix it does not set stays.
        QTest::newRow("profile by class, typed")
            << QByteArray("7") << QStringList{"calc", "Calc"} << 0 << 1 << type << "C:7>"
            << "2,0"
            << "";
        // The profile asks for typing, but this session can only send keys, so the plan falls back
        // to pasting. The text and the end keys do not change.
        QTest::newRow("profile's way, no typing here")
            << QByteArray("7") << QStringList{"calc", "Calc"} << 1 << 1 << paste << "C:7>"
            << "2,0"
            << "";
        // The line end of the code itself is cut before the suffix is put on. The end key is still
        // in the plan, even though this way cannot send it.
        QTest::newRow("no keys: the clipboard")
            << QByteArray("7\r\n") << QStringList() << 2 << 0 << clip << "<7>"
            << "1,0"
            << "";
        // The settings say Paste, yet this window gets typing. The last \r is cut as the code's
        // own end, while the \n inside becomes a space and so cannot act as Enter halfway through
        // the code.
        QTest::newRow("terminal: typed, inner line end a space")
            << QByteArray("a\nb\r") << QStringList{"xterm", "XTerm"} << 0 << 0 << type << "<a b>"
            << "1,0"
            << "";
        QTest::newRow("terminal without typing: pasted")
            << QByteArray("a\tb") << QStringList{"xterm", "XTerm"} << 1 << 0 << paste << "<a\tb>"
            << "1,0"
            << "";
        // The profile and the way are settled even for a code that goes nowhere, so its record can
        // still name them; the text and the end keys stay empty.
        QTest::newRow("left out by a rule")
            << QByteArray("TEST-1") << QStringList{"calc"} << 0 << 1 << type << ""
            << ""
            << "skip/^TEST/";
        // Nothing remains to send, but no rule did this, so leftOut stays empty too.
        QTest::newRow("nothing once cleaned")
            << QByteArray("\x02\r\n") << QStringList() << 0 << 0 << paste << ""
            << ""
            << "";
    }
    void plans()
    {
        // Only the input columns are fetched. QTEST below looks up the expected ones by name.
        QFETCH(QByteArray, code);
        QFETCH(QStringList, window);
        QFETCH(int, session);
        QStringList problems;
        const code_rules::RuleSet rules =
            code_rules::parse({{"1", "skip/^TEST/"}, {"2", "s/^0+//"}}, &problems);
        QList<Profile> list;
        list << *profiles::parse(
            1, {{"window", "^calc$"}, {"prefix", "C:"}, {"endkey1", "Tab"}, {"method", "type"}}, &problems);
        QCOMPARE(problems, QStringList());
        // Filled by position, so the order here must follow the members of PlanSituation. Session
        // 0 gives keys and typing, 1 gives keys only, 2 gives neither. The profiles and rules are
        // passed by pointer and must live until the plan is made.
        const PlanSituation situation{DeliveryForm{"<", ">", 1, 1, 0},
                                      DeliveryOptions{DeliveryMethod::Paste, defaultTypeIn(), false, {}},
                                      window,
                                      &list,
                                      &rules,
                                      session < 2,
                                      session == 0,
                                      true};
        // Latin-1 turns each byte into one character, so control characters such as \x02 reach the
        // cleaning unchanged.
        const CodePlan plan = planCode(QString::fromLatin1(code), situation);
        QTEST(plan.profile, "profile");
        QTEST(int(plan.way), "way");
        QTEST(plan.delivery.text, "text");
        QStringList ends;
        for (int key : plan.delivery.ends)
            ends << QString::number(key);
        QTEST(ends.join(QLatin1Char(',')), "ends");
        QTEST(plan.delivery.leftOut, "leftOut");
    }

    // fyro --try as a table of command lines, on one fyro.ini.
    void tryCommandLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("extra"); // added to the file
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain") << QStringList{"--try", "0042"} << QByteArray() << 0
                               << "text: <42>\nkey: Enter\nkey: Tab\n";
        // To leave a code out is a normal answer, so the exit code is 0; neither text nor keys are
        // printed.
        QTest::newRow("left out") << QStringList{"--try", "TEST7"} << QByteArray() << 0
                                  << "left out: skip/^TEST/\n";
        // Two spaces follow the colon, one from the output and one from the prefix " P:". The
        // -NULL- takes away the Tab, so only Enter remains.
        QTest::newRow("profile") << QStringList{"--try", "7", "--window", "Gedit"} << QByteArray() << 0
                                 << "text:  P:7>\nkey: Enter\n";
        QTest::newRow("no profile matches") << QStringList{"--try=7", "--window=xterm"} << QByteArray() << 0
                                            << "text: <7>\nkey: Enter\nkey: Tab\n";
        QTest::newRow("the code's own line end")
            << QStringList{"--try", "5\r\n"} << QByteArray() << 0 << "text: <5>\nkey: Enter\nkey: Tab\n";
        // A file with a fault ends the command with exit code 2 and an empty standard output; the
        // reason goes to standard error.
        QTest::newRow("bad rule") << QStringList{"--try", "7"} << QByteArray("[rules]\n9=s/(/x/\n") << 2
                                  << "";
        // Rule 3 turns 1000 characters into 100000. The line must show the rule as it stands in
        // the file, all hundred \0 included.
        const QByteArray grows = "s/.*/" + QByteArray("\\0").repeated(100) + "/";
        QTest::newRow("a rule that grows the code past the bound")
            << QStringList{"--try", QString(1000, QLatin1Char('7'))}
            << QByteArray("[rules]\n3=" + grows + "\n") << 0
            << QStringLiteral("left out: %1 (it made the code longer than 65536 characters)\n")
                   .arg(QString::fromLatin1(grows));
        QTest::newRow("bad profile") << QStringList{"--try", "7"}
                                     << QByteArray("[profile2]\nwindow=x\nendkey1=F5\n") << 2 << "";
        // The format before the rules: what the template makes, then the rules and the prefix.
        QTest::newRow("GS1 by its template")
            << QStringList{"--try", "]C1010950600013435210ABC"}
            << QByteArray("[format]\nformat=gs1\ntemplate=G{01} L{10}\n") << 0
            << "symbology: ]C1 Code 128 (GS1)\nfield: (01) 09506000134352 GTIN\nfield: (10) ABC BATCH/LOT\n"
               "text: <G09506000134352 LABC>\nkey: Enter\nkey: Tab\n";
        // The weighted sum of the first 13 digits is 78, so the check digit has to be 2 to reach
        // 80. With a fault the code goes on as read, identifier included, and hri=1 has no effect
        // on it.
        QTest::newRow("GS1 with a fault")
            << QStringList{"--try", "]C10109506000134353"} << QByteArray("[format]\nformat=gs1\nhri=1\n") << 0
            << "symbology: ]C1 Code 128 (GS1)\nfield: (01) 09506000134353 GTIN\n"
               "fault: the check digit of (01) is 3, it should be 2\ntext: <]C10109506000134353>\nkey: "
               "Enter\nkey: Tab\n";
        // The status words, the sign, the zeros and the unit are dropped, and 1.234 kg is given as
        // 1234 g.
        QTest::newRow("a scale's reading")
            << QStringList{"--try", "ST,GS,+0001.234kg"} << QByteArray("[format]\nformat=weight\nunit=g\n")
            << 0 << "text: <1234>\nkey: Enter\nkey: Tab\n";
        // Only the field the template uses is listed; the DCS element of the card does not show up
        // in the output.
        QTest::newRow("a licence") << QStringList{"--try",
                                                  "@\n\x1e\rANSI 636014090101DL00310280DLDAQX1\nDCSDOE\r"}
                                   << QByteArray("[format]\nformat=aamva\ncard=N{DAQ}\n") << 0
                                   << "field: (DAQ) X1\ntext: <NX1>\nkey: Enter\nkey: Tab\n";
        QTest::newRow("bad format") << QStringList{"--try", "7"} << QByteArray("[format]\nformat=gs2\n") << 2
                                    << "";
    }
    void tryCommandLines()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, extra);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        // The program started below inherits this directory as its own and finds the fyro.ini
        // written here.
        TempCwd dir;
        // The extra text comes last, so it may open [rules] a second time; its keys then join
        // rules 1 and 2 instead of replacing them.
        dir.writeIni("[config]\nprefix=<\nsuffix=>\nendkey1=Enter\nendkey2=Tab\n[rules]\n1=s/^0+//\n"
                     "2=skip/^TEST/\n[profile1]\nwindow=^gedit$\nprefix=\" P:\"\nendkey2=-NULL-\n" +
                     extra);
        // The real program, with no display at all.
        QProcess fyro;
        // The test may itself run on a display. With these names removed, --try has to manage
        // without one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        fyro.setProcessEnvironment(env);
        fyro.start(QStringLiteral(FYRO_BINARY), args);
        QVERIFY(fyro.waitForFinished(30000));
        const struct {
            int exitCode;
            QString out, err;
        } r{fyro.exitCode(), QString::fromUtf8(fyro.readAllStandardOutput()),
            QString::fromUtf8(fyro.readAllStandardError())};
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out, out);
        // The message has to name the group at fault, cut out of the extra text: for "[rules]\n9="
        // the bracket closes at 6, so mid(1, 5) gives rules.
        if (exitCode == 2)
            QVERIFY2(r.err.contains(extra.mid(1, extra.indexOf(']') - 1)), qPrintable(r.err));
    }

    // The Scans window's Try box says what fyro --try says, for codes typed with control names.
    void tryBoxMatchesTryCommand()
    {
        TempCwd dir;
        const QByteArray ini =
            "[config]\nprefix=<\nsuffix=>\nendkey1=Enter\nendkey2=Tab\n[rules]\n1=s/^0+//\n"
            "2=skip/^TEST/\n[data]\ngs=|\n";
        // Each row pairs what a user types in the box with the bytes it stands for. The literal
        // with \x1d is split in two because the B after it would otherwise be read as part of the
        // hex number.
        const struct {
            const char* typed;
            QByteArray code;
        } rows[] = {{"0042", "0042"},
                    {"TEST7", "TEST7"},
                    {"5<CR><LF>", "5\r\n"},
                    {"A<GS>B", "A\x1d"
                               "B"},
                    {"<ESC>x<x7F>", "\x1bx\x7f"},
                    {"\u00fc<TAB>", "\xc3\xbc\t"}};
        QStringList boxSays;
        // The function is called while the dialog is open; its answers are kept outside, to be
        // compared once the dialog is gone.
        runDialog(dir, ini, [&](Dialog&) {
            ScansWindow* scans = nullptr;
            // The window is looked up among the top-level widgets by its object name. The cast
            // relies on that name belonging to a ScansWindow only.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("m_scans"))
                    scans = static_cast<ScansWindow*>(w);
            // Inside the lambda a failed check leaves the lambda only, not the test. The count of
            // answers after it is what stops the test from going on without them.
            QVERIFY(scans);
            for (const auto& row : rows) {
                scans->findChild<QLineEdit*>(QStringLiteral("m_try"))->setText(QString::fromUtf8(row.typed));
                // Read straight after setText, with no event loop in between, so the box has to
                // update its answer at once.
                boxSays << scans->findChild<QLabel*>(QStringLiteral("m_tried"))->text();
            }
        });
        QCOMPARE(boxSays.size(), int(std::size(rows)));
        for (size_t i = 0; i < std::size(rows); ++i) {
            QProcess fyro;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                env.remove(QLatin1String(name));
            fyro.setProcessEnvironment(env);
            fyro.start(QStringLiteral(FYRO_BINARY),
                       {QStringLiteral("--try"), QString::fromUtf8(rows[i].code)});
            QVERIFY(fyro.waitForFinished(30000));
            // The command ends its output with a newline and the box does not, hence the trim.
            QCOMPARE(boxSays[int(i)], QString::fromUtf8(fyro.readAllStandardOutput()).trimmed());
        }
        // The two could also agree on a wrong answer, so two results are compared with fixed text.
        QCOMPARE(boxSays[0], QStringLiteral("text: <42>\nkey: Enter\nkey: Tab"));
        // The setting gs=| replaces the GS character between A and B.
        QCOMPARE(boxSays[3], QStringLiteral("text: <A|B>\nkey: Enter\nkey: Tab"));
    }

    // A record that cannot be written (a full disk, here a file-size limit) is said; no part line
    // is left in it, and the next line still starts on a line of its own.
    void fullDisk()
    {
        TempCwd dir;
        CodeLog log;
        QVERIFY(log.open(QDir::current().filePath("codes.csv"), nullptr));
        QVERIFY(log.append({"ttyS0", "FIRST", "w", "paste", "delivered"}, nullptr));
        // The size after one whole line, which the record must return to when the next line fails.
        const qint64 used = QFileInfo(QStringLiteral("codes.csv")).size();
        rlimit old;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error that the log can report.
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit is lowered: an ordinary process may raise that again up to the hard
        // one, but could not raise the hard one back.
        small.rlim_cur = rlim_t(used + 20); // room for part of a line
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QString why;
        const bool written =
            log.append({"ttyS0", QString(200, QLatin1Char('X')), "w", "paste", "delivered"}, &why);
        ::setrlimit(RLIMIT_FSIZE, &old);
        // The limit and the signal are put back before the first check, because a failed QVERIFY
        // returns at once and would leave both in place for the tests that follow.
        std::signal(SIGXFSZ, oldSignal);
        QVERIFY(!written);
        QVERIFY2(why.contains(QLatin1String("codes.csv")), qPrintable(why));
        // The 20 bytes that fitted are cut off again, so the line appended next does not continue
        // a broken one.
        QCOMPARE(QFileInfo(QStringLiteral("codes.csv")).size(), used);
        QVERIFY(log.append({"ttyS0", "LAST", "w", "paste", "delivered"}, nullptr));
        QFile file(QStringLiteral("codes.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].endsWith(",ttyS0,FIRST,w,paste,delivered") &&
                lines[1].endsWith(",ttyS0,LAST,w,paste,delivered"));
    }

    // The record is a regular file of this user, readable by the user alone, or nothing: what
    // else stands at its name is said and left alone, and the start never waits on it.
    void logFileKinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why"); // empty: it opens
        QTest::newRow("new file") << "new"
                                  << "";
        // Opening must also tighten a file that others could read until now; the mode is checked
        // at the end.
        QTest::newRow("own file, 0644") << "file644"
                                        << "";
        // Opening a FIFO for writing normally blocks until someone reads it, and nobody does here.
        QTest::newRow("FIFO nobody reads") << "fifo"
                                           << "it is not a regular file";
        QTest::newRow("link to a file") << "link"
                                        << "it is a symbolic link";
        // This is the system's own text for the error, unlike the messages in the rows around it.
        QTest::newRow("directory") << "dir"
                                   << "Is a directory";
        QTest::newRow("a device") << "device"
                                  << "it is not a regular file";
    }
    void logFileKinds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        TempCwd dir;
        QString path = QDir::current().filePath("codes.csv");
        if (kind == QLatin1String("file644")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ReadGroup | QFileDevice::ReadOther));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("link")) {
            // The target is created first, so the link leads to a real file and is refused for
            // being a link, not for leading nowhere.
            QFile target(QDir::current().filePath("elsewhere"));
            QVERIFY(target.open(QIODevice::WriteOnly));
            QVERIFY(QFile::link(target.fileName(), path));
        } else if (kind == QLatin1String("dir")) {
            QVERIFY(QDir::current().mkdir("codes.csv"));
        } else if (kind == QLatin1String("device")) {
            path = QStringLiteral("/dev/null");
        }
        QElapsedTimer t;
        t.start();
        CodeLog log;
        QString problem;
        const bool opened = log.open(path, &problem);
        QVERIFY(t.elapsed() < 1000);
        QCOMPARE(opened, why.isEmpty());
        if (!opened) {
            // Only the end is compared, as the reason comes last in the message.
            QVERIFY2(problem.endsWith(why), qPrintable(problem));
            return;
        }
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    // A licence: typed by its template, and nothing else of it kept, in the record of the code
    // nor in the CSV record; a card dropped at Close is not kept whole either.
    void aCardIsKeptOnlyAsItsTemplate()
    {
        TempCwd dir;
        TypingRig rig;
        DeliveryOptions options{DeliveryMethod::Type, defaultTypeIn(), false, {}};
        // The template takes the number and the date of birth, the latter turned into
        // year-month-day: 01311970 becomes 1970-01-31.
        options.format = code_format::parse({{"format", "aamva"}, {"card", "{DAQ};{DBB:iso}"}}, nullptr);
        rig.queue.setOptions(options);
        auto log = std::make_shared<CodeLog>();
        QVERIFY(log->open(QDir::current().filePath("codes.csv"), nullptr));
        QList<Scan> scans;
        QObject::connect(&rig.queue, &DeliveryQueue::finished, [log, &scans](const Scan& scan) {
            QVERIFY(log->write(scan, nullptr));
            scans << scan;
        });
        const QByteArray card = "@\n\x1e\rANSI 636014090102DL00410280ZC03210024DLDAQD1234562\nDCSPUBLIC\n"
                                "DACJOHN\nDBB01311970\nDBA01312035\nDAG123 MAIN STREET\nDCGUSA\r";
        rig.push(card);
        QTRY_COMPARE_WITH_TIMEOUT(scans.size(), 1, 2000);
        QCOMPARE(rig.keys->typed, QStringLiteral("<D1234562;1970-01-31>"));
        const Scan& scan = scans[0];
        // The raw bytes hold the whole card, so they are dropped from the record, and decoded
        // carries the template's result in place of the card's text.
        QVERIFY(scan.bytes.isEmpty());
        QCOMPARE(scan.decoded, QStringLiteral("D1234562;1970-01-31"));
        QCOMPARE(scan.fields.size(), 2);
        // Held, the queue cannot take up the second card, so it is still waiting when dropWaiting
        // is called. Even a dropped code gets a record, and that one must be empty of the card.
        rig.queue.setHeld(true);
        rig.push(card);
        QCOMPARE(rig.queue.dropWaiting(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(scans.size(), 2, 2000);
        QVERIFY(scans[1].bytes.isEmpty() && scans[1].decoded.isEmpty());
        QFile csv(QStringLiteral("codes.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray written = csv.readAll();
        for (const char* personal : {"PUBLIC", "JOHN", "MAIN STREET", "ANSI"})
            QVERIFY2(!written.contains(personal), written.constData());
        // Shows that the card did reach the file; the checks above would also pass on an empty
        // one.
        QVERIFY(written.contains("D1234562"));
    }

    // invalid=hold: a GS1 code with a fault waits, and the codes after it, until the hold is
    // released (it then goes as read, in its place) or Close drops them; the hold is then off.
    void aFaultyCodeIsHeld()
    {
        TypingRig rig;
        DeliveryOptions options{DeliveryMethod::Type, defaultTypeIn(), false, {}};
        options.format = code_format::parse({{"format", "gs1"}, {"hri", "1"}, {"invalid", "hold"}}, nullptr);
        rig.queue.setOptions(options);
        QSignalSpy held(&rig.queue, &DeliveryQueue::heldChanged);
        QSignalSpy faulted(&rig.queue, &DeliveryQueue::heldForFault);
        rig.push("]C10109506000134353");
        rig.push("0109506000134352");
        QTRY_COMPARE(faulted.size(), 1);
        QTest::qWait(100);
        QCOMPARE(rig.keys->typed, QString());
        QVERIFY(rig.queue.held());
        // The faulty code still counts as waiting, together with the good one behind it.
        QCOMPARE(rig.queue.waiting(), 2);
        rig.queue.setHeld(false);
        // The faulty code keeps its identifier and gets no brackets, while the good one is written
        // as hri=1 asks, with (01) in front.
        QTRY_COMPARE_WITH_TIMEOUT(rig.keys->typed,
                                  QStringLiteral("<]C10109506000134353><(01)09506000134352>"), 2000);

        // Releasing the hold settles that one code only; the next fault holds the queue again.
        rig.push("]C10109506000134353");
        QTRY_VERIFY(rig.queue.held());
        // Dropping the codes also ends the hold, with no call to setHeld, and the last heldChanged
        // says so.
        QCOMPARE(rig.queue.dropWaiting(), 1);
        QVERIFY(!rig.queue.held());
        QCOMPARE(held.last().at(0).toBool(), false);
        rig.push("0109506000134352");
        // The dropped code is missing from the text, and the one after it went through without
        // waiting.
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.keys->typed, QStringLiteral("<]C10109506000134353><(01)09506000134352><(01)09506000134352>"),
            2000);
    }

    // deliver=: a reader whose codes go only to the server types nothing; a window's profile can
    // keep its codes from the server; without a server nothing is kept from the keys.
    void whereEachCodeGoes()
    {
        TypingRig rig;
        DeliveryOptions options{DeliveryMethod::Type, defaultTypeIn(), false, {}};
        // Says that there is a server to send to; without it the destinations below have no
        // effect.
        options.forwarding = true;
        rig.queue.setOptions(options);
        QList<Profile> list;
        list << *profiles::parse(1, {{"window", "^calc"}, {"deliver", "keys"}}, nullptr);
        rig.queue.setProfiles(list);
        std::optional<Destination> readerGoes = Destination::Forward;
        rig.queue.setSources([&readerGoes](int) {
            // The last value is where this reader's codes go. It is read anew at each call,
            // through the reference.
            return CodeSource{QStringLiteral("ttyS0"), QString(), {}, std::nullopt, false, readerGoes};
        });
        QList<Scan> scans;
        QObject::connect(&rig.queue, &DeliveryQueue::finished, [&scans](const Scan& scan) { scans << scan; });
        rig.push("ONLY-SERVER");
        QTRY_COMPARE(scans.size(), 1);
        // The method is Type, yet no key is sent: the code counts as delivered by the forward way,
        // and sendOn marks it for the server.
        QCOMPARE(rig.keys->typed, QString());
        QCOMPARE(scans[0].wayText(), QStringLiteral("forward"));
        QVERIFY(scans[0].sendOn);
        QCOMPARE(int(scans[0].result), int(Scan::Result::Delivered));
        rig.windowClass = QStringList{"calc", "Calc"}; // its profile: keys only
        rig.push("ONLY-KEYS");
        QTRY_COMPARE(scans.size(), 2);
        QCOMPARE(rig.keys->typed, QStringLiteral("<ONLY-KEYS>"));
        // The reader still says Forward, but the profile of the focused window comes before it.
        QVERIFY(!scans[1].sendOn);
        options.forwarding = false; // no server: deliver=forward types, as without it
        rig.queue.setOptions(options);
        // Back to a window without a profile, so the typing that follows comes from the missing
        // server and not from deliver=keys.
        rig.windowClass = QStringList{"gedit", "Gedit"};
        rig.push("NO-SERVER");
        QTRY_COMPARE_WITH_TIMEOUT(rig.keys->typed, QStringLiteral("<ONLY-KEYS><NO-SERVER>"), 2000);
    }
};

// Makes the application object and runs the slots in the order declared. The class has Q_OBJECT in
// a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(RulesTest)
#include "tst_rules.moc"
