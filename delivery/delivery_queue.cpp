#include "delivery/delivery_queue.h"

#include "delivery/aamva.h"

#include <QCoreApplication>

#include <cstring>
#include <utility>

#include "delivery/paste_delivery.h"
#include "delivery/type_delivery.h"

#include <QGuiApplication>
#include <QWindow>

DeliveryQueue::DeliveryQueue(DeliveryKit kit, std::function<DeliveryForm()> readForm, QObject* parent)
    : QObject(parent), m_kit(way_in::completed(std::move(kit))), m_readForm(std::move(readForm)),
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
    // Cut in the middle by keys that stopped: never left half-typed without a word, the whole
    // code goes to the clipboard, recorded as cut; from the event loop, as the keys' own word
    // that they were lost comes from inside them.
    connect(
        m_type.get(), &TypeDelivery::cut, this,
        [this](const QString& text, const QList<int>&) {
            if (m_busy != m_type.get())
                return;
            m_busy = nullptr;
            toClipboardWhole(text);
            finish(m_current, Scan::Result::Cut);
            deliverNext();
        },
        Qt::QueuedConnection);
    // Said when it happens (a refused consent, a portal gone), not only at the next code.
    m_kit.keys->setLostHandler([this] { emit keysUnavailable(); });
    m_kit.keys->setKeysOutHandler([this](bool reached) { m_type->keysOut(reached); });
    m_kit.keys->setBackHandler([this] { emit keysBack(); });
    m_kit.keys->setCannotTypeHandler([this] { m_current.charactersPassedOver = true; });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &DeliveryQueue::focusChanged,
            Qt::QueuedConnection);
    m_clock.start();
}

DeliveryQueue::~DeliveryQueue()
{
    for (const Block& block : m_blocks)
        delete[] block.bytes;
}

void DeliveryQueue::setRules(const code_rules::RuleSet& rules)
{
    m_rules = rules;
    m_repeat.setWindow(rules.repeatMs);
}

void DeliveryQueue::setOptions(const DeliveryOptions& options)
{
    m_options = options;
    m_paste->setRestore(options.restore);
}

void DeliveryQueue::prepareKeys()
{
    m_kit.keys->prepare();
}

Scan DeliveryQueue::recordOf(const Block& block, DeliveryForm* form) const
{
    Scan scan;
    scan.source = block.source;
    DeliveryForm values = m_readForm();
    if (m_sources) {
        const CodeSource source = m_sources(block.source);
        scan.port = source.port;
        scan.frame = source.frame;
        values = source.overrides.applied(values);
    }
    scan.arrived = block.arrived;
    scan.arrivedMs = block.arrivedMs;
    scan.bytes = QByteArray(block.bytes, block.len);
    scan.decoded = decodeCode(block.bytes, block.len, values.encoding);
    if (form)
        *form = values;
    return scan;
}

void DeliveryQueue::finish(Scan& scan, Scan::Result result)
{
    // A card that never had its turn (dropped at Close, or with too many waiting) is not kept
    // whole in the record either.
    if (scan.way == Scan::Way::None && aamva::looksLikeCard(scan.decoded)) {
        scan.bytes.clear();
        scan.decoded.clear();
    }
    scan.result = result;
    emit finished(scan);
}

void DeliveryQueue::enqueue(char* block, int len, int source)
{
    const qint64 size = qMax(0, len);
    if (size < 2048) {
        // The reader's block is sized for the longest code; a backlog of short ones keeps only
        // what they hold.
        char* fit = new char[size_t(size) + 1];
        std::memcpy(fit, block, size_t(size));
        fit[size] = '\0';
        delete[] std::exchange(block, fit);
    }
    Block entry{block, int(size), m_clock.elapsed(), QDateTime::currentDateTime(), source};
    if (int(m_blocks.size()) >= m_maxCodes || m_bytes + size + kCodeCost > m_maxBytes) {
        Scan scan = recordOf(entry);
        finish(scan, Scan::Result::DroppedTooMany);
        delete[] block;
        ++m_dropped;
        return;
    }
    m_blocks.push_back(entry);
    m_bytes += size + kCodeCost;
    if (!m_busy)
        deliverNext();
}

