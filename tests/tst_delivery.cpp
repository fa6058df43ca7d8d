// Code delivery with a recording injector: texts, key streams, the clipboard and pacing.
#include "delivery/code_page.h"
#include "delivery/code_text.h"
#include "delivery/delivery_queue.h"
#include "delivery/desktop_entries.h"
#include "delivery/paste_delivery.h"
#include "doubles/recording_injector.h"
#include "test_support.h"
#include "ui/scan_notes.h"
#include "ui/scan_sounds.h"
#include "ui/settings.h"
#include "way_in/null_injector.h"
#include "way_in/paste_clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QWindow>
#include <cstring>

using Events = std::vector<RecordingInjector::Event>;
// Lets a vector of key events be a test-data column: addColumn<Events>() and QFETCH go through
// Qt's meta-type system, which must know the type. The macro has to stand at global scope, outside
// the namespace below.
Q_DECLARE_METATYPE(Events)

namespace
{

// Makes a heap copy of a code, in the form the queue and the dialog's slot take. The block is 5000
// bytes, so a code may have at most 4999 and its terminator; the longest sent here has 4000.
// Whoever is handed the pointer owns it, and no test deletes one.
char* block(const QByteArray& code)
{
    char* b = new char[5000];
    // Copies by size and not as a C string, so NUL bytes inside a code survive. The terminator
    // written next is not counted in the length that travels with the block.
    std::memcpy(b, code.constData(), size_t(code.size()));
    b[code.size()] = '\0';
    return b;
}

// Hands a code to the queue as the worker does: a block and its length.
void push(DeliveryQueue& queue, const QByteArray& code)
{
    queue.enqueue(block(code), int(code.size()));
}

// The keys expected for one paste: Ctrl goes down before V and comes up after it, four events in
// all. Tests compare whole streams against this, so a stray or swapped event fails them.
Events chord()
{
    return {{vk::Control, true}, {vk::V, true}, {vk::V, false}, {vk::Control, false}};
}

Events tap(int key)
{
    return {{key, true}, {key, false}};
}

// Joins streams in the order they are sent. The left side is taken by value, so sums such as
// chord() + tap(vk::Tab) chain without changing their parts.
Events operator+(Events a, const Events& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A kit of doubles: the keys recorded, and the fetches seen only where the test hands a watch.
DeliveryKit kitWith(KeyInjector* keys, std::shared_ptr<FetchWatch> watch = nullptr)
{
    DeliveryKit kit;
    // The kit takes ownership of the injector. Tests hold on to the bare pointer to read what was
    // recorded, which is valid only as long as the queue or dialog that received the kit.
    kit.keys.reset(keys);
    kit.fetches = std::move(watch);
    return kit;
}

// The focused window is of this class, as the platform would say.
class FixedFocus : public FocusProbe
{
public:
    // Takes the names a window reports, such as {"xterm", "XTerm"}, and gives the same answer
    // however often the queue asks.
    explicit FixedFocus(QStringList windowClass) : m_class(std::move(windowClass)) {}
    QStringList focusedWindowClass() const override { return m_class; }

private:
    QStringList m_class;
};

// A queue as the dialog has it, with a recording injector, a fetch watch the test drives, and
// the focus the test says.
struct Rig {
    // The order of the members matters: the queue's initialiser calls rigKit(), which reads keys
    // and watch, and notes needs the finished queue. This form sends UTF-8 with no prefix or
    // suffix and one Enter after each code.
    DeliveryForm form{QString(), QString(), 1, 1, 0};
    RecordingInjector* keys = new RecordingInjector;
    std::shared_ptr<ManualFetchWatch> watch = std::make_shared<ManualFetchWatch>();
    bool ownFocus = false;
    // The form is returned afresh on each call, so a test may change rig.form after construction
    // and the next delivery uses it.
    DeliveryQueue queue{rigKit(), [this] { return form; }};
    ScanNotes notes{&queue};
    explicit Rig(DeliveryMethod method = DeliveryMethod::Paste)
    {
        queue.setOptions({method, defaultTypeIn(), false, {}});
    }
    DeliveryKit rigKit()
    {
        DeliveryKit kit = kitWith(keys, watch);
        // Reads the flag through this at the moment of the question, so setting rig.ownFocus takes
        // effect without rebuilding the kit.
        kit.ownFocus = [this] { return ownFocus; };
        return kit;
    }
    void focusChanged()
    {
        // Emits the application's signal by name, with no real window involved. Set ownFocus
        // first, since the queue asks for it in answer to the signal.
        QMetaObject::invokeMethod(qGuiApp, "focusWindowChanged", Q_ARG(QWindow*, nullptr));
    }
    // Fetches each paste as soon as it is asked for, until `n` are done.
    void fetchAll(int n)
    {
        for (int i = 0; i < n; ++i) {
            // A fetch counts only for a paste that is being watched, so each round waits until one
            // is armed. The wait runs the event loop, which lets the queue move on to the next
            // code.
            QTRY_VERIFY_WITH_TIMEOUT(watch->armed, 2000);
            watch->fetch();
        }
        // waiting() leaves out the code being delivered, so zero does not mean the last one is
        // finished. The short wait after it gives that one's end keys time to go out.
        QTRY_COMPARE_WITH_TIMEOUT(queue.waiting(), 0, 2000);
        QTest::qWait(20);
    }
};

} // namespace

// Two XDG data folders, the user's ("home") over the system's.
std::unique_ptr<QTemporaryDir> entriesFixture()
{
    // The folder is deleted with the returned pointer, so the caller must keep it as long as the
    // entries are read.
    auto dir = std::make_unique<QTemporaryDir>();
    const auto entry = [&dir](const char* folder, const char* name, const QByteArray& text) {
        QDir().mkpath(dir->filePath(QStringLiteral("%1/applications").arg(folder)));
        QFile f(dir->filePath(QStringLiteral("%1/applications/%2.desktop").arg(folder, name)));
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
    };
    // Ends in a newline, so a key appended to it, such as StartupWMClass, falls on a line of its
    // own and still in the [Desktop Entry] section.
    const QByteArray terminal =
        "[Desktop Entry]\nType=Application\nCategories=GNOME;GTK;System;TerminalEmulator;\n";
    entry("system", "org.gnome.Console", terminal + "Name=Console\n");
    // A leading comment line, blanks around the equals sign and no closing semicolon: a reader
    // that compares lines literally would miss this terminal.
    entry("system", "com.mitchellh.ghostty",
          "# comment\n[Desktop Entry]\nName=Ghostty\nCategories = System;TerminalEmulator\n");
    // Gives a window class that differs from the file's name, so the entry can be found by
    // "ptyxis-server" as well as by "org.gnome.Ptyxis".
    entry("system", "org.gnome.Ptyxis", terminal + "StartupWMClass=ptyxis-server\n");
    entry("system", "org.gnome.TextEditor", "[Desktop Entry]\nCategories=GNOME;GTK;Utility;TextEditor;\n");
    // The next four entries are two pairs under the same names. The user's copy replaces the
    // system's as a whole: one hides the application, the other gives categories without
    // TerminalEmulator, and nothing is merged in from the system's.
    entry("system", "net.example.Gone", terminal);
    entry("home", "net.example.Gone", "[Desktop Entry]\nHidden=true\n");
    entry("system", "net.example.Shell", terminal);
    entry("home", "net.example.Shell", "[Desktop Entry]\nCategories=Utility;\n");
    // The length is passed because the text starts with a NUL, where a plain C string would end at
    // once. The second hex escape takes the E after it as a digit and is one byte, which gives 2 +
    // 8 + 1 + 5 + 1 + 27 = 44.
    entry("system", "net.example.Junk",
          QByteArray("\x00\xff[Desktop\x00Entry]\nCategories=TerminalEmulator", 44));
    // The beginning is a valid terminal entry and the 71680 number signs after it are only a
    // comment line, so nothing but the size can make this entry be passed over.
    entry("system", "net.example.Huge", terminal + QByteArray(70 * 1024, '#'));
    // Another entry's section says nothing of the application's own.
    entry("system", "net.example.Action",
          "[Desktop Entry]\nName=A\n[Desktop Action x]\nCategories=TerminalEmulator;\n");
    return dir;
}

class DeliveryTest : public QObject
{
    Q_OBJECT
private slots:
    void keyStreams_data()
    {
        QTest::addColumn<int>("end1");
        QTest::addColumn<int>("end2");
        QTest::addColumn<Events>("events");
        // The numbers are the form's choices of end key. Taken together, the rows fix them as 0
        // none, 1 Enter, 2 Tab, 3 Up, 4 Down, 5 Left and 6 Right.
        QTest::newRow("both none") << 0 << 0 << chord();
        QTest::newRow("none then Tab") << 0 << 2 << chord() + tap(vk::Tab);
        QTest::newRow("Enter twice") << 1 << 1 << chord() + tap(vk::Enter) + tap(vk::Enter);
        QTest::newRow("Up then Right") << 3 << 6 << chord() + tap(vk::Up) + tap(vk::Right);
        QTest::newRow("Down, Left") << 4 << 5 << chord() + tap(vk::Down) + tap(vk::Left);
        // One above the range and one below it: both count as no key, and the paste itself still
        // goes out.
        QTest::newRow("out of range") << 7 << -1 << chord();
    }
    void keyStreams()
    {
        QFETCH(int, end1);
        QFETCH(int, end2);
        QFETCH(Events, events);
        auto* keys = new RecordingInjector;
        keys->typing = false;
        DeliveryQueue queue(kitWith(keys), [&] { return DeliveryForm{QString(), QString(), 1, end1, end2}; });
        push(queue, "x");
        // Checked without running the event loop. With no fetch watch in the kit, the first code's
        // paste and its end keys are all sent before enqueue returns.
        QVERIFY(keys->events == events);
    }

