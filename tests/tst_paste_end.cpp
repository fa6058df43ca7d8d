// When a paste is over and how long the clipboard is held after it: the situations the
// real-program suites found, as scripts of events with their times, against the pure rules.
#include "way_in/paste_end.h"

#include <QTest>

namespace
{

// One event of a script; `at` in ms. Applications are numbers: 1 the target, 2 a manager.
struct Event {
    enum Kind {
        Arm,      // a paste of "CODE"; app: 1 where the target's drawing is watched
        ArmAnon,  // the same where readers cannot be told apart, into app
        Read,     // app reads the text
        List,     // app asks for the list of formats only
        Drawn,    // the focused window drew
        Inserted, // the target told of inserting the text
        Begins,   // anonymous: a fetch of the text begins
        Ends,     // anonymous: every fetch has ended, one whole
        Again,    // the paste chord went once more
    };
    Kind kind;
    qint64 at;
    quint64 app = 1;
};
using Script = QList<Event>;

// The script played: the waits run out at their times between events, and after the last one
// until none runs. Each paste's end as "at/hold" (hold: the clipboard's hold after its end keys).
QStringList play(const Script& script, bool mayTell)
{
    PasteEnd end([mayTell] { return mayTell; });
    QStringList ends;
    const auto over = [&](PasteEnd::Result r, qint64 at) {
        if (r == PasteEnd::Result::Over)
            ends << QStringLiteral("%1/%2").arg(at).arg(end.holdAfterMs(at));
    };
    const auto runUntil = [&](qint64 t) {
        for (qint64 due; (due = end.nextDeadline()) >= 0 && due <= t;)
            over(end.expire(due), due);
    };
    for (const Event& e : script) {
        runUntil(e.at);
        switch (e.kind) {
        case Event::Arm:
            end.arm(e.at, QStringLiteral("CODE"), e.app == 1);
            break;
        case Event::ArmAnon:
            end.armAnonymous(e.at, QStringLiteral("CODE"), e.app);
            break;
        case Event::Read:
        case Event::List:
            over(end.request(e.at, e.app, e.app == 1, e.kind == Event::Read), e.at);
            break;
        case Event::Drawn:
            over(end.drawn(e.at), e.at);
            break;
        case Event::Inserted:
            over(end.inserted(e.at, QStringLiteral("CODE")), e.at);
            break;
        case Event::Begins:
            end.fetchBegins();
            break;
        case Event::Ends:
            end.fetchesEnded(e.at);
            break;
        case Event::Again:
            end.pastedAgain();
            break;
        }
    }
    runUntil(std::numeric_limits<qint64>::max());
    return ends;
}

// Chromium's first two pastes: two reads 12 ms apart, the first paste learning how it reads,
// the second waiting for its drawing, which comes 8 ms after its last read.
Script chromiumTwoPastes()
{
    return {{Event::Arm, 0},    {Event::Read, 3},   {Event::Read, 15},  {Event::Arm, 400},
            {Event::Read, 403}, {Event::Read, 415}, {Event::Drawn, 423}};
}

// Chromium's two pastes, then more.
Script afterChromium(const Script& more)
{
    Script script = chromiumTwoPastes();
    script += more;
    return script;
}

} // namespace

Q_DECLARE_METATYPE(Script)

