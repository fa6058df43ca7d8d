/*
 * Keeps owned code blocks in a deque and hands the front one to a backend, whose done() brings on
 * the next. A new code, a focus change and a finished delivery can each lead to deliverNext(),
 * which they call only while m_busy is null; m_busy names the backend at work, and so keeps
 * deliveries from overlapping. A block is turned into text and freed before its backend starts, so
 * the deque and m_bytes cover only the codes still waiting.
 */
#include "delivery_queue.h"

#include "code_clipboard.h"
#include "fetch_watch.h"
#include "focus_probe.h"
#include "key_injector.h"
#include "paste_backend.h"
#include "type_backend.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstring>

DeliveryQueue::DeliveryQueue(QClipboard* clipboard, std::function<DeliveryForm()> readForm, QObject* parent)
    : QObject(parent), m_clipboard(std::make_unique<QtCodeClipboard>(clipboard)),
      m_readForm(std::move(readForm)), m_ownFocus([] { return QGuiApplication::focusWindow() != nullptr; }),
      m_injector(makePlatformInjector()), m_probe(makePlatformFocusProbe()),
      m_watch(makePlatformFetchWatch(this))
{
    m_options.typeIn = defaultTypeIn();
    watchInjector();
    buildBackends();
    // Queued, so a delivery starts from the event loop and not inside Qt's own handling of the
    // focus change.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &DeliveryQueue::focusChanged,
            Qt::QueuedConnection);
}

DeliveryQueue::~DeliveryQueue()
{
    for (char* block : m_blocks)
        delete[] block;
}

void DeliveryQueue::buildBackends()
{
    // Both are null on the first call, where delete does nothing. m_busy may point at one of them,
    // so it is cleared too.
    delete m_paste;
    delete m_type;
    m_busy = nullptr;
    CodeClipboard* clipboard = m_watch->ownClipboard();
    m_paste = new PasteBackend(clipboard ? clipboard : m_clipboard.get(), m_watch, this);
    m_paste->setRestore(m_options.restore);
    m_type = new TypeBackend(this);
    for (DeliveryBackend* b :
         {static_cast<DeliveryBackend*>(m_paste), static_cast<DeliveryBackend*>(m_type)}) {
        b->setKeys(m_injector.get());
        connect(b, &DeliveryBackend::done, this, &DeliveryQueue::delivered);
    }
    // The code under way is not lost with the keys: it goes to the clipboard like the ones after it.
    connect(m_type, &TypeBackend::keysGone, this, [this](const QString& rest, int end1, int end2) {
        // After a cancel m_busy is null and the rest of the text is dropped. Otherwise m_busy
        // moves to the paste backend before it starts, so that delivered() accepts its done().
        if (m_busy != m_type)
            return;
        m_busy = m_paste;
        m_paste->deliver(rest, end1, end2);
    });
}

void DeliveryQueue::watchInjector()
{
    // Said when it happens (a refused consent, a portal gone), not only at the next code.
    m_injector->setLostHandler([this] { tellNoKeysOnce(); });
}

void DeliveryQueue::tellNoKeysOnce()
{
    if (!m_toldNoKeys) {
        m_toldNoKeys = true;
        emit keysUnavailable();
    }
}

void DeliveryQueue::setOptions(const DeliveryOptions& options)
{
    m_options = options;
    m_paste->setRestore(options.restore);
}

void DeliveryQueue::setInjector(std::unique_ptr<KeyInjector> injector)
{
    m_injector = std::move(injector);
    watchInjector();
    // The backends hold a plain pointer, so both must be given the new injector.
    m_paste->setKeys(m_injector.get());
    m_type->setKeys(m_injector.get());
}

void DeliveryQueue::setFetchWatch(FetchWatch* watch)
{
    watch->setParent(this);
    delete m_watch;
    m_watch = watch;
    buildBackends();
}

void DeliveryQueue::setFocusProbe(std::unique_ptr<FocusProbe> probe)
{
    m_probe = std::move(probe);
}

void DeliveryQueue::setOwnFocus(std::function<bool()> ownFocus)
{
    m_ownFocus = std::move(ownFocus);
}

void DeliveryQueue::enqueue(char* block)
{
    const qint64 size = qint64(std::strlen(block));
    // Exactly 65,536 waiting bytes still fit: with 65,000 held, a code of 536 is taken and one of
    // 537 dropped.
    if (int(m_blocks.size()) >= kMaxWaitingCodes || m_bytes + size > kMaxWaitingBytes) {
        delete[] block;
        ++m_dropped;
        return;
    }
    m_blocks.push_back(block);
    m_bytes += size;
    if (!m_busy)
        deliverNext();
}

void DeliveryQueue::releaseFront()
{
    // Measured again rather than stored, so a block must not change while it waits, or m_bytes
    // would drift.
    m_bytes -= qint64(std::strlen(m_blocks.front()));
    delete[] m_blocks.front();
    m_blocks.pop_front();
}

void DeliveryQueue::deliverNext()
{
    if (m_blocks.empty()) {
        if (m_dropped) {
            emit overflowed(m_dropped);
            m_dropped = 0;
        }
        return;
    }
    // The block stays at the front. Each code that arrives meanwhile comes here again and reports
    // the new count.
    if (m_ownFocus()) {
        m_holding = true;
        emit waitingForFocus(waiting());
        return;
    }
    if (m_holding) {
        m_holding = false;
        emit focusWaitOver();
    }
    if (!m_injector->canSendKeys())
        tellNoKeysOnce();
    // Read once per code, so the text and the end keys come from the same state of the form.
    const DeliveryForm form = m_readForm();
    const QString text = composeText(form, m_blocks.front());
    releaseFront();
    const DeliveryMethod method = chooseDelivery(
        {m_options, m_probe->focusedWindowClass(), m_injector->canType(), m_injector->canPaste()});
    // Set before deliver(): a done() sent from inside that call would otherwise be ignored and the
    // queue would stall. Any method but Type goes to the paste backend.
    m_busy = method == DeliveryMethod::Type ? static_cast<DeliveryBackend*>(m_type) : m_paste;
    m_busy->deliver(text, form.end1, form.end2);
}

void DeliveryQueue::prepareKeys()
{
    m_injector->prepare();
}

void DeliveryQueue::delivered(bool ok)
{
    // A late done() from a cancelled backend must not start another code.
    if (sender() != m_busy)
        return;
    m_busy = nullptr;
    if (!ok && !m_toldGaveUp) {
        m_toldGaveUp = true;
        emit gaveUp();
    }
    deliverNext();
}

void DeliveryQueue::focusChanged()
{
    if (m_holding && !m_busy)
        deliverNext();
}

int DeliveryQueue::dropWaiting()
{
    // Taken before the blocks are freed; the code under way is not in it.
    const int count = waiting();
    if (m_dropped)
        emit overflowed(m_dropped);
    if (m_busy)
        m_busy->cancel();
    m_busy = nullptr;
    while (!m_blocks.empty())
        releaseFront();
    m_dropped = 0;
    if (m_holding) {
        m_holding = false;
        emit focusWaitOver();
    }
    return count;
}
