#include "portal_keyboard.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "way_in/key_table.h"

#include <utility>

namespace
{
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemote = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
constexpr uint kKeyboard = 1;
// Long enough for the bus to start the portal and its desktop backend.
constexpr int kStartTimeoutMs = 10000;
// The first keys of a new session are dropped by some desktops (mutter) while it sets up its
// virtual device: a Shift goes first, and the text this long after it.
constexpr int kPrimeMs = 150;

// The request object the portal will answer on, as its documentation gives it: made from our
// unique name and the token we pass, so we can listen before the call returns.
QString requestPath(const QString& token)
{
    QString sender = QDBusConnection::sessionBus().baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}
} // namespace

namespace
{
QVariant portalProperty(QDBusConnection bus, const QString& name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kRemote << name;
    const QDBusMessage reply = bus.call(get, QDBus::Block, kStartTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}
} // namespace

QString PortalKeyboard::tokenFile()
{
    // The user's state, not a setting: it is the desktop's word, and it stays out of fyro.ini.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/fyro/portal-restore-token");
}

QString PortalKeyboard::storedToken()
{
    QFile file(tokenFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString token = QString::fromUtf8(file.read(4096)).trimmed();
    return token.contains(QLatin1Char('\n')) ? QString() : token;
}

void PortalKeyboard::storeToken(const QString& token)
{
    const QString path = tokenFile();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    QFile::setPermissions(QFileInfo(path).absolutePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(token.toUtf8() + '\n');
    file.commit();
}

QString PortalKeyboard::permissionNote(QDBusConnection bus)
{
    const uint version = portalProperty(bus, QStringLiteral("version")).toUInt();
    if (version < 2)
        return QStringLiteral("asked for in each run (this portal, version %1, cannot keep it)").arg(version);
    if (storedToken().isEmpty())
        return QStringLiteral("asked for once, then kept in %1").arg(tokenFile());
    return QStringLiteral("kept from an earlier run, in %1").arg(tokenFile());
}

bool PortalKeyboard::available(QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    // A portal started at login may not run yet: the bus starts it on the first call.
    QDBusConnectionInterface* names = bus.interface();
    if (!names->isServiceRegistered(kService) && !names->activatableServiceNames().value().contains(kService))
        return false;
    return portalProperty(bus, QStringLiteral("AvailableDeviceTypes")).toUInt() & kKeyboard;
}

PortalKeyboard::PortalKeyboard(bool present, QObject* parent) : QObject(parent)
{
    if (!present && !available())
        m_state = State::Gone;
    m_priming.setSingleShot(true);
    connect(&m_priming, &QTimer::timeout, this, &PortalKeyboard::sendNextKey);
    // A portal that took a call and never answers it (it died while starting) must not leave
    // the codes waiting for good: it is gone.
    m_answerWait.setSingleShot(true);
    m_answerWait.setInterval(kStartTimeoutMs);
    connect(&m_answerWait, &QTimer::timeout, this, [this] {
        stopListening();
        m_next = nullptr;
        if (m_state == State::Asking)
            setState(State::Gone);
    });
    auto* watcher = new QDBusServiceWatcher(kService, QDBusConnection::sessionBus(),
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &PortalKeyboard::portalOwnerChanged);
}

std::u32string PortalKeyboard::untypeable(const std::u32string& text) const
{
    std::u32string missing;
    const Layout now = m_layout ? m_layout() : Layout{};
    m_layoutKnown = true;
    if (!now.hasKey)
        return missing;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t sym = key_table::ofTyped(text, i);
        if (sym && !now.hasKey(sym) && missing.find(text[i]) == std::u32string::npos) {
            missing += text[i];
            // Held back for want of knowing the layout, not for want of a key.
            if (now.inSome && now.inSome(sym))
                m_layoutKnown = false;
        }
    }
    return missing;
}

PortalKeyboard::~PortalKeyboard()
{
    if (!m_session.path().isEmpty() && m_state == State::Ready)
        QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(kService, m_session.path(),
                                           QStringLiteral("org.freedesktop.portal.Session"),
                                           QStringLiteral("Close")),
            QDBus::NoBlock);
}

void PortalKeyboard::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (!canSendKeys())
        keysLost();
}

bool PortalKeyboard::call(const QString& method, const QList<QVariant>& args, QVariantMap options,
                          std::function<void(const QVariantMap&)> next)
{
    const QString token = QStringLiteral("fyro%1").arg(++m_token);
    options.insert(QStringLiteral("handle_token"), token);
    m_expected = requestPath(token);
    m_next = std::move(next);
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(kService, m_expected, kRequest, QStringLiteral("Response"), this,
                SLOT(requestAnswered(uint, QVariantMap)));
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kRemote, method);
    QList<QVariant> all = args;
    all << options;
    message.setArguments(all);
    const QDBusMessage reply = bus.call(message, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        setState(State::Gone);
        return false;
    }
    // Start waits for the user, who may take a while; the others only for the portal.
    if (method != QLatin1String("Start"))
        m_answerWait.start();
    return true;
}

