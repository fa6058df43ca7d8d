// When a paste is over, and how long the clipboard must then stay as it is: the rules, fed typed
// events with the time they came at, apart from any protocol or timer. The X11 fetch watch and
// the Wayland clipboard each speak their protocol and run one timer to nextDeadline(); this
// decides. docs/development.md ("When a paste is over") says why each wait is there.
//
// On X11 every request names its reader, so what counts is the focused application (any
// connection of its process). It is over once that application has read one of our text formats
// as often as it does for a paste and then asked nothing more for a while. Some read the text
// twice for one paste (Chromium: once for the page's paste event, once to insert it), with a gap
// between that grows on a busy machine; so the first paste into an application is given a long
// quiet, which tells how many reads it makes, and later ones wait for that many. Clipboard
// managers, which ask for every new content, do not count, nor do requests for the list of
// formats on their own. Chromium inserts the text a while after its last read and drops a paste
// whose clipboard has changed by then; its window draws the text once it is in. On Wayland's
// data-control the readers cannot be told apart: every fetch counts, and a short settle follows
// the last. Either way, an application that tells the accessibility bus of its insertions is done
// with a paste once our text is in, which is then all that counts.
#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <functional>

class PasteEnd
{
public:
    // What an application has shown of itself: whether it tells of its insertions (a receipt),
    // or, on X11, whether its window draws a paste once it is in.
    enum class Habit { Unknown, Tells, Silent };
    // How long a receipt (or a drawing) is waited for once the reads are over: from an
    // application that has given one before (then it is most likely only late), and from one not
    // known yet.
    static constexpr int kWaitMs = 1000;
    static constexpr int kFirstWaitMs = 300;
    // After one that did not come: one that told before may be late only once (a widget of its
    // that tells nothing has the focus now), then it is waited for as one not known yet, and one
    // not known is taken as silent.
    static Habit afterNoReceipt(Habit habit)
    {
        return habit == Habit::Tells ? Habit::Unknown : Habit::Silent;
    }
    static int waitMs(Habit habit) { return habit == Habit::Tells ? kWaitMs : kFirstWaitMs; }

    // How long the focused application must leave the clipboard alone after its last read of the
    // text: while how it reads is still being learnt, a long while, though its end keys go once
    // it has been quiet a short one, and reads in that while are still its paste's; for one that
    // reads more than once (it inserts the text later, on its own time), the gap it leaves
    // between its reads, as a smoothed mean plus four smoothed deviations, at least the floor;
    // and for one that reads once, long enough for GTK 4, which inserts a while after its read.
    // A read that comes after the paste was taken as over, beyond the reads it makes, makes it
    // twice that read's gap for a while, up to the longest. A paste given up waiting for one of
    // the reads it makes leaves the text on the clipboard a long while yet, and that read, if it
    // comes, is the paste's own. Once an application that reads more than once has made all its
    // reads, its end keys wait only for its stray requests for the list of formats to stop; the
    // clipboard is still left alone for its quiet, counted from its last read. Where another
    // program (a clipboard manager) reads the text too, Chromium may insert it well after its
    // last read (beside CopyQ, 10 ms apart: 5 codes in 1,470 pasted empty with the short waits,
    // none in 1,080 with these): there the end keys wait for the whole quiet after its last
    // request, and the clipboard is left alone for it again after them, each at least
    // kBesideOthersMs.
    static constexpr int kLearningQuietMs = 300;
    static constexpr int kQuietMs = 100; // until the gap between its reads is known
    static constexpr int kGapFloorMs = 10;
    static constexpr int kShortQuietMs = 30;
    static constexpr int kAllReadQuietMs = 5;
    static constexpr int kBesideOthersMs = 20;
    static constexpr int kLongestQuietMs = 1000;
    // Where readers cannot be told apart: after the last fetch, how long no other fetch must come
    // before the paste counts as over. A clipboard manager reads the new text too, at about the
    // time the application does; this keeps the first reader's end from releasing the end keys
    // for the second.
    static constexpr int kSettleMs = 30;

