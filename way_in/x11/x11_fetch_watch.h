// Sees, on X11, the requests for our clipboard's content. A paste is over once the application
// holding the keyboard focus has fetched one of our text formats as often as it does for a paste
// and then asked nothing more for a while; reads by any connection of that application's process
// count (LibreOffice reads on a second one). Some read the text twice for one paste
// (Chromium: once for the page's paste event, once to insert it), with a pause between that
// grows on a busy machine; so the first paste into an application is given a long quiet, which
// tells how many reads it makes, and later ones wait for that many. Clipboard managers, which ask
// for every new content, do not count, nor do requests for the list of formats on their own.
// Chromium inserts the text a while after its last read and drops a paste whose clipboard has
// changed by then; its window draws the text once it is in, which the DAMAGE extension shows.
#pragma once

#include "way_in/atspi/text_receipts.h"
#include "way_in/fetch_watch.h"
#include "way_in/qt_compat.h"
#include "x11_focus.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <memory>
#include <vector>

class X11FetchWatch : public FetchWatch, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // With receipts, an application that tells the accessibility bus of its insertions is done
    // with a paste once our text is in, which is then all that counts.
    X11FetchWatch(X11Display display, std::shared_ptr<TextReceipts> receipts, QObject* parent = nullptr);
    ~X11FetchWatch() override;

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

    bool canObserve() const override { return true; }
    void arm(const QString& text) override;
    void disarm() override;
    bool sawText() const override { return m_reads > 0; }
    void syncAnswer() override;
    void pastedAgain() override { m_pastedAgain = true; }
    int holdAfterMs() const override;

    bool nativeEventFilter(const QByteArray& eventType, void* message,
                           qt_compat::NativeEventResult* result) override;

private:
    void quietEnded();
    void watchRepaints();
    void stopWatchingRepaints();
    void repainted();
    void inserted(unsigned pid, const QString& text);
    void finish();

    X11Focus m_focus;
    bool m_armed = false;
    unsigned long m_focusWindow = 0;
    int m_reads = 0;             // of the text, in this paste
    bool m_waitedLonger = false; // for reads still missing
    int m_owedReads = 0;         // still missing when this paste was taken as over
    bool m_pastedAgain = false;
    bool m_learning = false;     // how the application reads was not known when this paste began
    bool m_besideOthers = false; // another program read the text of this paste
    quint64 m_app = 0;           // the reader's application
    struct Reader {
        int reads = 0;   // of the text, for one paste; 0 while not known
        int quietMs = 0; // after the last of them
        TextReceipts::Habit receipts = TextReceipts::Habit::Unknown;
        double meanGapMs = -1; // between two reads of one paste; < 0 while none was seen
        double gapDeviationMs = 0;
        int lateMs = 0; // twice the gap of the last read after a paste was taken as over
        TextReceipts::Habit repaints = TextReceipts::Habit::Unknown; // its window, after its last read
    };
    void learnGap(Reader& reader, qint64 ms);
    // The quiet after the last read, from what this application did before.
    void settle(Reader& reader);
    // A read by the application of the paste that was taken as over.
    void lateRead();
    QHash<quint64, Reader> m_readers;
    QElapsedTimer m_sinceDone;
    QElapsedTimer m_sinceRead; // the last read of the text
    QTimer m_quiet;
    std::shared_ptr<TextReceipts> m_receipts;
    QString m_text;                // on the clipboard now
    unsigned m_focusPid = 0;       // of the focused window
    int m_inserted = 0;            // of it, as its receipts tell
    bool m_endedByReceipt = false; // the last paste
    QTimer m_receiptWait;
    quint8 m_damageNotify = 0;         // the DAMAGE extension's event; 0 without it
    unsigned m_damage = 0;             // on the focused window while armed
    unsigned long m_drawnFor = 0;      // the focus window whose drawing m_drawn is
    unsigned m_drawn = 0;              // that window, or the one it is an input-only part of
    bool m_repaintedSinceRead = false; // the focused window, since the last read of the text
    QTimer m_repaintWait;
    unsigned m_clipboard = 0; // atoms of the X server, looked up once
    std::vector<unsigned> m_textFormats;
};