void DeliveryQueue::releaseFront()
{
    m_bytes -= m_blocks.front().len + kCodeCost;
    delete[] m_blocks.front().bytes;
    m_blocks.pop_front();
}

Scan DeliveryQueue::takeFront(DeliveryForm* form)
{
    Scan scan = recordOf(m_blocks.front(), form);
    releaseFront();
    return scan;
}

bool DeliveryQueue::holdForOwnFocus()
{
    // Held while our own window has the focus, so no code lands in it; but where no keys go out
    // and the clipboard can be set only while we have the focus (Qt's, under Wayland), that is
    // just when a code can go there.
    if (m_kit.ownFocus() && !clipboardOnlyWithFocus()) {
        m_holding = true;
        emit waitingForFocus(waiting());
        return true;
    }
    if (m_holding) {
        m_holding = false;
        emit focusWaitOver();
    }
    return false;
}

void DeliveryQueue::deliverNext()
{
    // A code that is not delivered (left out, empty once cleaned) is finished, and the next one
    // taken at once.
    while (!m_blocks.empty()) {
        if (m_heldByUser || holdForOwnFocus())
            return;
        if (!m_kit.keys->canSendKeys())
            emit keysUnavailable();
        DeliveryForm form;
        if (start(takeFront(&form), form))
            return;
    }
    if (m_dropped) {
        emit overflowed(m_dropped);
        m_dropped = 0;
    }
}

bool DeliveryQueue::start(Scan scan, const DeliveryForm& form)
{
    const Scan asRead = scan;
    const QStringList windowClass = m_kit.focus->focusedWindowClass();
    scan.window = windowClass.isEmpty() ? QString() : windowClass.last(); // the class
    const CodeSource source = m_sources ? m_sources(scan.source) : CodeSource{};
    const CodePlan plan =
        planCode(scan.decoded, {form, m_options, windowClass, &m_profiles, &m_rules,
                                m_kit.keys->canSendKeys(), m_kit.keys->canType(),
                                m_kit.clipboard->reachesFocusedApp(), m_entries.isTerminal(windowClass),
                                source.format, source.symbologyFirst, source.destination});
    const CodeDelivery& d = plan.delivery;
    scan.symbology = plan.format.symbology;
    scan.fields = plan.format.fields;
    scan.faults = plan.format.faults;
    scan.warnings = plan.format.warnings;
    if (!scan.faults.isEmpty() && m_options.format.holdInvalid && !m_releasing) {
        m_faulted.emplace(asRead, form);
        m_heldByUser = true;
        emit heldChanged(true);
        emit heldForFault(scan);
        return false;
    }
    if (plan.format.weight && passedOver(scan, plan.format))
        return false;
    if (plan.format.personal) {
        // A card: of it the record keeps what the template made, and nothing more.
        scan.bytes.clear();
        scan.decoded = plan.format.text;
    }
    scan.profile = plan.profile;
    scan.way = plan.way;
    scan.changes = d.changes;
    scan.code = d.code;
    scan.leftOutBy = d.leftOut;
    if (scan.leftOutBy.isEmpty() && !d.nothing && m_repeat.isRepeat(d.code, scan.arrivedMs))
        scan.leftOutBy = QStringLiteral("repeat=%1").arg(m_rules.repeatMs);
    if (!scan.leftOutBy.isEmpty()) {
        // Left out whole: no prefix, suffix or end keys.
        finish(scan, Scan::Result::LeftOut);
        return false;
    }
    if (d.nothing) {
        finish(scan, Scan::Result::Nothing); // not even the prefix, the suffix or the end keys
        return false;
    }
    m_repeat.delivered(d.code, scan.arrivedMs);
    scan.text = d.text;
    scan.ends = d.ends;
    scan.sendOn = plan.destination != Destination::Keys;
    if (plan.destination == Destination::Forward) {
        // For the server alone: nothing is typed, and the record says so.
        scan.way = Scan::Way::Forward;
        finish(scan, Scan::Result::Delivered);
        return false;
    }
    if (plan.method == DeliveryMethod::Type) {
        m_kit.keys->setLayoutOnly(plan.layoutOnly);
        scan.missing = QString::fromStdU32String(m_kit.keys->untypeable(d.text.toStdU32String()));
        if (!scan.missing.isEmpty()) {
            scan.layoutInUseUnknown = !m_kit.keys->layoutInUseKnown();
            // Never half-typed, and no end keys after nothing: the whole code goes to the
            // clipboard, to paste by hand.
            toClipboardWhole(d.text);
            scan.way = Scan::Way::Clipboard;
            finish(scan, Scan::Result::NotTyped);
            return false;
        }
    }
    if (clipboardOnlyWithFocus() && plan.method == DeliveryMethod::Paste)
        m_lastForClipboard = d.text;
    m_current = std::move(scan);
    m_busy = plan.method == DeliveryMethod::Type ? static_cast<DeliveryWay*>(m_type.get()) : m_paste.get();
    m_busy->deliver(m_current.text, m_current.ends);
    return true;
}