    void texts_data()
    {
        // Encoding 1 reads the code as UTF-8 and 0 as the local code page. Codes with a NUL give
        // their length, since a QByteArray made from the bare literal would stop there.
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("text");
        QTest::newRow("wrapped") << QByteArray("4006381333931") << 1 << "["
                                 << "]"
                                 << "[4006381333931]";
        // A NUL is taken out and the text goes on behind it, so five bytes give "abcd". Treating
        // the block as a C string would give "ab".
        QTest::newRow("NUL inside") << QByteArray("ab\0cd", 5) << 1 << ""
                                    << ""
                                    << "abcd";
        QTest::newRow("NUL first") << QByteArray("\0cd", 3) << 1 << "<"
                                   << ">"
                                   << "<cd>";
        QTest::newRow("NUL first, ANSI") << QByteArray("\0cd", 3) << 0 << ""
                                         << ""
                                         << "cd";
        // Nothing at all: no prefix, suffix, paste or end keys.
        QTest::newRow("NUL only") << QByteArray("\0\0", 2) << 1 << "<"
                                  << ">"
                                  << "";
        QTest::newRow("UTF8 C3 A9") << QByteArray("\xc3\xa9") << 1 << ""
                                    << "" << QStringLiteral("\u00e9");
        // The same two bytes as in the row above, now one character each: C3 becomes U+00C3 and A9
        // becomes U+00A9.
        QTest::newRow("ANSI C3 A9") << QByteArray("\xc3\xa9") << 0 << ""
                                    << "" << QStringLiteral("\u00c3\u00a9");
    }
    void texts()
    {
        QFETCH(QByteArray, code);
        QFETCH(int, encoding);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, text);
        // A Western European 8-bit code page stands for the local one.
        QVERIFY(code_page::setAnsi("ISO-8859-1"));
        QClipboard* clipboard = QGuiApplication::clipboard();
        // A known text, so that a code with nothing in it can be shown to leave the clipboard as
        // it was.
        clipboard->setText(QStringLiteral("what was there before"));
        auto* keys = new RecordingInjector;
        DeliveryQueue queue(kitWith(keys), [&] { return DeliveryForm{prefix, suffix, encoding, 0, 0}; });
        push(queue, code);
        // Put back before the checks, because a failing QCOMPARE returns at once and would leave
        // the code page set for later tests. The code has been decoded by then, as the first
        // delivery starts inside push.
        code_page::setAnsi(QByteArray());
        if (text.isEmpty()) {
            QCOMPARE(clipboard->text(), QStringLiteral("what was there before"));
            QVERIFY(keys->events.empty());
        } else {
            QCOMPARE(clipboard->text(), text);
            QVERIFY(keys->events == chord());
        }
    }