    enum class Result { Going, Over };

    // `mayTell`: whether the focused application may tell of its insertions, asked once its
    // reads are over while its habit is not known yet; none: it cannot.
    explicit PasteEnd(std::function<bool()> mayTell = {}) : m_mayTell(std::move(mayTell)) {}

    // A paste of `text` begins. `drawing`: the focused window's drawing is watched (X11).
    void arm(qint64 now, const QString& text, bool drawing);
    // The same where readers cannot be told apart, into the application `app`.
    void armAnonymous(qint64 now, const QString& text, quint64 app);
    // Nothing more of this paste counts.
    void disarm();
    bool armed() const { return m_armed; }
    bool sawText() const { return m_reads > 0; }
    // The paste chord went out once more, as nothing had read the text: the reads seen now may
    // be two pastes', so they teach nothing about how the application reads.
    void pastedAgain() { m_pastedAgain = true; }

    // X11: a request for our clipboard by the process of `app`, for one of our text formats or
    // only the list of them; `focused`: `app` is the focused application, or the focus cannot
    // be told. Also while not armed: a late read of the last paste.
    Result request(qint64 now, quint64 app, bool focused, bool text);
    // While not armed: whether a read of the text now would still be the last paste's.
    bool lateReadCounts(qint64 now) const { return m_doneAt >= 0 && now - m_doneAt < kLongestQuietMs; }
    // X11: the focused window drew.
    Result drawn(qint64 now);
    // Anonymous readers: a fetch of the text begins; every fetch under way has ended, one of
    // them with the whole text.
    void fetchBegins();
    void fetchesEnded(qint64 now);
    // The focused application told of inserting `text`.
    Result inserted(qint64 now, const QString& text);
    // The time is `now`: a wait that has run out is handled.
    Result expire(qint64 now);
    // When the next wait runs out; -1 when none runs.
    qint64 nextDeadline() const;

    // How long the clipboard must stay as it is after the end keys of the paste just over.
    int holdAfterMs(qint64 now) const;

private:
    struct Reader {
        int reads = 0;   // of the text, for one paste; 0 while not known
        int quietMs = 0; // after the last of them
        Habit receipts = Habit::Unknown;
        double meanGapMs = -1; // between two reads of one paste; < 0 while none was seen
        double gapDeviationMs = 0;
        int lateMs = 0;                 // twice the gap of the last read after a paste was taken as over
        Habit drawing = Habit::Unknown; // its window, after its last read
    };

    Result quietEnded(qint64 now);
    Result finish(qint64 now);
    void learnGap(Reader& reader, qint64 ms);
    // The quiet after the last read, from what this application did before.
    void settle(Reader& reader);
    // A read by the application of the paste that was taken as over.
    void lateRead(qint64 now);

    std::function<bool()> m_mayTell;
    QHash<quint64, Reader> m_readers;
    bool m_armed = false;
    bool m_anonymous = false;
    bool m_drawing = false;
    QString m_text;
    quint64 m_app = 0;           // the reader's application
    int m_reads = 0;             // of the text, in this paste
    int m_inserted = 0;          // of it, as the receipts tell
    bool m_waitedLonger = false; // for reads still missing
    int m_owedReads = 0;         // still missing when this paste was taken as over
    bool m_pastedAgain = false;
    bool m_learning = false;     // how the application reads was not known when this paste began
    bool m_besideOthers = false; // another program read the text of this paste
    bool m_drawnSinceRead = false;
    bool m_endedByReceipt = false; // the last paste
    qint64 m_lastRead = -1;        // the last read of the text
    qint64 m_doneAt = -1;          // the last paste was over
    // When each wait runs out; -1 while it does not run. The quiet may run while the drawing is
    // waited for: a read then means the insertion is still to come.
    qint64 m_quietDue = -1;
    qint64 m_receiptDue = -1;
    qint64 m_drawingDue = -1;
};
