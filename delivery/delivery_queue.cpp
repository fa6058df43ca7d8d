#include "delivery/delivery_queue.h"

#include "delivery/paste_delivery.h"
#include "delivery/type_delivery.h"
#include "way_in/null_injector.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace
{
// Fills in what the kit leaves out, so the queue never asks whether a piece is there.
DeliveryKit completed(DeliveryKit kit)
{
    if (!kit.keys)
        kit.keys = std::make_unique<NullInjector>();
    if (!kit.fetches)
        kit.fetches = std::make_shared<FetchWatch>();
    if (!kit.focus)
        kit.focus = std::make_unique<FocusProbe>();
    if (!kit.clipboard)
        kit.clipboard = std::make_shared<QtPasteClipboard>(QGuiApplication::clipboard(), true);
    if (!kit.ownFocus)
        kit.ownFocus = [] { return QGuiApplication::focusWindow() != nullptr; };
    return kit;
}
} // namespace

DeliveryQueue::DeliveryQueue(DeliveryKit kit, std::function<DeliveryForm()> readForm, QObject* parent)
    : QObject(parent), m_kit(completed(std::move(kit))), m_readForm(std::move(readForm)),
      m_paste(std::make_unique<PasteDelivery>(m_kit.clipboard.get(), m_kit.fetches.get())),
      m_type(std::make_unique<TypeDelivery>())
{
    m_options.typeIn = defaultTypeIn();
    for (DeliveryWay* way :
         {static_cast<DeliveryWay*>(m_paste.get()), static_cast<DeliveryWay*>(m_type.get())}) {
        way->setKeys(m_kit.keys.get());
        connect(way, &DeliveryWay::done, this, &DeliveryQueue::delivered);
    }
    // The code under way is not lost with the keys: it goes to the clipboard like the ones after it.
    connect(m_type.get(), &TypeDelivery::keysGone, this, [this](const QString& rest, const QList<int>& ends) {
        if (m_busy != m_type.get())
            return;
        m_busy = m_paste.get();
        m_paste->deliver(rest, ends);
    });
    // Said when it happens (a refused consent, a portal gone), not only at the next code.
    m_kit.keys->setLostHandler([this] { tellNoKeysOnce(); });
    m_kit.keys->setCannotTypeHandler([this] {
        if (!m_toldCannotType) {
            m_toldCannotType = true;
            emit charactersLeftOut();
        }
    });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &DeliveryQueue::focusChanged,
            Qt::QueuedConnection);
    m_clock.start();
}

void DeliveryQueue::setRules(const code_rules::RuleSet& rules)
{
    m_rules = rules;
    m_repeat.setWindow(rules.repeatMs);
}

DeliveryForm DeliveryQueue::formFor(int source) const
{
    const DeliveryForm form = m_readForm();
    return source && m_sourceForm ? m_sourceForm(source, form) : form;
}

void DeliveryQueue::record(const QString& code, const QString& window, const QString& way,
                           const QString& result, int source)
{
    if (!m_log)
        return;
    QString why;
    const QString port = source && m_sourceName ? m_sourceName(source) : m_source;
    if (!m_log->append({port, code, window, way, result}, &why) && !m_toldLog) {
        m_toldLog = true;
        emit logFailed(why);
    }
}

void DeliveryQueue::countLeftOut(const QString& rule)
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