bool DeliveryQueue::passedOver(Scan& scan, const code_format::Outcome& reading)
{
    const code_format::Options& o = m_options.format;
    QString why = reading.passOver;
    if (why.isEmpty() && o.stableOnly && !reading.stable)
        why = QCoreApplication::translate("Dialog", "not stable");
    if (why.isEmpty() && o.once)
        m_gates[scan.source].pass(reading.value, reading.stable, o.step, &why);
    if (why.isEmpty())
        return false;
    scan.leftOutBy = why;
    finish(scan, Scan::Result::Reading);
    return true;
}

void DeliveryQueue::delivered(bool ok)
{
    if (sender() != m_busy)
        return;
    m_busy = nullptr;
    finish(m_current, ok ? Scan::Result::Delivered : Scan::Result::NotTaken);
    deliverNext();
}

void DeliveryQueue::toClipboardWhole(const QString& text)
{
    // Where the clipboard takes it only while our window has the focus, it goes there then.
    m_lastForClipboard = text;
    m_clipboardOnFocus = true;
    m_kit.clipboard->put(codeMimeData(text));
}

bool DeliveryQueue::clipboardOnlyWithFocus() const
{
    return !m_kit.keys->canSendKeys() && !m_kit.clipboard->reachesFocusedApp();
}

void DeliveryQueue::setHeld(bool held)
{
    m_heldByUser = held;
    if (held || m_busy)
        return;
    if (m_faulted) {
        auto [scan, form] = std::move(*std::exchange(m_faulted, std::nullopt));
        m_releasing = true;
        const bool underWay = start(std::move(scan), form);
        m_releasing = false;
        if (underWay)
            return;
    }
    deliverNext();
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
        m_busy = nullptr;
        finish(m_current, Scan::Result::DroppedAtClose);
    }
    if (m_faulted) {
        Scan scan = std::move(std::exchange(m_faulted, std::nullopt)->first);
        finish(scan, Scan::Result::DroppedAtClose);
        // The hold was the fault's: the codes after Close are not held.
        m_heldByUser = false;
        emit heldChanged(false);
    }
    while (!m_blocks.empty()) {
        Scan scan = takeFront(nullptr);
        finish(scan, Scan::Result::DroppedAtClose);
    }
    m_dropped = 0;
    if (m_holding) {
        m_holding = false;
        emit focusWaitOver();
    }
    return count;
}

QStringList DeliveryQueue::openWindows() const
{
    return m_kit.focus ? m_kit.focus->openWindows() : QStringList();
}
