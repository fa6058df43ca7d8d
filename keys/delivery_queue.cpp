#include "delivery_queue.h"

#include "key_injector.h"
#include "paste_watch.h"

#include <QClipboard>

DeliveryQueue::DeliveryQueue(QClipboard* clipboard, std::function<DeliveryForm()> readForm, QObject* parent)
    : QObject(parent), m_clipboard(clipboard), m_readForm(std::move(readForm)),
      m_injector(makePlatformInjector()), m_watch(new PasteWatch(this))
{
    m_pasteWait.setSingleShot(true);
    m_pasteWait.setInterval(kPasteWaitMs);
    connect(&m_pasteWait, &QTimer::timeout, this, &DeliveryQueue::pasteDone);
    // Queued, so the toolkit has answered the request before the clipboard changes again.
    connect(m_watch, &PasteWatch::fetched, this, &DeliveryQueue::pasteDone, Qt::QueuedConnection);
}

DeliveryQueue::~DeliveryQueue()
{
    for (char* block : m_blocks)
        delete[] block;
}

void DeliveryQueue::setInjector(std::unique_ptr<KeyInjector> injector)
{
    m_injector = std::move(injector);
}

void DeliveryQueue::enqueue(char* block)
{
    m_blocks.push_back(block);
    if (!m_pasting)
        deliverNext();
}

void DeliveryQueue::deliverNext()
{
    if (m_blocks.empty())
        return;
    std::unique_ptr<char[]> block(m_blocks.front());
    m_blocks.pop_front();
    if (!m_injector->canSendKeys() && !m_toldNoKeys) {
        m_toldNoKeys = true;
        emit keysUnavailable();
    }
    deliverCode(*m_injector, *m_clipboard, m_readForm(), block.get());
    m_pasting = true;
    m_pasteWait.start();
}

void DeliveryQueue::pasteDone()
{
    if (!m_pasting)
        return; // a fetch of an older paste, or one we did not ask for
    m_pasting = false;
    m_pasteWait.stop();
    deliverNext();
}
