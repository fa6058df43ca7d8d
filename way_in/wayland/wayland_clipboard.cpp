#include "wayland_clipboard.h"

#include "way_in/deadline_timer.h"
#include "wayland_session.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMimeData>
#include <wayland-client.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace
{
// The names text goes by: the Wayland ones, and the X11 ones some programs still ask for.
const char* const kTextTypes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT"};

bool isText(const QString& mime)
{
    for (const char* type : kTextTypes)
        if (mime == QLatin1String(type))
            return true;
    return false;
}

// A reader that takes longer than this over a fetch is given up on.
constexpr int kSendLimitMs = 3000;
// Reading another program's clipboard, for putting it back later, may take this long in all.
constexpr int kCopyLimitMs = 1000;
constexpr qsizetype kCopyMaxBytes = 16 * 1024 * 1024;

// A program that takes the clipboard over this soon after our put is taken for one that does it
// to every new text; a later one is someone copying.
constexpr qint64 kTakerWindowMs = 2000;
// How long it is waited for before a paste: three times its usual delay, within these bounds.
constexpr double kTakerFloorMs = 50;
constexpr double kTakerCeilingMs = 1000;
// Puts in a row it did not take (it drops a text that is the last it kept) before it is forgotten.
constexpr int kTakerMisses = 3;
// Once our text is back: how long the taker's read of it is waited for (it reads every new
// clipboard), so that the application's fetch is then the only one.
constexpr int kTakerReadMs = 100;
// Times one text is offered again after it was taken over: a second time where the taker was
// late with an older text, and its copy of ours then takes ours over once more.
constexpr int kMaxTakenBack = 2;

qint64 nowMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}
} // namespace

struct ClipboardEvents {
    static WaylandClipboard* self(void* data) { return static_cast<WaylandClipboard*>(data); }
    static void send(void* data, zwlr_data_control_source_v1* source, const char* mime, int32_t fd)
    {
        self(data)->send(source, mime, fd);
    }
    static void cancelled(void* data, zwlr_data_control_source_v1* source) { self(data)->cancelled(source); }
    static void offer(void* data, zwlr_data_control_offer_v1* offer, const char* mime)
    {
        self(data)->offered(offer, mime);
    }
    static void dataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        self(data)->newOffer(offer);
    }
    static void selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        self(data)->selection(offer);
    }
    static void finished(void* data, zwlr_data_control_device_v1* device)
    {
        // The seat is gone: no clipboard from now on.
        zwlr_data_control_device_v1_destroy(device);
        self(data)->m_device = nullptr;
    }
    static void primary(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        if (offer)
            zwlr_data_control_offer_v1_destroy(offer);
    }
};

namespace
{
const zwlr_data_control_source_v1_listener kSourceEvents = {&ClipboardEvents::send,
                                                            &ClipboardEvents::cancelled};
const zwlr_data_control_offer_v1_listener kOfferEvents = {&ClipboardEvents::offer};
const zwlr_data_control_device_v1_listener kDeviceEvents = {
    &ClipboardEvents::dataOffer, &ClipboardEvents::selection, &ClipboardEvents::finished,
    &ClipboardEvents::primary};
} // namespace

std::unique_ptr<WaylandClipboard> WaylandClipboard::create(std::shared_ptr<WaylandSession> session,
                                                           QObject* parent)
{
    if (!session || !session->dataControl())
        return nullptr;
    // Readers are other programs: one that goes away before it has read all would otherwise end
    // this one with SIGPIPE; the write fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<WaylandClipboard> self(new WaylandClipboard(std::move(session), parent));
    self->m_device =
        zwlr_data_control_manager_v1_get_data_device(self->m_session->dataControl(), self->m_session->seat());
    zwlr_data_control_device_v1_add_listener(self->m_device, &kDeviceEvents, self.get());
    if (!self->m_session->roundtrip())
        return nullptr;
    return self;
}

WaylandClipboard::WaylandClipboard(std::shared_ptr<WaylandSession> session, QObject* parent)
    : FetchWatch(parent), m_session(std::move(session)), m_end([this] { return m_receipts != nullptr; })
{
    m_pump.setInterval(2);
    connect(&m_pump, &QTimer::timeout, this, &WaylandClipboard::pump);
    m_wake.setSingleShot(true);
    m_wake.setTimerType(Qt::PreciseTimer);
    connect(&m_wake, &QTimer::timeout, this, [this] { follow(m_end.expire(nowMs())); });
    m_settleWait.setSingleShot(true);
    connect(&m_settleWait, &QTimer::timeout, this, [this] {
        if (m_settling == Settling::ForTaker && ++m_taker.misses >= kTakerMisses)
            m_taker.known = false;
        settledNow();
    });
}