    // Codes wait their turn: the next one is pasted only after the previous paste had its time.
    void queuedInOrder()
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        QString prefix = QStringLiteral("A-");
        auto* keys = new RecordingInjector;
        DeliveryQueue queue(kitWith(keys), [&] { return DeliveryForm{prefix, QString(), 1, 1, 0}; });
        QElapsedTimer clock;
        // Started before the first push, so the time measured covers the whole wait of the first
        // paste. The 20 ms taken off below allow for a timer that fires slightly early.
        clock.start();
        push(queue, "1");
        push(queue, "2");
        push(queue, "3");
        QCOMPARE(clipboard->text(), QStringLiteral("A-1"));
        // The first code is under way and no longer counts as waiting.
        QCOMPARE(queue.waiting(), 2);
        prefix = QStringLiteral("B-"); // read when each delivery starts
        QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(), QStringLiteral("B-2"), 2000);
        QVERIFY(clock.elapsed() >= PasteDelivery::kPasteWaitMs - 20);
        QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(), QStringLiteral("B-3"), 2000);
        QCOMPARE(queue.waiting(), 0);
        // Six events for each code: four for the paste and two for its Enter, 18 in all.
        QCOMPARE(keys->events.size(), size_t(3 * 6));
    }

    // Blocks still waiting when the program ends are released with the queue.
    void waitingBlocksReleased()
    {
        DeliveryQueue queue(kitWith(new RecordingInjector), [] { return DeliveryForm{}; });
        for (int i = 0; i < 5; ++i)
            push(queue, "leak?");
        // Five were pushed, the first was started at once, and four are left for the queue's
        // destructor.
        QCOMPARE(queue.waiting(), 4);
    }

    // With an injector that sends no keys, codes still go to the clipboard one after the other.
    // The notice comes once and not once per code, so the spy has to be in place before the first
    // push.
    void toldOnceWhenKeysCannotBeSent()
    {
        DeliveryQueue queue(kitWith(new NullInjector), [] { return DeliveryForm{}; });
        ScanNotes notes(&queue);
        QSignalSpy told(&notes, &ScanNotes::keysUnavailable);
        push(queue, "one");
        push(queue, "two");
        QTRY_COMPARE_WITH_TIMEOUT(queue.waiting(), 0, 2000);
        QCOMPARE(told.count(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("two"));
    }

    // Through the dialog's slot: the form's current values are used, and they may change between codes.
    void dialogUsesTheFormOfTheMoment()
    {
        TempCwd dir;
        usePorts({});
        auto* keys = new RecordingInjector;
        keys->typing = false;
        const std::unique_ptr<Dialog> dialog = newDialog(kitWith(keys));
        Dialog& d = *dialog;
        child<QLineEdit>(&d, "m_prefix")->setText(QStringLiteral("<"));
        child<QLineEdit>(&d, "m_suffix")->setText(QStringLiteral(">"));
        child<QComboBox>(&d, "m_encoding")->setCurrentIndex(1);
        child<QComboBox>(&d, "m_end1")->setCurrentIndex(2);
        // The slot is called by name and argument types, so renaming it or changing its parameters
        // shows up as a false result here and not when compiling. Caller and dialog share a
        // thread, so the call has finished when the next line runs. The three bytes are U+4E2D in
        // UTF-8.
        QVERIFY(QMetaObject::invokeMethod(&d, "slo_receiveCode", Q_ARG(char*, block("\xe4\xb8\xad")),
                                          Q_ARG(int, 3)));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("<\u4e2d>"));
        QVERIFY(keys->events == chord() + tap(vk::Tab));
        child<QComboBox>(&d, "m_end1")->setCurrentIndex(0);
        child<QComboBox>(&d, "m_end2")->setCurrentIndex(1);
        QVERIFY(QMetaObject::invokeMethod(&d, "slo_receiveCode", Q_ARG(char*, block("z")), Q_ARG(int, 1)));
        // Polled, unlike the first code: this one has to wait until the first paste has had its
        // time.
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("<z>"), 2000);
        // The new choices apply to the second code only: its first end key is none and its second
        // is Enter, while the Tab of the first code stays in the record.
        QVERIFY(keys->events == chord() + tap(vk::Tab) + chord() + tap(vk::Enter));
    }

    // What the line sends, through each way: pasted into an ordinary application, typed into one,
    // typed into a terminal. `ends` are the keys after the text; `told` the kinds of change said.
    void lineContent_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QByteArray>("data"); // the [data] group
        QTest::addColumn<int>("end1");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("ends");
        QTest::addColumn<uint>("told");
        using namespace code_content;
        const QList<int> none, enter{vk::Enter};
        // The literal is split because a hex escape takes all the hex digits that follow. Unsplit,
        // it would run on into "10ABC".
        const QByteArray gs1("0104006381333931\x1d"
                             "10ABC");
        const QString ml = QStringLiteral("L1\r\nL2");
        for (const char* way : {"paste", "type", "terminal"}) {
            const QString w = QString::fromLatin1(way);
            // Returns the new row so that its cells can be streamed in. The way is put before the
            // name to keep the names of the three rounds apart.
            auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(w + ", " + name));
            };
            // A line end that closes the code is taken off the text and sent as an Enter key, even
            // with no end key chosen. CR, LF and both orders of the pair each make one Enter.
            row("CR LF ends it") << QByteArray("4006381300000\r\n") << w << QByteArray() << 0
                                 << "4006381300000" << enter << 0u;
            row("CR ends it") << QByteArray("ABC\r") << w << QByteArray() << 0 << "ABC" << enter << 0u;
            row("LF ends it") << QByteArray("ABC\n") << w << QByteArray() << 0 << "ABC" << enter << 0u;
            row("LF CR ends it") << QByteArray("ABC\n\r") << w << QByteArray() << 0 << "ABC" << enter << 0u;
            // The code's own line end and the chosen Enter are merged; sending both would submit a
            // form twice or leave an empty line.
            row("CR LF and Enter chosen: one Enter")
                << QByteArray("ABC\r\n") << w << QByteArray() << 1 << "ABC" << enter << 0u;
            row("no line end, Enter chosen")
                << QByteArray("ABC") << w << QByteArray() << 1 << "ABC" << enter << 0u;
            // With keep, the line end stays part of the text and no key is made of it.
            row("lineend=keep") << QByteArray("ABC\r\n") << w << QByteArray("lineend=keep") << 0 << "ABC\r\n"
                                << none << 0u;
            row("lineend=drop") << QByteArray("ABC\r\n") << w << QByteArray("lineend=drop") << 0 << "ABC"
                                << none << 0u;
            row("NUL inside") << QByteArray("AB\0CD", 5) << w << QByteArray() << 0 << "ABCD" << none << 0u;
            // Enter is chosen in this row, yet no key is expected: a code that leaves no text
            // sends nothing at all. Dropped NULs are not reported either, so told is 0.
            row("NUL only") << QByteArray("\0", 1) << w << QByteArray() << 1 << "" << none << 0u;
            row("a line end only") << QByteArray("\r\n") << w << QByteArray() << 1 << "" << none << 0u;
            // Five control characters go, and one kind of change is reported, since told holds
            // flags and not a count. The literal is split before A and B because both are hex
            // digits.
            row("STX ETX ESC BS DEL") << QByteArray("\x02"
                                                    "A\x1b"
                                                    "B\x08\x7f\x03")
                                      << w << QByteArray() << 0 << "AB" << none << uint(ControlsLeftOut);
            // Nothing is sent, but the user is still told why, which sets this apart from a code
            // of NULs only.
            row("controls only") << QByteArray("\x1b\x1b") << w << QByteArray() << 1 << "" << none
                                 << uint(ControlsLeftOut);
            row("gs=|") << gs1 << w << QByteArray("gs=|") << 0 << "0104006381333931|10ABC" << none << 0u;
            // The replacement goes in character by character. "<GS>" is not read as the name of a
            // key, and a replaced separator is not reported as left out.
            row("gs=<GS>, typed as text")
                << gs1 << w << QByteArray("gs=<GS>") << 0 << "0104006381333931<GS>10ABC" << none << 0u;
        }
        // Where the ways differ.
        QTest::newRow("paste, GS kept") << gs1 << "paste" << QByteArray() << 0
                                        << "0104006381333931\x1d"
                                           "10ABC"
                                        << QList<int>() << 0u;
        // When typed, the separator is dropped and the two parts run together, so the user is
        // told; a paste carries it unchanged.
        for (const char* way : {"type", "terminal"})
            QTest::newRow(qPrintable(QStringLiteral("%1, GS left out").arg(way)))
                << gs1 << way << QByteArray() << 0 << "010400638133393110ABC" << QList<int>()
                << uint(SeparatorsLeftOut);
        QTest::newRow("paste, lines inside")
            << QByteArray("L1\r\nL2\r\n") << "paste" << QByteArray() << 0 << ml << enter << 0u;
        QTest::newRow("type, lines inside")
            << QByteArray("L1\r\nL2\r\n") << "type" << QByteArray() << 0 << ml << enter << 0u;
        // Each line end inside becomes one space, whether it is LF or the pair CR LF, and only the
        // last one becomes Enter. Otherwise a shell would run every line of the code as a command
        // of its own.
        QTest::newRow("terminal, lines inside: spaces")
            << QByteArray("touch x\nrm -rf y\r\nz\r\n") << "terminal" << QByteArray() << 0
            << "touch x rm -rf y z" << enter << uint(ForTerminal);
        // The setting turns the terminal rules off: the inner line end is typed as it is, and
        // nothing is reported.
        QTest::newRow("terminal=raw, lines inside") << QByteArray("L1\r\nL2\r\n") << "terminal"
                                                    << QByteArray("terminal=raw") << 0 << ml << enter << 0u;
        QTest::newRow("paste, tab kept")
            << QByteArray("A\tB") << "paste" << QByteArray() << 0 << "A\tB" << QList<int>() << 0u;
        QTest::newRow("type, tab kept")
            << QByteArray("A\tB") << "type" << QByteArray() << 0 << "A\tB" << QList<int>() << 0u;
        // The tab is removed and not turned into a space, as a shell commonly takes Tab as a
        // request for completion.
        QTest::newRow("terminal, tab left out") << QByteArray("A\tB") << "terminal" << QByteArray() << 0
                                                << "AB" << QList<int>() << uint(ForTerminal);
        // "prefix" is a mark for lineContent() and not a line for the ini file. STX goes, CR
        // becomes the Enter, and that Enter comes after the suffix, not between text and suffix.
        QTest::newRow("prefix and suffix, then the Enter")
            << QByteArray("\x02"
                          "ABC\r")
            << "paste" << QByteArray("prefix") << 0 << "<ABC>" << enter << uint(ControlsLeftOut);
    }
    void lineContent()
    {
        QFETCH(QByteArray, code);
        QFETCH(QString, way);
        QFETCH(QByteArray, data);
        QFETCH(int, end1);
        QFETCH(QString, text);
        QFETCH(QList<int>, ends);
        QFETCH(uint, told);
        TempCwd dir;
        dir.writeIni("[data]\n" + (data == "prefix" ? QByteArray() : data) + "\n");
        QStringList problems;
        DeliveryOptions options;
        // "terminal" sets the same method as "type". The two differ only in the window class that
        // the focus probe reports further down.
        options.method = way == QLatin1String("paste") ? DeliveryMethod::Paste : DeliveryMethod::Type;
        options.typeIn = defaultTypeIn();
        // The options come through the program's own reader of the [data] group, so each row also
        // checks that its setting is accepted without a complaint.
        options.data = settings::readData(QSettings(dir.file("fyro.ini"), QSettings::IniFormat), &problems);
        QVERIFY(problems.isEmpty());

        auto* keys = new RecordingInjector;
        DeliveryKit kit = kitWith(keys);
        if (way == QLatin1String("terminal"))
            kit.focus = std::make_unique<FixedFocus>(QStringList{"xterm", "XTerm"});
        const bool framed = data == "prefix";
        DeliveryQueue queue(std::move(kit), [&] {
            return DeliveryForm{framed ? "<" : "", framed ? ">" : "", 1, end1, 0};
        });
        queue.setOptions(options);
        ScanNotes notes(&queue);
        QSignalSpy said(&notes, &ScanNotes::contentChanged);
        QSignalSpy finished(&queue, &DeliveryQueue::finished);
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("before"));
        push(queue, code);
        // Runs the event loop, for whatever is not sent from within push itself.
        QTest::qWait(20);

        Events events;
        // A typed text is one event here however long it is, because this injector is not told to
        // split it. The characters themselves are compared through keys->typed.
        if (!text.isEmpty())
            events = way == QLatin1String("paste") ? chord() : Events{{RecordingInjector::kTyped, true}};
        for (int key : ends)
            events = events + tap(key);
        QVERIFY2(keys->events == events, qPrintable(QStringLiteral("%1 events").arg(keys->events.size())));
        if (way == QLatin1String("paste")) {
            QCOMPARE(clipboard->text(), text.isEmpty() ? QStringLiteral("before") : text);
        } else {
            QCOMPARE(keys->typed, text);
            QCOMPARE(clipboard->text(), QStringLiteral("before"));
        }
        // What was changed is said from the code's record, once it is done with.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 2000);
        // No signal at all counts as 0, so rows that expect no change also prove that none was
        // announced.
        QCOMPARE(said.isEmpty() ? 0u : said.first().at(0).toUInt(), told);
    }

    void choice_data()
    {
        // The columns are the method set by the user, the list of classes to type into, the
        // focused window's names, whether typing is possible, and the method expected.
        QTest::addColumn<int>("method");
        QTest::addColumn<QStringList>("typeIn");
        QTest::addColumn<QStringList>("windowClass");
        QTest::addColumn<bool>("canType");
        QTest::addColumn<int>("chosen");
        const int paste = int(DeliveryMethod::Paste), type = int(DeliveryMethod::Type);
        const QStringList terminals = defaultTypeIn(), xterm{"xterm", "XTerm"}, editor{"gedit", "Gedit"};
        QTest::newRow("editor") << paste << terminals << editor << true << paste;
        QTest::newRow("terminal") << paste << terminals << xterm << true << type;
        // One match among the window's names is enough, here the second.
        QTest::newRow("terminal by class only")
            << paste << terminals << QStringList{"x", "URxvt"} << true << type;
        // A terminal would be typed into, but where typing is not possible the choice falls back
        // to pasting. The same holds when the user chose typing.
        QTest::newRow("terminal, no typing here") << paste << terminals << xterm << false << paste;
        QTest::newRow("typing chosen") << type << terminals << editor << true << type;
        QTest::newRow("typing chosen, no typing here") << type << terminals << editor << false << paste;
        QTest::newRow("own list, any case")
            << paste << QStringList{"MyApp"} << QStringList{"myapp", "x"} << true << type;
        // No entry in the fixture speaks for xterm, so it is recognised through the list alone;
        // with the list empty it is pasted into.
        QTest::newRow("empty list") << paste << QStringList() << xterm << true << paste;
        QTest::newRow("focus unknown") << paste << terminals << QStringList() << true << paste;
        QTest::newRow("a session viewer")
            << paste << terminals << QStringList{"xephyr", "Xephyr"} << true << type;
        QTest::newRow("a session viewer, no typing here")
            << paste << terminals << QStringList{"vncviewer", "Vncviewer"} << false << paste;
        // By the desktop entries of entriesFixture(): a Wayland window's app id, an X11 class.
        QTest::newRow("terminal by its entry")
            << paste << terminals << QStringList{"org.gnome.Console"} << true << type;
        QTest::newRow("terminal by its entry, any case")
            << paste << terminals << QStringList{"COM.MITCHELLH.GHOSTTY"} << true << type;
        QTest::newRow("terminal by its entry's window class")
            << paste << terminals << QStringList{"x", "Ptyxis-Server"} << true << type;
        // The entry decides by itself: emptying the list does not stop an application marked as a
        // terminal from being typed into.
        QTest::newRow("terminal by its entry, no list")
            << paste << QStringList() << QStringList{"org.gnome.Console"} << true << type;
        QTest::newRow("a section not the entry's own")
            << paste << terminals << QStringList{"net.example.Action"} << true << paste;
        QTest::newRow("an entry of another kind")
            << paste << terminals << QStringList{"org.gnome.TextEditor"} << true << paste;
        QTest::newRow("hidden by the user's own copy")
            << paste << terminals << QStringList{"net.example.Gone"} << true << paste;
        QTest::newRow("the user's own copy holds")
            << paste << terminals << QStringList{"net.example.Shell"} << true << paste;
        QTest::newRow("a damaged entry")
            << paste << terminals << QStringList{"net.example.Junk"} << true << paste;
        QTest::newRow("an entry too large to be one")
            << paste << terminals << QStringList{"net.example.Huge"} << true << paste;
        QTest::newRow("no entry, no list")
            << paste << QStringList() << QStringList{"net.example.None"} << true << paste;
    }
    void choice()
    {
        QFETCH(int, method);
        QFETCH(QStringList, typeIn);
        QFETCH(QStringList, windowClass);
        QFETCH(bool, canType);
        QFETCH(int, chosen);
        const DeliveryOptions options{DeliveryMethod(method), typeIn, false, {}};
        // Static, so the files are written once and serve all rows. The entries are read anew for
        // each row, with the user's folder first because the earlier one wins.
        static const std::unique_ptr<QTemporaryDir> data = entriesFixture();
        DesktopEntries entries({data->filePath("home"), data->filePath("system")});
        QCOMPARE(int(chooseDelivery({options, windowClass, canType, true, entries.isTerminal(windowClass)})),
                 chosen);
    }

    // The end keys wait for the fetch, and the clipboard is not replaced before it.
    void endKeysFollowTheFetch()
    {
        Rig rig;
        QClipboard* clipboard = QGuiApplication::clipboard();
        push(rig.queue, "1");
        push(rig.queue, "2");
        // Longer than a paste gets where fetches cannot be seen. It shows that with a watch,
        // passing time alone neither sends the Enter nor starts the next code.
        QTest::qWait(PasteDelivery::kPasteWaitMs + 200);
        QVERIFY(rig.keys->events == chord());
        QCOMPARE(clipboard->text(), QStringLiteral("1"));
        rig.watch->fetch();
        QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(), QStringLiteral("2"), 2000);
        // The order is the point: the first code's Enter comes before the second paste, or it
        // would land after the wrong text.
        QVERIFY(rig.keys->events == chord() + tap(vk::Enter) + chord());
    }

    // Where another program takes each new clipboard over, the chord waits until the text is
    // ours again: the text is there at once, the chord and the end keys only after.
    void chordWaitsUntilTheClipboardSettles()
    {
        Rig rig;
        rig.watch->holdChord = true;
        push(rig.queue, "1");
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("1"), 2000);
        QTest::qWait(100);
        QVERIFY(rig.keys->events.empty());
        QVERIFY(!rig.watch->armed);
        rig.watch->settleNow();
        QTRY_VERIFY_WITH_TIMEOUT(rig.watch->armed, 2000);
        QVERIFY(rig.keys->events == chord());
        rig.watch->fetch();
        QTRY_VERIFY_WITH_TIMEOUT(rig.keys->events == chord() + tap(vk::Enter), 2000);
    }

    // Held (the Scans window's Hold), codes wait in order and nothing goes out; released, they
    // go on; Close still drops what waits.
    void heldCodesWait()
    {
        Rig rig;
        rig.queue.setHeld(true);
        push(rig.queue, "1");
        push(rig.queue, "2");
        QTest::qWait(100);
        QVERIFY(rig.keys->events.empty());
        QCOMPARE(rig.queue.waiting(), 2);
        rig.queue.setHeld(false);
        rig.fetchAll(2);
        QVERIFY(rig.keys->events == chord() + tap(vk::Enter) + chord() + tap(vk::Enter));
        rig.queue.setHeld(true);
        push(rig.queue, "3");
        QCOMPARE(rig.queue.dropWaiting(), 1);
        rig.queue.setHeld(false);
        QTest::qWait(50);
        QCOMPARE(rig.keys->events.size(), size_t(12));
    }

    // A paste nobody fetches is given up on, without its end keys; the user is told once, and the
    // queue goes on.
    void unfetchedPasteIsGivenUp()
    {
        Rig rig;
        QSignalSpy told(&rig.notes, &ScanNotes::gaveUp);
        for (const char* c : {"1", "2", "3"})
            push(rig.queue, c);
        // The third code appears once two pastes have timed out; the third timeout is room to
        // spare.
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("3"),
                                  3 * PasteDelivery::kFetchTimeoutMs);
        rig.watch->fetch();
        // Three pastes of four events and a single Enter, for the only one fetched: 14.
        QTRY_COMPARE_WITH_TIMEOUT(rig.keys->events.size(), size_t(3 * 4 + 2), 2000);
        QVERIFY(rig.keys->events == chord() + chord() + chord() + tap(vk::Enter));
        QCOMPARE(told.count(), 1);
    }

    // A paste the application broke off is never sent again, as part of it may be in: it is
    // given up on without its end keys, the user is told, and the next code goes on.
    void brokenOffPasteIsNotPastedTwice()
    {
        Rig rig;
        QSignalSpy told(&rig.notes, &ScanNotes::gaveUp);
        push(rig.queue, "1");
        push(rig.queue, "2");
        // The first paste is under way as soon as push returns, so it is the one broken off while
        // the second code still waits.
        rig.watch->breakOff();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("2"), 2000);
        QVERIFY(rig.keys->events == chord() + chord());
        QCOMPARE(told.count(), 1);
        rig.watch->fetch();
        // Two pastes and one Enter make 10 events. A repeated paste of the first code would add
        // four more.
        QTRY_COMPARE_WITH_TIMEOUT(rig.keys->events.size(), size_t(2 * 4 + 2), 2000);
        QVERIFY(rig.keys->events == chord() + chord() + tap(vk::Enter));
    }

    // Where no keys go out and the clipboard can be set only while our window has the focus
    // (Qt's under Wayland, the portal refused): a code is not held while our window has the
    // focus, and when the user comes back to it, the last code is put on the clipboard again.
    void clipboardOnlyCodeGoesThereWithOurFocus()
    {
        // Declared before the queue, which reads it through a reference until it is destroyed.
        bool ownFocus = true;
        DeliveryKit kit = kitWith(new NullInjector);
        kit.clipboard = std::make_shared<QtPasteClipboard>(QGuiApplication::clipboard(), false);
        kit.ownFocus = [&ownFocus] { return ownFocus; };
        DeliveryQueue queue(std::move(kit), [] {
            return DeliveryForm{QStringLiteral("<"), QString(), 1, 0, 0};
        });
        ScanNotes notes(&queue);
        QSignalSpy told(&notes, &ScanNotes::keysUnavailable);
        push(queue, "A-1");
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("<A-1"));
        QCOMPARE(told.count(), 1);
        QTRY_COMPARE(queue.waiting(), 0);
        // Lets the first delivery run out completely, so that what comes back later is a code
        // already done with and not one still in progress.
        QTest::qWait(PasteDelivery::kPasteWaitMs + 50);
        ownFocus = false;
        // Stands for a clipboard that lost the code while another window had the focus. The signal
        // below then has to bring the code back with its prefix.
        QGuiApplication::clipboard()->setText(QStringLiteral("lost on the way"));
        ownFocus = true;
        QMetaObject::invokeMethod(qGuiApp, "focusWindowChanged", Q_ARG(QWindow*, nullptr));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("<A-1"));
    }

    // Typing: the text in one stream with its end keys after it, in pieces where the injector must
    // wait between them; the clipboard is left alone.
    void typing()
    {
        Rig rig(DeliveryMethod::Type);
        // "<", two characters, "-2026" make 8, typed as 3 + 3 + 2 in three events. The second
        // code, "<B", fits into one.
        rig.keys->chunk = 3;
        rig.form.prefix = QStringLiteral("<");
        rig.form.end2 = 2;
        QGuiApplication::clipboard()->setText(QStringLiteral("the user's"));
        push(rig.queue, "\xe6\x9d\xb1\xe4\xba\xac-2026");
        push(rig.queue, "B");
        QTRY_COMPARE_WITH_TIMEOUT(rig.queue.waiting(), 0, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.keys->typed, QStringLiteral("<\u6771\u4eac-2026<B"), 2000);
        // The text is complete before its Enter and Tab are recorded, so comparing the events at
        // once could come too early.
        QTest::qWait(50);
        const Events typed{{RecordingInjector::kTyped, true}};
        QVERIFY(rig.keys->events == typed + typed + typed + tap(vk::Enter) + tap(vk::Tab) + typed +
                                        tap(vk::Enter) + tap(vk::Tab));
        // Typing must not go by way of the clipboard, not even for a moment that outlasts the
        // delivery.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("the user's"));
    }

    // While our own window has the focus, codes wait and the user is told how many; when the
    // focus goes elsewhere they follow, in order.
    void codesWaitWhileOwnWindowFocused()
    {
        Rig rig;
        QSignalSpy waiting(&rig.queue, &DeliveryQueue::waitingForFocus);
        QSignalSpy over(&rig.queue, &DeliveryQueue::focusWaitOver);
        rig.ownFocus = true;
        push(rig.queue, "1");
        push(rig.queue, "2");
        QTest::qWait(50);
        QVERIFY(rig.keys->events.empty());
        // Told again with each code that joins, each time with the new total, so the last signal
        // says 2.
        QCOMPARE(waiting.count(), 2);
        QCOMPARE(waiting.last().at(0).toInt(), 2);
        rig.ownFocus = false;
        rig.focusChanged();
        rig.fetchAll(2);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("2"));
        QVERIFY(rig.keys->events == chord() + tap(vk::Enter) + chord() + tap(vk::Enter));
        // The end of the wait is announced once, not for each code released.
        QCOMPARE(over.count(), 1);
    }

    // Close drops what waits and the paste under way: nothing more is sent, even if the fetch
    // comes after.
    void closeDropsWaiting()
    {
        Rig rig;
        for (int i = 0; i < 5; ++i)
            push(rig.queue, "code");
        // The first of the five is already being pasted and is not counted among the dropped.
        QCOMPARE(rig.queue.dropWaiting(), 4);
        // A fetch that arrives too late: had the paste not been dropped too, its Enter would
        // follow here.
        rig.watch->fetch();
        QTest::qWait(50);
        QVERIFY(rig.keys->events == chord());
        QCOMPARE(rig.queue.waiting(), 0);
    }

    // Past the bound, in codes or in bytes, the waiting ones are kept and new ones dropped; the
    // user is told once, with the number, when the flood is over.
    void boundedQueue_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("kept");
        // Bounds of the test's own, so that reaching them takes a moment.
        QTest::newRow("codes") << 10 << 300 << 256;
        QTest::newRow("bytes") << 4000 << 40 << int(64 * 1024 / (4000 + DeliveryQueue::kCodeCost));
    }
    void boundedQueue()
    {
        QFETCH(int, size);
        QFETCH(int, sent);
        QFETCH(int, kept);
        Rig rig;
        rig.queue.setBounds(256, 64 * 1024);
        QSignalSpy overflowed(&rig.queue, &DeliveryQueue::overflowed);
        rig.ownFocus = true;
        for (int i = 0; i < sent; ++i) {
            QByteArray code = QByteArray::number(i);
            push(rig.queue, code + QByteArray(size - code.size(), '.'));
        }
        QCOMPARE(rig.queue.waiting(), kept);
        QCOMPARE(overflowed.count(), 0);
        rig.ownFocus = false;
        rig.focusChanged();
        rig.fetchAll(kept);
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QString::number(kept - 1) + '.'));
        QCOMPARE(overflowed.count(), 1);
        QCOMPARE(overflowed.first().at(0).toInt(), sent - kept);
    }

    // A reader uploading the 10,000 codes it stored: every one waits its turn, none is dropped,
    // and the bound is one of memory: a flood of megabytes is still cut.
    void aBacklogIsNeverCut()
    {
        Rig rig;
        QSignalSpy overflowed(&rig.queue, &DeliveryQueue::overflowed);
        rig.ownFocus = true;
        for (int i = 0; i < 10000; ++i)
            push(rig.queue, "4006381" + QByteArray::number(100000 + i));
        QCOMPARE(rig.queue.waiting(), 10000);
        for (int i = 0; i < 5000; ++i)
            push(rig.queue, QByteArray(4000, 'x'));
        // 16 MiB in all, each code with what keeping it costs.
        const int big = int((DeliveryQueue::kMaxWaitingBytes - 10000 * (13 + DeliveryQueue::kCodeCost)) /
                            (4000 + DeliveryQueue::kCodeCost));
        QCOMPARE(rig.queue.waiting(), 10000 + big);
        QCOMPARE(rig.queue.dropWaiting(), 10000 + big);
        QCOMPARE(overflowed.count(), 1);
        QCOMPARE(overflowed.first().at(0).toInt(), 5000 - big);
    }

    // What goes on the clipboard tells clipboard managers not to keep it; restore=1 puts the
    // user's own content back once the paste is fetched.
    void clipboardHintAndRestore()
    {
        // The caller owns the data returned here. When it is set on the clipboard instead, the
        // clipboard takes it over.
        std::unique_ptr<QMimeData> data(codeMimeData(QStringLiteral("4006381333931")));
        QCOMPARE(data->text(), QStringLiteral("4006381333931"));
        QCOMPARE(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
        QCOMPARE(data->data(QStringLiteral("application/x-copyq-hidden")), QByteArray("1"));

        Rig rig;
        // The third option is the restoring of the clipboard; the other tests with a rig leave it
        // off.
        rig.queue.setOptions({DeliveryMethod::Paste, defaultTypeIn(), true, {}});
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("the user's"));
        push(rig.queue, "CODE");
        QCOMPARE(clipboard->text(), QStringLiteral("CODE"));
        QCOMPARE(clipboard->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")),
                 QByteArray("secret"));
        // The user's text may return only after the fetch, or the application would paste that
        // text in place of the code.
        rig.fetchAll(1);
        QCOMPARE(clipboard->text(), QStringLiteral("the user's"));
        QVERIFY(rig.keys->events == chord() + tap(vk::Enter));
    }

    // Codes waiting for the focus are told of beside the dialog, in the user's language, and the
    // dialog's own texts stay as they are.
    void waitingNoteInTheUsersLanguage_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("note");
        QTest::newRow("English") << QByteArray()
                                 << "2 codes waiting: click into the application that should receive them.";
        QTest::newRow("Chinese") << QByteArray("[other]\nlanguage=1\n")
                                 << QStringLiteral(
                                        "2 \u4e2a\u6761\u7801\u5728\u7b49\u5f85\uff1a\u8bf7\u70b9\u51fb"
                                        "\u8981\u63a5\u6536\u5b83\u4eec\u7684\u5e94\u7528\u7a0b\u5e8f\u3002");
    }
    void waitingNoteInTheUsersLanguage()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, note);
        DialogFixture fixture;
        DeliveryKit kit = kitWith(new RecordingInjector);
        kit.ownFocus = [] { return true; };
        Dialog* d = fixture.start({}, ini, std::move(kit));
        auto* queue = d->findChild<DeliveryQueue*>();
        d->show();
        const QString title = d->windowTitle();
        for (const char* c : {"1", "2"})
            QVERIFY(QMetaObject::invokeMethod(d, "slo_receiveCode", Q_ARG(char*, block(c)), Q_ARG(int, 1)));
        QLabel* shown = shownNotice();
        QVERIFY(shown);
        QCOMPARE(shown->text(), note);
        QCOMPARE(d->windowTitle(), title);
        QCOMPARE(queue->waiting(), 2);
    }

    // [log] notes=every says each code left out or not delivered, not once a run; [feedback]
    // tooltip=1 counts the codes in the tray's tool tip, with the last one. Without them, the tool
    // tip is the name alone.
    void everyNoteAndTheCountsInTheToolTip_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::newRow("asked for") << true;
        QTest::newRow("not asked for") << false;
    }
    void everyNoteAndTheCountsInTheToolTip()
    {
        QFETCH(bool, asked);
        DialogFixture fixture;
        DeliveryKit kit = kitWith(new RecordingInjector);
        kit.ownFocus = [] { return false; };
        const QByteArray extra = asked ? "[log]\nnotes=every\n[feedback]\ntooltip=1\n" : "";
        Dialog* d = fixture.start({}, "[rules]\n1=skip/^T/\n" + extra, std::move(kit));
        d->show();
        auto* queue = d->findChild<DeliveryQueue*>();
        QSignalSpy finished(queue, &DeliveryQueue::finished);
        for (const char* c : {"T1", "T2", "OK"})
            QVERIFY(QMetaObject::invokeMethod(d, "slo_receiveCode", Q_ARG(char*, block(c)),
                                              Q_ARG(int, int(strlen(c)))));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, 5000);
        const QString tip = d->findChild<QSystemTrayIcon*>()->toolTip();
        QTRY_VERIFY_WITH_TIMEOUT(shownNotice(), 5000); // the rules' count is said once they stop
        QLabel* shown = shownNotice();
        if (asked) {
            QCOMPARE(tip, QStringLiteral(
                              "Fyro v1.0\n3 read, 1 delivered, 2 left out, 0 failed\nlast: OK (delivered)"));
            QVERIFY2(shown->text().startsWith(QStringLiteral("The code T1 from ")),
                     qPrintable(shown->text()));
            QVERIFY2(shown->text().endsWith(QStringLiteral("was not delivered: left out: skip/^T/.")),
                     qPrintable(shown->text()));
        } else {
            QCOMPARE(tip, QStringLiteral("Fyro v1.0"));
            QVERIFY2(shown->text().startsWith(QStringLiteral("The rules in fyro.ini left out")),
                     qPrintable(shown->text()));
        }
    }

    // [feedback] sound=1: the desktop's event sound for each code, through libcanberra, here into
    // ALSA's null sink: "complete" for a code delivered, "dialog-warning" for one left out; and
    // the sound system took each (0). Without the key, none is asked for.
    void soundForEachCode_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::newRow("asked for") << true;
        QTest::newRow("not asked for") << false;
    }
    void soundForEachCode()
    {
        QFETCH(bool, asked);
        QTemporaryDir alsa;
        QFile conf(alsa.filePath(QStringLiteral("asound.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n");
        conf.close();
        qputenv("ALSA_CONFIG_PATH", QFile::encodeName(conf.fileName()));
        DialogFixture fixture;
        DeliveryKit kit = kitWith(new RecordingInjector);
        kit.ownFocus = [] { return false; };
        Dialog* d = fixture.start(
            {}, "[rules]\n1=skip/^T/\n" + QByteArray(asked ? "[feedback]\nsound=1\n" : ""), std::move(kit));
        auto* sounds = d->findChild<ScanSounds*>();
        QCOMPARE(sounds != nullptr, asked);
        auto* queue = d->findChild<DeliveryQueue*>();
        QSignalSpy finished(queue, &DeliveryQueue::finished);
        std::unique_ptr<QSignalSpy> played(sounds ? new QSignalSpy(sounds, &ScanSounds::played) : nullptr);
        for (const char* c : {"OK", "T1"})
            QVERIFY(QMetaObject::invokeMethod(d, "slo_receiveCode", Q_ARG(char*, block(c)),
                                              Q_ARG(int, int(strlen(c)))));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 5000);
        qunsetenv("ALSA_CONFIG_PATH");
        if (!asked)
            return;
        QCOMPARE(played->count(), 2);
        QCOMPARE(played->at(0).at(0).toString(), QStringLiteral("complete"));
        QCOMPARE(played->at(1).at(0).toString(), QStringLiteral("dialog-warning"));
        QCOMPARE(played->at(0).at(1).toInt(), 0);
        QCOMPARE(played->at(1).at(1).toInt(), 0);
    }
};

// Starts a QApplication before the tests run, which the dialog, the clipboard and qGuiApp need.
// The moc file is included below because the Q_OBJECT class is defined in a source file and not in
// a header.
QTEST_MAIN(DeliveryTest)
#include "tst_delivery.moc"
