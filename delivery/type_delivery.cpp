/*
 * Types a text piece by piece from a timer, as fast as the keys accept it. typeSome() runs again
 * until the rest is empty, sends the end keys, then reports done at once or leaves that to
 * keysOut().
 */
#include "delivery/type_delivery.h"

#include "delivery/key_strokes.h"
#include "way_in/key_injector.h"

#include <utility>

TypeDelivery::TypeDelivery(QObject* parent) : DeliveryWay(parent)
{
    m_later.setSingleShot(true);
    connect(&m_later, &QTimer::timeout, this, &TypeDelivery::typeSome);
}

void TypeDelivery::deliver(const QString& text, const QList<int>& ends)
{
    // One unit a character, so cutting off what was typed cannot split a surrogate pair.
    m_text = text.toStdU32String();
    m_rest = m_text;
    m_ends = ends;
    m_waitingForKeys = false;
    // From the event loop, so a run of codes does not nest one delivery inside the last.
    m_later.start(0);
}

void TypeDelivery::cancel()
{
    m_later.stop();
    m_rest.clear();
    m_waitingForKeys = false;
}

void TypeDelivery::typeSome()
{
    if (!m_rest.empty() && !m_keys->canSendKeys()) {
        const std::u32string rest = std::exchange(m_rest, {});
        // With 10 characters and 6 left, 4 are in already: that is a cut.
        if (rest.size() == m_text.size())
            emit keysGone(QString::fromStdU32String(rest), m_ends);
        else
            emit cut(QString::fromStdU32String(m_text), m_ends);
        return;
    }
    if (!m_rest.empty()) {
        m_rest.erase(0, m_keys->typeText(m_rest));
        if (!m_rest.empty()) {
            // At least 1 ms, so a wait of 0 does not spin the event loop.
            m_later.start(qMax(1, m_keys->typeableInMs()));
            return;
        }
    }
    // The same stream as the text, so they cannot overtake it.
    for (int key : m_ends)
        sendEndKey(*m_keys, key);
    if (m_keys->keysUnderWay()) {
        m_waitingForKeys = true;
        return;
    }
    emit done(true);
}

void TypeDelivery::keysOut(bool reached)
{
    // Cleared before the signals, so a delivery started from them keeps its own state; a report
    // after cancel() is ignored.
    if (!std::exchange(m_waitingForKeys, false))
        return;
    if (reached)
        emit done(true);
    else
        emit cut(QString::fromStdU32String(m_text), m_ends);
}