void WaylandClipboard::follow(PasteEnd::Result result)
{
    if (result == PasteEnd::Result::Over) {
        m_wake.stop();
        emit fetched();
        return;
    }
    way_in::runUntil(m_wake, m_end.nextDeadline(), nowMs());
}

WaylandClipboard::~WaylandClipboard()
{
    for (const Sending& s : m_sending)
        ::close(s.fd);
    for (auto it = m_offers.begin(); it != m_offers.end(); ++it)
        zwlr_data_control_offer_v1_destroy(it.key());
    // The clipboard stays ours until we go: what was put there last can still be pasted.
    if (m_source)
        zwlr_data_control_source_v1_destroy(m_source);
    if (m_device)
        zwlr_data_control_device_v1_destroy(m_device);
    m_session->flush();
}

void WaylandClipboard::useReceipts(std::shared_ptr<TextReceipts> receipts,
                                   std::function<QString()> focusedApp)
{
    m_receipts = std::move(receipts);
    m_focusedApp = std::move(focusedApp);
    if (!m_receipts)
        return;
    connect(m_receipts.get(), &TextReceipts::inserted, this,
            [this](unsigned, const QString& text) { follow(m_end.inserted(nowMs(), text)); });
}

void WaylandClipboard::arm(const QString& text)
{
    m_fetchedText = m_failedText = false;
    const QString app = m_focusedApp ? m_focusedApp() : QString();
    const quint64 number = m_apps.value(app, quint64(m_apps.size() + 1));
    m_apps.insert(app, number);
    m_wake.stop();
    m_end.armAnonymous(nowMs(), text, number);
}

bool WaylandClipboard::settle()
{
    if (!m_taker.known || !m_source)
        return true;
    settleStep(Settling::ForTaker, int(qBound(kTakerFloorMs, 3 * m_taker.delayMs, kTakerCeilingMs)));
    return false;
}

void WaylandClipboard::settleStep(Settling next, int waitMs)
{
    m_settling = next;
    m_settleWait.start(waitMs);
}

void WaylandClipboard::settledNow()
{
    m_settleWait.stop();
    m_settling = Settling::No;
    emit settled();
}

void WaylandClipboard::disarm()
{
    m_settleWait.stop();
    m_settling = Settling::No;
    m_end.disarm();
    m_wake.stop();
    for (Sending& s : m_sending)
        s.counts = false;
}

QByteArray WaylandClipboard::bytesFor(const QString& mime) const
{
    if (!m_data)
        return {};
    if (m_data->hasFormat(mime))
        return m_data->data(mime);
    return isText(mime) ? m_data->text().toUtf8() : QByteArray();
}

void WaylandClipboard::put(QMimeData* data)
{
    m_data.reset(data);
    m_putAt = nowMs();
    m_takenBack = 0;
    offer();
}

void WaylandClipboard::offer()
{
    // The old source goes only after the new one is set: in between, the clipboard would be
    // empty for the others (a clipboard manager would record nothing).
    zwlr_data_control_source_v1* old = std::exchange(m_source, nullptr);
    if (!m_device) {
        if (old)
            zwlr_data_control_source_v1_destroy(old);
        return;
    }
    m_source = zwlr_data_control_manager_v1_create_data_source(m_session->dataControl());
    zwlr_data_control_source_v1_add_listener(m_source, &kSourceEvents, this);
    QStringList types;
    if (m_data->hasText())
        for (const char* type : kTextTypes)
            types << QLatin1String(type);
    for (const QString& format : m_data->formats())
        if (!types.contains(format))
            types << format;
    for (const QString& type : types)
        zwlr_data_control_source_v1_offer(m_source, type.toUtf8().constData());
    zwlr_data_control_device_v1_set_selection(m_device, m_source);
    if (old)
        zwlr_data_control_source_v1_destroy(old);
    // On the same connection as the keys: the compositor has it before the paste chord.
    m_session->flush();
}

void WaylandClipboard::send(zwlr_data_control_source_v1* source, const char* mime, int fd)
{
    if (source != m_source) {
        ::close(fd);
        return;
    }
    const QString type = QString::fromUtf8(mime);
    const bool counts = m_end.armed() && isText(type);
    if (counts) {
        m_end.fetchBegins();
        follow(PasteEnd::Result::Going);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const bool taker = m_settling == Settling::ForItsRead && isText(type);
    m_sending.push_back({fd, bytesFor(type), 0, counts, taker, nowMs()});
    pump();
}

namespace
{
enum class Sent { Going, Whole, Failed };

// Writes what the reader takes of one fetch now.
Sent drive(int fd, const QByteArray& bytes, qsizetype* done)
{
    while (*done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + *done, size_t(bytes.size() - *done));
        if (n > 0)
            *done += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else // EPIPE: the reader went away without it
            return n < 0 && errno != EAGAIN ? Sent::Failed : Sent::Going;
    }
    // Closed once the reader has taken it all: its next read ends the fetch, and what it does
    // with the text comes before the keys that follow.
    int unread = 0;
    return ::ioctl(fd, FIONREAD, &unread) != 0 || unread == 0 ? Sent::Whole : Sent::Going;
}
} // namespace