class PasteEndTest : public QObject
{
    Q_OBJECT
private slots:
    void situations_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<bool>("mayTell"); // the target is on the accessibility bus
        QTest::addColumn<QStringList>("ends");
        using E = Event;
        QTest::newRow("Qt: its receipt ends the paste, and nothing is held")
            << Script{{E::Arm, 0}, {E::Read, 2}, {E::Inserted, 6}} << true << QStringList{"6/0"};
        QTest::newRow("GTK 4: the receipt comes after the reads' quiet")
            << Script{{E::Arm, 0}, {E::Read, 2}, {E::Inserted, 120}} << true << QStringList{"120/0"};
        QTest::newRow("no receipt from one not known: 300 ms, then it is silent")
            << Script{{E::Arm, 0}, {E::Read, 2}, {E::Arm, 1000}, {E::Read, 1002}} << true
            << QStringList{"332/0", "1032/0"};
        // The first paste holds the clipboard while it learns; the second knows one read.
        QTest::newRow("GTK 3 without receipts: one read")
            << Script{{E::Arm, 0}, {E::Read, 2}, {E::Arm, 400}, {E::Read, 402}} << false
            << QStringList{"32/270", "432/0"};
        QTest::newRow("the list of formats alone is no read")
            << Script{{E::Arm, 0}, {E::List, 2}, {E::List, 40}, {E::Read, 50}} << false
            << QStringList{"80/270"};
        // Learnt gap 12 ms: quiet 30 ms after the last read, of which 8 have passed at the drawing.
        QTest::newRow("Chromium: two reads, then its drawing")
            << chromiumTwoPastes() << false << QStringList{"45/270", "423/22"};
        QTest::newRow("Chromium draws 220 ms late on a busy machine: waited for")
            << afterChromium({{E::Arm, 800}, {E::Read, 803}, {E::Read, 815}, {E::Drawn, 1035}}) << false
            << QStringList{"45/270", "423/22", "1035/0"};
        QTest::newRow("Chromium's drawing not seen: given up after a second, then 300 ms, then not waited")
            << afterChromium({{E::Arm, 800},
                              {E::Read, 803},
                              {E::Read, 815},
                              {E::Arm, 2000},
                              {E::Read, 2003},
                              {E::Read, 2015},
                              {E::Arm, 3000},
                              {E::Read, 3003},
                              {E::Read, 3015}})
            << false << QStringList{"45/270", "423/22", "1820/0", "2320/0", "3020/15"};
        // It counts as a third read, and the drawing is waited for again after its quiet.
        QTest::newRow("a read during the drawing wait starts the quiet again")
            << afterChromium({{E::Arm, 800}, {E::Read, 803}, {E::Read, 815}, {E::Read, 900}}) << false
            << QStringList{"45/270", "423/22", "1905/0"};
        // A clipboard manager reads too: the end keys wait the whole quiet after the last
        // request (its drawing seen meanwhile), and the clipboard is held for it again after them.
        QTest::newRow("a manager reads Chromium's paste too")
            << afterChromium(
                   {{E::Arm, 800}, {E::Read, 801, 2}, {E::Read, 803}, {E::Read, 815}, {E::Drawn, 823}})
            << false << QStringList{"45/270", "423/22", "845/26"};
        QTest::newRow("a manager's reads alone end nothing")
            << Script{{E::Arm, 0}, {E::Read, 2, 2}, {E::Read, 5, 2}} << false << QStringList{};
        // One read of two came: the paste waits a second for the other, ends, and holds the text
        // for it; when it comes late, it is the paste's own.
        QTest::newRow("Chromium's second read missing on a busy machine")
            << afterChromium({{E::Arm, 800}, {E::Read, 803}}) << false
            << QStringList{"45/270", "423/22", "2103/300"};
        // A read after the end keys of one that reads once: twice its gap is the next paste's quiet.
        QTest::newRow("a late read after the end keys")
            << Script{{E::Arm, 0},    {E::Read, 2},   {E::Arm, 400},  {E::Read, 402},
                      {E::Read, 500}, {E::Arm, 1000}, {E::Read, 1002}}
            << false << QStringList{"32/270", "432/0", "1198/0"};
        QTest::newRow("a paste sent twice teaches nothing")
            << Script{{E::Arm, 0}, {E::Again, 1}, {E::Read, 2}, {E::Read, 14}, {E::Arm, 400}, {E::Read, 402}}
            << false << QStringList{"44/270", "432/270"};
        // Wayland's data-control: every fetch counts, a settle of 30 ms follows the last.
        QTest::newRow("anonymous readers: the settle after the last fetch")
            << Script{{E::ArmAnon, 0}, {E::Begins, 2}, {E::Ends, 4}, {E::Begins, 6}, {E::Ends, 9}} << false
            << QStringList{"39/0"};
        QTest::newRow("anonymous readers: a receipt waited for, then not")
            << Script{{E::ArmAnon, 0},    {E::Begins, 2},    {E::Ends, 4},
                      {E::ArmAnon, 1000}, {E::Begins, 1002}, {E::Ends, 1004}}
            << true << QStringList{"334/0", "1034/0"};
        QTest::newRow("anonymous readers: the receipt ends it")
            << Script{{E::ArmAnon, 0}, {E::Begins, 2}, {E::Ends, 4}, {E::Inserted, 50}} << true
            << QStringList{"50/0"};
        QTest::newRow("anonymous readers: nothing read, nothing over")
            << Script{{E::ArmAnon, 0}, {E::Inserted, 50}} << true << QStringList{};
    }
    void situations()
    {
        QFETCH(Script, script);
        QFETCH(bool, mayTell);
        QTEST(play(script, mayTell), "ends");
    }
};

QTEST_APPLESS_MAIN(PasteEndTest)
#include "tst_paste_end.moc"
