#include "delivery/paste_delivery.h"

#include "delivery/key_strokes.h"
#include "way_in/fetch_watch.h"
#include "way_in/key_injector.h"
#include "way_in/paste_clipboard.h"

#include <QMimeData>

QMimeData* codeMimeData(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    // Klipper and CopyQ keep these out of their history: a scanned code may be a card number.
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    data->setData(QStringLiteral("application/x-copyq-hidden"), QByteArrayLiteral("1"));
    return data;
}

PasteDelivery::PasteDelivery(PasteClipboard* clipboard, FetchWatch* watch, QObject* parent)
    : DeliveryWay(parent), m_clipboard(clipboard), m_watch(watch)
{
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &PasteDelivery::timedOut);
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryPasteMs);
    m_hold.setSingleShot(true);
    connect(&m_hold, &QTimer::timeout, this, [this] { emit done(true); });
    // No fetch has come, so no paste has happened: the second chord cannot paste twice.
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (m_watching && !m_watch->sawText()) {
            m_watch->pastedAgain();
            m_keys->sendPasteRetry();
        }
    });
    // Queued, so the toolkit has answered the request before anything else happens.
    connect(m_watch, &FetchWatch::fetched, this, &PasteDelivery::fetched, Qt::QueuedConnection);
    connect(m_watch, &FetchWatch::brokenOff, this, &PasteDelivery::brokenOff, Qt::QueuedConnection);
    connect(
        m_watch, &FetchWatch::settled, this,
        [this] {
            if (m_settling && m_wait.isActive())
                paste();
        },
        Qt::QueuedConnection);
}

PasteDelivery::~PasteDelivery() = default;

void PasteDelivery::deliver(const QString& text, const QList<int>& ends)
{
    m_ends = ends;
    // Taken again whenever someone else has put something there since.
    if (m_restore && !m_clipboard->holdsOurs())
        m_usersClipboard.reset(m_clipboard->copyOfCurrent());
    m_clipboard->put(codeMimeData(text));
    m_text = text;
    m_watching = m_keys->canSendKeys() && m_watch->canObserve();
    if (!m_watching) {
        sendKeyChord(*m_keys, vk::Control, vk::V);
        for (int key : m_ends)
            sendEndKey(*m_keys, key);
        m_wait.start(kPasteWaitMs);
        return;
    }
    // The whole paste is still given the fetch limit, counted from here.
    m_wait.start(kFetchTimeoutMs);
    m_settling = !m_watch->settle();
    if (!m_settling)
        paste();
}

void PasteDelivery::paste()
{
    m_settling = false;
    m_watch->arm(m_text);
    sendKeyChord(*m_keys, vk::Control, vk::V);
    if (m_keys->canRetryPaste())
        m_retry.start();
}

void PasteDelivery::cancel()
{
    m_wait.stop();
    m_retry.stop();
    m_hold.stop();
    if (m_watching)
        m_watch->disarm();
    m_watching = false;
    m_settling = false;
}

void PasteDelivery::fetched()
{
    if (!m_watching || !m_wait.isActive())
        return; // late, for a paste already given up on or cancelled
    m_wait.stop();
    m_retry.stop();
    m_watching = false;
    m_watch->syncAnswer();
    putBackUsersClipboard();
    for (int key : m_ends)
        sendEndKey(*m_keys, key);
    if (const int hold = m_watch->holdAfterMs(); hold > 0)
        m_hold.start(hold); // the next code goes on the clipboard only then
    else
        emit done(true);
}

void PasteDelivery::brokenOff()
{
    if (!m_watching || !m_wait.isActive())
        return;
    // Some of the text may be in already: a second paste could put it in twice, so the code is
    // given up on and the user told.
    giveUp();
}

void PasteDelivery::timedOut()
{
    if (!m_watching) {
        putBackUsersClipboard();
        emit done(true); // the fixed pace: nothing could be seen either way
        return;
    }
    giveUp();
}

void PasteDelivery::giveUp()
{
    // No whole fetch came: the end keys would land without the text, so they are left out too.
    cancel();
    putBackUsersClipboard();
    emit done(false);
}

void PasteDelivery::putBackUsersClipboard()
{
    if (m_restore && m_usersClipboard)
        m_clipboard->put(copyOfMimeData(*m_usersClipboard));
}