void WaylandClipboard::pump()
{
    const qint64 now = nowMs();
    for (auto it = m_sending.begin(); it != m_sending.end();) {
        Sending& s = *it;
        Sent sent = drive(s.fd, s.bytes, &s.done);
        if (sent == Sent::Going && now - s.startedMs > kSendLimitMs)
            sent = Sent::Failed;
        if (sent == Sent::Going) {
            ++it;
            continue;
        }
        ::close(s.fd);
        if (s.counts)
            (sent == Sent::Failed ? m_failedText : m_fetchedText) = true;
        const bool takersRead = s.taker;
        it = m_sending.erase(it);
        if (takersRead && m_settling == Settling::ForItsRead)
            settledNow();
    }
    if (m_sending.empty())
        m_pump.stop();
    else if (!m_pump.isActive())
        m_pump.start();
    if (!m_end.armed())
        return;
    for (const Sending& s : m_sending)
        if (s.counts)
            return; // a fetch of the text still under way
    if (m_fetchedText) {
        m_end.fetchesEnded(now);
        follow(PasteEnd::Result::Going);
    } else if (m_failedText) {
        m_end.disarm();
        m_wake.stop();
        emit brokenOff();
    }
}

void WaylandClipboard::cancelled(zwlr_data_control_source_v1* source)
{
    // Someone else has put something on the clipboard.
    zwlr_data_control_source_v1_destroy(source);
    if (source != m_source)
        return;
    m_source = nullptr;
    takenOver();
}

void WaylandClipboard::takenOver()
{
    const qint64 since = nowMs() - m_putAt;
    if (m_putAt >= 0 && since <= kTakerWindowMs && m_takenBack == 0) {
        m_taker.delayMs = m_taker.known ? 0.75 * m_taker.delayMs + 0.25 * double(since) : double(since);
        m_taker.known = true;
        m_taker.misses = 0;
    }
    const bool pasting = m_settling != Settling::No || m_end.armed();
    if (!pasting || !m_data || m_takenBack >= kMaxTakenBack)
        return;
    // Our text back: what the application fetches is then ours, and our fetch says when. A
    // taker that drops the last text it kept leaves it with us.
    ++m_takenBack;
    offer();
    if (m_settling != Settling::No)
        settleStep(Settling::ForItsRead, kTakerReadMs);
}

void WaylandClipboard::newOffer(zwlr_data_control_offer_v1* offer)
{
    m_offers.insert(offer, {});
    zwlr_data_control_offer_v1_add_listener(offer, &kOfferEvents, this);
}

void WaylandClipboard::offered(zwlr_data_control_offer_v1* offer, const char* mime)
{
    const auto found = m_offers.find(offer);
    if (found != m_offers.end())
        found->append(QString::fromUtf8(mime));
}

void WaylandClipboard::selection(zwlr_data_control_offer_v1* offer)
{
    // Each new selection comes with an offer of its own; the one before is of no more use.
    if (m_selection && m_selection != offer && m_offers.remove(m_selection))
        zwlr_data_control_offer_v1_destroy(m_selection);
    m_selection = offer;
}

QMimeData* WaylandClipboard::copyOfCurrent()
{
    m_session->roundtrip(); // the selection as it is now
    if (m_source || !m_selection || !m_offers.contains(m_selection))
        return nullptr;
    auto* copy = new QMimeData;
    const QDeadlineTimer deadline(kCopyLimitMs);
    qsizetype total = 0;
    for (const QString& type : m_offers.value(m_selection)) {
        int ends[2];
        if (deadline.hasExpired() || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            break;
        zwlr_data_control_offer_v1_receive(m_selection, type.toUtf8().constData(), ends[1]);
        ::close(ends[1]);
        m_session->flush();
        QByteArray bytes;
        for (;;) {
            pollfd in{ends[0], POLLIN, 0};
            if (::poll(&in, 1, int(qMax<qint64>(0, deadline.remainingTime()))) <= 0)
                break;
            char chunk[65536];
            const ssize_t n = ::read(ends[0], chunk, sizeof chunk);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                break;
            bytes.append(chunk, int(n));
            if (total + bytes.size() > kCopyMaxBytes)
                break;
        }
        ::close(ends[0]);
        total += bytes.size();
        copy->setData(type, bytes);
        if (total > kCopyMaxBytes)
            break;
    }
    return copy;
}
