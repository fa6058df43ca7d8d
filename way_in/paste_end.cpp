#include "way_in/paste_end.h"

#include <QtMath>

void PasteEnd::arm(qint64, const QString& text, bool drawing)
{
    m_armed = true;
    m_anonymous = false;
    m_drawing = drawing;
    m_text = text;
    m_inserted = 0;
    m_reads = 0;
    m_waitedLonger = false;
    m_owedReads = 0;
    m_pastedAgain = false;
    m_learning = false;
    m_besideOthers = false;
    m_drawnSinceRead = false;
    m_quietDue = m_receiptDue = m_drawingDue = -1;
}

void PasteEnd::armAnonymous(qint64 now, const QString& text, quint64 app)
{
    arm(now, text, false);
    m_anonymous = true;
    m_app = app;
}

void PasteEnd::disarm()
{
    m_armed = false;
    m_quietDue = m_receiptDue = m_drawingDue = -1;
}

PasteEnd::Result PasteEnd::finish(qint64 now)
{
    m_endedByReceipt = false;
    disarm();
    m_doneAt = now;
    return Result::Over;
}

qint64 PasteEnd::nextDeadline() const
{
    qint64 next = -1;
    for (qint64 due : {m_quietDue, m_receiptDue, m_drawingDue})
        if (due >= 0 && (next < 0 || due < next))
            next = due;
    return next;
}

PasteEnd::Result PasteEnd::expire(qint64 now)
{
    if (m_quietDue >= 0 && now >= m_quietDue) {
        m_quietDue = -1;
        if (quietEnded(now) == Result::Over)
            return Result::Over;
    }
    if (m_receiptDue >= 0 && now >= m_receiptDue) {
        Reader& reader = m_readers[m_app];
        reader.receipts = afterNoReceipt(reader.receipts);
        return finish(now);
    }
    if (m_drawingDue >= 0 && now >= m_drawingDue) {
        // Drawing tells of the insertion as a receipt does, and is given up on as one is.
        Reader& reader = m_readers[m_app];
        reader.drawing = afterNoReceipt(reader.drawing);
        return finish(now);
    }
    return Result::Going;
}

PasteEnd::Result PasteEnd::quietEnded(qint64 now)
{
    Reader& reader = m_readers[m_app];
    if (!m_anonymous) {
        if (m_reads < reader.reads && !m_waitedLonger) {
            // Fewer reads than this application makes for a paste: on a busy machine the next
            // one can come late. Pasting again could put the text in twice, so it is waited for.
            m_waitedLonger = true;
            m_quietDue = now + kLongestQuietMs;
            return Result::Going;
        }
        // A paste sent twice shows two pastes' reads, which is not how this application reads one.
        if (!m_pastedAgain) {
            m_owedReads = reader.reads - m_reads; // a read that still comes is this paste's
            reader.reads = m_reads;
            settle(reader);
        }
    }
    // The reads are over, but an application that tells of its insertions is waited for: it may
    // insert the text a while after it has read it (GTK 4).
    if (reader.receipts == Habit::Tells || (reader.receipts == Habit::Unknown && m_mayTell && m_mayTell())) {
        m_receiptDue = now + waitMs(reader.receipts);
        return Result::Going;
    }
    // Chromium drops a paste whose clipboard changes before it has inserted the text, which it
    // does a while after its last request; its window then draws it. The drawing is waited for
    // as long as a receipt would be: on a busy machine Chromium draws a median 12 ms after its
    // last read, but now and then 119 or 217 ms after, and a wait of 100 ms lost those pastes.
    if (!m_learning && reader.reads > 1 && m_drawing) {
        if (m_drawnSinceRead) {
            reader.drawing = Habit::Tells;
        } else if (reader.drawing != Habit::Silent) {
            m_drawingDue = now + waitMs(reader.drawing);
            return Result::Going;
        }
    }
    return finish(now);
}

PasteEnd::Result PasteEnd::request(qint64 now, quint64 app, bool focused, bool text)
{
    if (!m_armed) {
        // A read of the last paste after it was taken as over: that application needs longer.
        if (text && lateReadCounts(now) && app == m_app)
            lateRead(now);
        return Result::Going;
    }
    if (!focused) {
        if (text)
            m_besideOthers = true;
        return Result::Going;
    }
    m_app = app;
    if (text) {
        if (m_reads > 0 && !m_pastedAgain)
            learnGap(m_readers[m_app], now - m_lastRead);
        m_lastRead = now;
        ++m_reads;
        m_drawnSinceRead = false;
    }
    if (m_reads > 0 && m_receiptDue < 0) {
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
        m_quietDue = now + quiet;
    }
    return Result::Going;
}

PasteEnd::Result PasteEnd::drawn(qint64 now)
{
    if (!m_armed || m_reads == 0)
        return Result::Going;
    m_drawnSinceRead = true;
    if (m_drawingDue < 0)
        return Result::Going;
    m_readers[m_app].drawing = Habit::Tells;
    return finish(now);
}

void PasteEnd::fetchBegins()
{
    if (!m_armed)
        return;
    ++m_reads;
    m_quietDue = -1;
}

void PasteEnd::fetchesEnded(qint64 now)
{
    if (m_armed)
        m_quietDue = now + kSettleMs;
}

PasteEnd::Result PasteEnd::inserted(qint64 now, const QString& text)
{
    // Only an insertion of our text after a read of it counts; a manager inserts nothing.
    if (!m_armed || m_reads == 0 || !m_text.contains(text))
        return Result::Going;
    m_inserted += text.size();
    if (m_inserted < m_text.size())
        return Result::Going;
    Reader& reader = m_readers[m_app];
    reader.receipts = Habit::Tells;
    // An early end teaches the number of reads only where it is not known yet.
    if (!m_anonymous && !reader.reads && !m_pastedAgain)
        reader.reads = m_reads;
    settle(reader);
    finish(now);
    m_endedByReceipt = true;
    return Result::Over;
}

void PasteEnd::learnGap(Reader& reader, qint64 ms)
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

void PasteEnd::settle(Reader& reader)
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

void PasteEnd::lateRead(qint64 now)
{
    Reader& reader = m_readers[m_app];
    const qint64 gap = now - m_lastRead;
    m_lastRead = now;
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

int PasteEnd::holdAfterMs(qint64 now) const
{
    // The application said it has the text in: it is done with the clipboard.
    if (m_endedByReceipt)
        return 0;
    const Reader reader = m_readers.value(m_app);
    const int sinceRead = m_lastRead < 0 ? kLongestQuietMs : int(qMin<qint64>(now - m_lastRead, 1 << 30));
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