void PortalKeyboard::prepare()
{
    if (m_state != State::Idle)
        return;
    setState(State::Asking);
    QVariantMap create;
    // A name of its own for each session: the desktop's backend can outlive a portal that was
    // restarted and still hold the session it made for the last, which a new one of the same
    // name would meet (and be ended at once).
    create.insert(QStringLiteral("session_handle_token"), QStringLiteral("fyro_session%1").arg(++m_sessions));
    call(QStringLiteral("CreateSession"), {}, create, [this](const QVariantMap& results) {
        m_session = QDBusObjectPath(results.value(QStringLiteral("session_handle")).toString());
        QVariantMap devices;
        devices.insert(QStringLiteral("types"), kKeyboard);
        // Where the portal can keep the user's yes (version 2 on), it is kept until revoked, and
        // the next run shows its token instead of asking again.
        m_keepsPermission =
            portalProperty(QDBusConnection::sessionBus(), QStringLiteral("version")).toUInt() >= 2;
        if (m_keepsPermission) {
            devices.insert(QStringLiteral("persist_mode"), uint(2));
            const QString token = storedToken();
            if (!token.isEmpty())
                devices.insert(QStringLiteral("restore_token"), token);
        }
        call(QStringLiteral("SelectDevices"), {QVariant::fromValue(m_session)}, devices,
             [this](const QVariantMap&) {
                 call(QStringLiteral("Start"), {QVariant::fromValue(m_session), QString()}, {},
                      [this](const QVariantMap& r) {
                          const uint granted = r.value(QStringLiteral("devices")).toUInt();
                          // A token is good for one restore: the new one replaces it.
                          const QString token = r.value(QStringLiteral("restore_token")).toString();
                          if (m_keepsPermission && granted & kKeyboard && !token.isEmpty())
                              storeToken(token);
                          if (granted & kKeyboard)
                              prime();
                          setState(granted & kKeyboard ? State::Ready : State::Refused);
                      });
             });
    });
}

void PortalKeyboard::prime()
{
    const int shift = 0xffe1; // the keysym Shift_L
    m_keys.push_front({shift, false});
    m_keys.push_front({shift, true});
    sendNextKey();
    // The text waits behind the Shift, and then a while.
    m_priming.start(kPrimeMs);
}

void PortalKeyboard::stopListening()
{
    m_answerWait.stop();
    QDBusConnection::sessionBus().disconnect(kService, m_expected, kRequest, QStringLiteral("Response"), this,
                                             SLOT(requestAnswered(uint, QVariantMap)));
    m_expected.clear();
}

void PortalKeyboard::requestAnswered(uint response, const QVariantMap& results)
{
    auto next = std::exchange(m_next, nullptr);
    stopListening();
    if (response != 0) {
        // 1: the user said no; 2: the desktop ended it.
        setState(State::Refused);
        return;
    }
    if (next)
        next(results);
}

void PortalKeyboard::portalOwnerChanged(const QString&, const QString&, const QString& newOwner)
{
    if (newOwner.isEmpty()) {
        // The session went with the portal: keys still waiting would start a new portal that
        // knows no such session, or reach the desktop without the ones before them.
        ++m_generation;
        const bool cut = keysUnderWay();
        m_keys.clear();
        m_keyInFlight = false;
        m_priming.stop();
        stopListening();
        m_next = nullptr;
        m_session = QDBusObjectPath();
        // The next keys ask for a new session, which starts the portal again where the bus can
        // (it was restarted, or crashed); where it cannot, that says the portal is gone.
        if (m_state == State::Ready || m_state == State::Asking)
            setState(State::Idle);
        if (cut)
            keysOut(false);
    } else if (m_state == State::Gone && available()) {
        m_session = QDBusObjectPath();
        setState(State::Idle); // a new session when keys are next wanted
        keysBack();
    }
}

void PortalKeyboard::keysym(int sym, bool down)
{
    m_keys.push_back({sym, down});
    sendNextKey();
}

void PortalKeyboard::sendNextKey()
{
    // One call at a time: the portal handles each call on a thread of its own, so calls sent
    // without waiting reach the desktop in any order (a release before its press, Enter before
    // the text).
    if (m_keyInFlight || m_keys.empty() || m_priming.isActive() || m_state == State::Gone)
        return;
    const Key key = m_keys.front();
    m_keys.pop_front();
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kPath, kRemote, QStringLiteral("NotifyKeyboardKeysym"));
    message << QVariant::fromValue(m_session) << QVariantMap() << key.sym << uint(key.down ? 1 : 0);
    m_keyInFlight = true;
    auto* answer = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this, generation = m_generation](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                if (generation != m_generation)
                    return;
                m_keyInFlight = false;
                sendNextKey();
                if (!keysUnderWay())
                    keysOut(true);
            });
}

void PortalKeyboard::press(int virtualKey)
{
    if (m_state == State::Ready)
        if (const int sym = int(key_table::ofKey(virtualKey)))
            keysym(sym, true);
}

void PortalKeyboard::release(int virtualKey)
{
    if (m_state == State::Ready)
        if (const int sym = int(key_table::ofKey(virtualKey)))
            keysym(sym, false);
}

size_t PortalKeyboard::typeText(const std::u32string& text)
{
    if (m_state == State::Idle)
        prepare();
    if (m_state != State::Ready)
        return 0; // until the user has answered; none at all where the portal said no or is gone
    for (size_t i = 0; i < text.size(); ++i) {
        const int sym = int(key_table::ofTyped(text, i));
        if (sym) {
            keysym(sym, true);
            keysym(sym, false);
        }
    }
    return text.size();
}
