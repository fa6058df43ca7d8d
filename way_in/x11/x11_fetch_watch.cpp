#include "x11_fetch_watch.h"

#include <QCoreApplication>

#include <X11/Xlib.h>
#include <algorithm>
#include <xcb/damage.h>
#include <xcb/xcb.h>

X11FetchWatch::X11FetchWatch(X11Display display, std::shared_ptr<TextReceipts> receipts, QObject* parent)
    : FetchWatch(parent), m_focus(display), m_receipts(std::move(receipts))
{
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &X11FetchWatch::quietEnded);
    m_receiptWait.setSingleShot(true);
    connect(&m_receiptWait, &QTimer::timeout, this, [this] {
        Reader& reader = m_readers[m_app];
        reader.receipts = TextReceipts::afterNoReceipt(reader.receipts);
        finish();
    });
    if (m_receipts)
        connect(m_receipts.get(), &TextReceipts::inserted, this, &X11FetchWatch::inserted);
    m_repaintWait.setSingleShot(true);
    connect(&m_repaintWait, &QTimer::timeout, this, [this] {
        // Drawing tells of the insertion as a receipt does, and is given up on as one is.
        Reader& reader = m_readers[m_app];
        reader.repaints = TextReceipts::afterNoReceipt(reader.repaints);
        finish();
    });
    if (xcb_connection_t* c = qt_compat::xcbConnection()) {
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
        if (damage && damage->present) {
            // A client must ask for the version before it may use the extension.
            free(xcb_damage_query_version_reply(
                c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
            m_damageNotify = quint8(damage->first_event + XCB_DAMAGE_NOTIFY);
        }
    }
    Display* d = display.get();
    m_clipboard = unsigned(XInternAtom(d, "CLIPBOARD", False));
    // The text formats the toolkit offers for plain text.
    for (const char* name :
         {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT", "COMPOUND_TEXT"})
        m_textFormats.push_back(unsigned(XInternAtom(d, name, False)));
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11FetchWatch::~X11FetchWatch()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11FetchWatch::quietEnded()
{
    Reader& reader = m_readers[m_app];
    if (m_reads < reader.reads && !m_waitedLonger) {
        // Fewer reads than this application makes for a paste: on a busy machine the next one
        // can come late. Pasting again could put the text in twice, so the paste is waited for.
        m_waitedLonger = true;
        m_quiet.start(kLongestQuietMs);
        return;
    }
    // A paste sent twice shows two pastes' reads, which is not how this application reads one.
    if (!m_pastedAgain) {
        m_owedReads = reader.reads - m_reads; // a read that still comes is this paste's
        reader.reads = m_reads;
        settle(reader);
    }
    // The reads are over, but an application that tells of its insertions is waited for: it
    // may insert the text a while after it has read it (GTK 4).
    if (reader.receipts == TextReceipts::Habit::Tells ||
        (reader.receipts == TextReceipts::Habit::Unknown && m_receipts && m_receipts->onBus(m_focusPid))) {
        m_receiptWait.start(TextReceipts::waitMs(reader.receipts));
        return;
    }
    // Chromium drops a paste whose clipboard changes before it has inserted the text, which it
    // does a while after its last request; its window then draws it. The drawing is waited for
    // as long as a receipt would be: on a busy machine Chromium draws a median 12 ms after its
    // last read, but now and then 119 or 217 ms after, and a wait of 100 ms lost those pastes.
    if (!m_learning && reader.reads > 1 && m_damage) {
        if (m_repaintedSinceRead) {
            reader.repaints = TextReceipts::Habit::Tells;
        } else if (reader.repaints != TextReceipts::Habit::Silent) {
            m_repaintWait.start(TextReceipts::waitMs(reader.repaints));
            return;
        }
    }
    finish();
}

void X11FetchWatch::watchRepaints()
{
    xcb_connection_t* c = qt_compat::xcbConnection();
    if (!c || !m_damageNotify || m_focusWindow == None)
        return;
    stopWatchingRepaints();
    if (m_focusWindow != m_drawnFor) {
        // GTK gives the focus to an input-only child of its window, which draws nothing.
        m_drawnFor = m_focusWindow;
        m_drawn = xcb_window_t(m_focusWindow);
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, m_drawn), nullptr);
        if (attributes && attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, m_drawn), nullptr);
            m_drawn = tree ? tree->parent : XCB_NONE;
            free(tree);
        }
        free(attributes);
    }
    if (m_drawn == XCB_NONE)
        return;
    m_damage = xcb_generate_id(c);
    xcb_damage_create(c, m_damage, m_drawn, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    xcb_flush(c);
}

void X11FetchWatch::stopWatchingRepaints()
{
    m_repaintWait.stop();
    if (!m_damage)
        return;
    if (xcb_connection_t* c = qt_compat::xcbConnection()) {
        xcb_damage_destroy(c, m_damage);
        xcb_flush(c);
    }
    m_damage = 0;
}

void X11FetchWatch::repainted()
{
    // The next drawing is told of only once what has been drawn is taken off.
    if (xcb_connection_t* c = qt_compat::xcbConnection()) {
        xcb_damage_subtract(c, m_damage, XCB_NONE, XCB_NONE);
        xcb_flush(c);
    }
    if (m_reads == 0)
        return;
    m_repaintedSinceRead = true;
    if (m_repaintWait.isActive()) {
        m_repaintWait.stop();
        m_readers[m_app].repaints = TextReceipts::Habit::Tells;
        finish();
    }
}

void X11FetchWatch::inserted(unsigned pid, const QString& text)
{
    if (!m_armed || m_reads == 0 || pid != m_focusPid || !m_text.contains(text))
        return;
    m_inserted += text.size();
    if (m_inserted < m_text.size())
        return;
    Reader& reader = m_readers[m_app];
    reader.receipts = TextReceipts::Habit::Tells;
    // An early end teaches the number of reads only where it is not known yet.
    if (!reader.reads && !m_pastedAgain)
        reader.reads = m_reads;
    settle(reader);
    finish();
    m_endedByReceipt = true;
}

void X11FetchWatch::learnGap(Reader& reader, qint64 ms)
{
    // A slow gap (351 ms among gaps of 10) counts whole: a busy moment tends to last for the
    // next pastes too, and Chromium drops a paste whose clipboard changes before it is done.
    // As a network stack estimates a round trip: a smoothed mean and a smoothed deviation.
    const double gap = double(ms);
    if (reader.meanGapMs < 0) {
        reader.meanGapMs = gap;
        reader.gapDeviationMs = gap / 2;
    } else {
        reader.gapDeviationMs = 0.75 * reader.gapDeviationMs + 0.25 * qAbs(reader.meanGapMs - gap);
        reader.meanGapMs = 0.875 * reader.meanGapMs + 0.125 * gap;
    }
}

void X11FetchWatch::settle(Reader& reader)
{
    if (reader.reads <= 1) {
        reader.quietMs = kShortQuietMs;
        return;
    }
    const int expected =
        reader.meanGapMs < 0 ? kQuietMs : int(reader.meanGapMs + 4 * reader.gapDeviationMs + 0.5);
    reader.quietMs = qBound(kGapFloorMs, qMax(expected, reader.lateMs), kLongestQuietMs);
    reader.lateMs = reader.lateMs * 7 / 8; // a late read long ago counts for less and less
}

int X11FetchWatch::holdAfterMs() const
{
    // The application said it has the text in: it is done with the clipboard.
    if (m_endedByReceipt)
        return 0;
    const Reader reader = m_readers.value(m_app);
    const int sinceRead = int(m_sinceRead.elapsed());
    if (m_learning)
        return qMax(0, kLearningQuietMs - sinceRead);
    if (m_owedReads > 0)
        return kLearningQuietMs; // a read it makes has not come yet: the text stays for it
    if (reader.reads <= 1)
        return 0;
    if (m_besideOthers)
        return qMax(reader.quietMs, kBesideOthersMs); // all of it after the end keys
    return qMax(0, reader.quietMs - sinceRead);
}

void X11FetchWatch::lateRead()
{
    Reader& reader = m_readers[m_app];
    const qint64 gap = m_sinceRead.elapsed();
    m_sinceRead.start();
    learnGap(reader, gap);
    if (!m_pastedAgain && (m_learning || m_owedReads > 0)) {
        // Within the first paste's long quiet, or one that the paste was given up waiting for:
        // this read is one of its own, which tells how many this application makes. The text
        // was still on the clipboard for it.
        if (!m_learning)
            --m_owedReads;
        reader.reads = ++m_reads;
        settle(reader);
        return;
    }
    reader.lateMs = int(qMin<qint64>(kLongestQuietMs, 2 * gap));
    reader.quietMs = qMax(reader.quietMs, reader.lateMs);
}

void X11FetchWatch::finish()
{
    m_endedByReceipt = false;
    disarm();
    m_sinceDone.start();
    emit fetched();
}

void X11FetchWatch::arm(const QString& text)
{
    // The paste chord goes to the window focused now; asking for each request would cost a
    // round trip while the target waits for its answer.
    m_focus.forgetProcesses();
    m_focusWindow = m_focus.focusWindow();
    m_focusPid = m_focus.processOf(m_focusWindow);
    m_text = text;
    m_inserted = 0;
    m_armed = true;
    m_reads = 0;
    m_waitedLonger = false;
    m_owedReads = 0;
    m_pastedAgain = false;
    m_learning = false;
    m_besideOthers = false;
    m_repaintedSinceRead = false;
    m_quiet.stop();
    watchRepaints();
}

void X11FetchWatch::disarm()
{
    m_armed = false;
    m_quiet.stop();
    m_receiptWait.stop();
    stopWatchingRepaints();
}

void X11FetchWatch::syncAnswer()
{
    // A round trip on the toolkit's connection: the server has then carried out the answer it
    // sent, so the target has it in its queue before any key we send afterwards.
    if (xcb_connection_t* c = qt_compat::xcbConnection())
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

bool X11FetchWatch::nativeEventFilter(const QByteArray& eventType, void* message,
                                      qt_compat::NativeEventResult*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & ~0x80;
    if (m_damageNotify && type == m_damageNotify) {
        if (!m_damage || reinterpret_cast<xcb_damage_notify_event_t*>(event)->damage != m_damage)
            return false; // an earlier paste's, or Qt's
        repainted();
        return true;
    }
    if (type != XCB_SELECTION_REQUEST)
        return false;
    auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
    if (request->selection != m_clipboard)
        return false;
    const bool text =
        std::find(m_textFormats.begin(), m_textFormats.end(), request->target) != m_textFormats.end();
    if (!m_armed) {
        // A read of the last paste after it was taken as over: that application needs longer.
        if (text && m_sinceDone.isValid() && m_sinceDone.elapsed() < kLongestQuietMs &&
            m_focus.applicationOf(request->requestor) == m_app)
            lateRead();
        return false;
    }
    // Where the focus cannot be told (it follows the pointer), any request counts.
    if (m_focusWindow != None && !m_focus.sameApplication(m_focusWindow, request->requestor)) {
        if (text)
            m_besideOthers = true;
        return false;
    }
    m_app = m_focus.applicationOf(request->requestor);
    if (text) {
        if (m_reads > 0 && !m_pastedAgain)
            learnGap(m_readers[m_app], m_sinceRead.elapsed());
        m_sinceRead.start();
        ++m_reads;
        m_repaintedSinceRead = false;
    }
    if (m_reads > 0 && !m_receiptWait.isActive()) {
        const Reader reader = m_readers.value(m_app);
        if (reader.reads == 0)
            m_learning = true;
        int quiet = reader.quietMs;
        if (m_learning)
            quiet = kShortQuietMs;
        else if (m_reads < reader.reads)
            quiet = kLearningQuietMs; // a read it makes is still to come
        else if (m_besideOthers)
            quiet = qMax(reader.quietMs, kBesideOthersMs);
        else if (reader.reads > 1)
            quiet = kAllReadQuietMs;
        m_quiet.start(quiet);
    }
    return false; // Qt answers the request
}