DeliveryQueue::~DeliveryQueue()
{
    for (const Block& block : m_blocks)
        delete[] block.bytes;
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

void DeliveryQueue::enqueue(char* block, int len, int source)
{
    const qint64 size = qMax(0, len);
    if (int(m_blocks.size()) >= kMaxWaitingCodes || m_bytes + size > kMaxWaitingBytes) {
        if (m_log)
            record(decodeCode(block, int(size), formFor(source).encoding), QString(), QString(),
                   QStringLiteral("dropped: too many waiting"), source);
        delete[] block;
        ++m_dropped;
        return;
    }
    m_blocks.push_back({block, int(size), m_clock.elapsed(), source});
    m_bytes += size;
    if (!m_busy)
        deliverNext();
}

void DeliveryQueue::releaseFront()
{
    m_bytes -= m_blocks.front().len;
    delete[] m_blocks.front().bytes;
    m_blocks.pop_front();
}

void DeliveryQueue::deliverNext()
{
    // A code that is empty once cleaned is passed over, and the next one taken at once.
    for (;;) {
        if (m_blocks.empty()) {
            if (m_dropped) {
                emit overflowed(m_dropped);
                m_dropped = 0;
            }
            return;
        }
        // Held while our own window has the focus, so no code lands in it; but where no keys go
        // out and the clipboard can be set only while we have the focus (Qt's, under Wayland),
        // that is just when a code can go there.
        if (m_kit.ownFocus() && !clipboardOnlyWithFocus()) {
            m_holding = true;
            emit waitingForFocus(waiting());
            return;
        }
        if (m_holding) {
            m_holding = false;
            emit focusWaitOver();
        }
        if (!m_kit.keys->canSendKeys())
            tellNoKeysOnce();
        const int source = m_blocks.front().source;
        DeliveryForm form = formFor(source);
        const QString code = decodeCode(m_blocks.front().bytes, m_blocks.front().len, form.encoding);
        const qint64 arrivedMs = m_blocks.front().arrivedMs;
        releaseFront();
        const QStringList windowClass = m_kit.focus->focusedWindowClass();
        const QString window = windowClass.isEmpty() ? QString() : windowClass.last(); // the class
        // The profile of the window that has the focus now, when this code's turn has come.
        DeliveryOptions options = m_options;
        if (const Profile* profile = profiles::choose(m_profiles, windowClass)) {
            form = profile->applied(form);
            if (profile->method)
                options.method = *profile->method;
        }
        const DeliveryMethod method = chooseDelivery(
            {options, windowClass, m_kit.keys->canType(), m_kit.clipboard->reachesFocusedApp()});
        using code_content::Target;
        const Target target = method == DeliveryMethod::Paste      ? Target::Paste
                              : isTerminal(m_options, windowClass) ? Target::Terminal
                                                                   : Target::Type;
        const CodeDelivery delivery = composeDelivery(form, code, target, m_options.data, m_rules);
        if (const unsigned news = delivery.changes & ~m_toldChanges) {
            m_toldChanges |= news;
            emit contentChanged(news);
        }
        const QString way = !m_kit.keys->canSendKeys()       ? QStringLiteral("clipboard")
                            : method == DeliveryMethod::Type ? QStringLiteral("type")
                                                             : QStringLiteral("paste");
        QString leftOut = delivery.leftOut;
        if (leftOut.isEmpty() && !delivery.nothing && m_repeat.isRepeat(delivery.code, arrivedMs))
            leftOut = QStringLiteral("repeat=%1").arg(m_rules.repeatMs);
        if (!leftOut.isEmpty()) {
            // Left out whole: no prefix, suffix or end keys.
            countLeftOut(leftOut);
            record(code, window, way, QStringLiteral("left out: %1").arg(leftOut), source);
            continue;
        }
        if (delivery.nothing)
            continue; // not even the prefix, the suffix or the end keys: no empty record
        m_repeat.delivered(delivery.code, arrivedMs);
        if (method == DeliveryMethod::Type) {
            const QString missing =
                QString::fromStdU32String(m_kit.keys->untypeable(delivery.text.toStdU32String()));
            if (!missing.isEmpty()) {
                // Never half-typed, and no end keys after nothing: the whole code goes to the
                // clipboard, to paste by hand; where that takes our focus, it goes there then.
                m_lastForClipboard = delivery.text;
                m_clipboardOnFocus = true;
                m_kit.clipboard->put(codeMimeData(delivery.text));
                record(delivery.text, window, QStringLiteral("clipboard"),
                       QStringLiteral("not typed: no key for %1").arg(missing), source);
                if (!m_toldUntypeable) {
                    m_toldUntypeable = true;
                    emit codeNotTyped(missing);
                }
                continue;
            }
        }
        if (clipboardOnlyWithFocus() && method == DeliveryMethod::Paste)
            m_lastForClipboard = delivery.text;
        m_current = {delivery.text, window, way, source};
        m_busy = method == DeliveryMethod::Type ? static_cast<DeliveryWay*>(m_type.get()) : m_paste.get();
        m_busy->deliver(delivery.text, delivery.ends);
        return;
    }
}

void DeliveryQueue::prepareKeys()
{
    m_kit.keys->prepare();
}

void DeliveryQueue::delivered(bool ok)
{
    if (sender() != m_busy)
        return;
    m_busy = nullptr;
    record(m_current.text, m_current.window, m_current.way,
           ok ? QStringLiteral("delivered") : QStringLiteral("not taken in time"), m_current.source);
    if (!ok && !m_toldGaveUp) {
        m_toldGaveUp = true;
        emit gaveUp();
    }
    deliverNext();
}

bool DeliveryQueue::clipboardOnlyWithFocus() const
{
    return !m_kit.keys->canSendKeys() && !m_kit.clipboard->reachesFocusedApp();
}

void DeliveryQueue::focusChanged()
{
    // The user came to our window (the note says the code is on the clipboard): now it can be.
    if ((clipboardOnlyWithFocus() || m_clipboardOnFocus) && !m_busy && m_kit.ownFocus() &&
        !m_lastForClipboard.isEmpty()) {
        m_kit.clipboard->put(codeMimeData(m_lastForClipboard));
        // A code that could not be typed goes there once; what the user copies later stays.
        m_clipboardOnFocus = false;
    }
    if (m_holding && !m_busy)
        deliverNext();
}

int DeliveryQueue::dropWaiting()
{
    const int count = waiting();
    if (m_dropped)
        emit overflowed(m_dropped);
    if (m_busy) {
        m_busy->cancel();
        record(m_current.text, m_current.window, m_current.way, QStringLiteral("dropped at Close"),
               m_current.source);
    }
    m_busy = nullptr;
    while (!m_blocks.empty()) {
        if (m_log)
            record(decodeCode(m_blocks.front().bytes, m_blocks.front().len,
                              formFor(m_blocks.front().source).encoding),
                   QString(), QString(), QStringLiteral("dropped at Close"), m_blocks.front().source);
        releaseFront();
    }
    m_dropped = 0;
    if (m_holding) {
        m_holding = false;
        emit focusWaitOver();
    }
    return count;
}
