/*
 * Sorts each finished record into signals for the user and holds back repeats with flags that last
 * as long as the object. Changes and passed-over characters are looked at before the result, so
 * one record can raise several signals. Only the flag for missing keys is ever cleared, when the
 * queue reports that keys are back.
 */
#include "scan_notes.h"

#include "delivery/delivery_queue.h"

#include <QTimer>
#include <algorithm>

ScanNotes::ScanNotes(DeliveryQueue* queue, QObject* parent) : QObject(parent)
{
    connect(queue, &DeliveryQueue::finished, this, &ScanNotes::finished);
    connect(queue, &DeliveryQueue::keysUnavailable, this, [this] {
        if (!m_toldNoKeys) {
            m_toldNoKeys = true;
            emit keysUnavailable();
        }
    });
    // Passed on only if the loss is known to the user, whether told here or marked by
    // setToldNoKeys().
    connect(queue, &DeliveryQueue::keysBack, this, [this] {
        if (m_toldNoKeys) {
            m_toldNoKeys = false;
            emit keysAgain();
        }
    });
}

void ScanNotes::logFailed(const QString& why)
{
    if (!m_toldLog) {
        m_toldLog = true;
        emit recordFailed(why);
    }
}

void ScanNotes::finished(const Scan& scan)
{
    // Only bits not told before go out: with 1 told and 3 arriving, news is 2 and the told set
    // becomes 3.
    if (const unsigned news = scan.changes & ~m_toldChanges) {
        m_toldChanges |= news;
        emit contentChanged(news);
    }
    if (scan.charactersPassedOver && !m_toldCannotType) {
        m_toldCannotType = true;
        emit charactersLeftOut();
    }
    switch (scan.result) {
    case Scan::Result::LeftOut:
        countLeftOut(scan.leftOutBy);
        break;
    case Scan::Result::NotTyped:
        // The two reasons have separate flags, so having told one does not silence the other.
        if (scan.layoutInUseUnknown) {
            if (!m_toldLayoutUnknown) {
                m_toldLayoutUnknown = true;
                emit codeNotTypedLayoutUnknown(scan.missing);
            }
        } else if (!m_toldUntypeable) {
            m_toldUntypeable = true;
            emit codeNotTyped(scan.missing);
        }
        break;
    case Scan::Result::Cut:
        emit codeCut(scan.text); // each: the user has one to paste by hand
        break;
    case Scan::Result::NotTaken:
        if (!m_toldGaveUp) {
            m_toldGaveUp = true;
            emit gaveUp();
        }
        break;
    default:
        break;
    }
}

void ScanNotes::countLeftOut(const QString& rule)
{
    auto it =
        std::find_if(m_leftOutBy.begin(), m_leftOutBy.end(), [&](const auto& e) { return e.first == rule; });
    if (it == m_leftOutBy.end())
        m_leftOutBy.append({rule, 1});
    else
        ++it->second;
    if (m_leftOutTimerStarted)
        return;
    m_leftOutTimerStarted = true;
    // Counts by rule gathered during the two seconds go out together: two codes under one rule and
    // one under another give a count of 3 and two lines.
    QTimer::singleShot(2000, this, [this] {
        int count = 0;
        QStringList byRule;
        for (const auto& [rule, n] : m_leftOutBy) {
            count += n;
            byRule << QStringLiteral("%1: %2").arg(rule).arg(n);
        }
        emit rulesLeftOut(count, byRule);
    });
}
