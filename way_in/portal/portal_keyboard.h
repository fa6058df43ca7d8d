// Typing through the RemoteDesktop portal of xdg-desktop-portal (GNOME, KDE Plasma): one session
// per run, started when keys are first wanted, with the consent the desktop asks the user for;
// each character goes as a keysym, and so do the end keys. A portal that goes away (restarted
// after a crash or an upgrade) takes the keys under way with it, which is told; the next keys
// ask for a new session, which starts the portal again where the bus can, with the desktop's
// consent asked again where it asks. Refused or gone for good, it says so once; a portal that
// appears later (one that comes back, one that starts late at login) is taken up then.
#pragma once

#include "way_in/key_injector.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <deque>
#include <functional>
#include <memory>

class PortalKeyboard : public QObject, public KeyInjector
{
    Q_OBJECT
public:
    enum class State { Idle, Asking, Ready, Refused, Gone };

    // Whether the session bus has a RemoteDesktop portal that offers a keyboard, running or
    // ready to be started by the bus. Asked on the connection given.
    static bool available(QDBusConnection bus = QDBusConnection::sessionBus());
    // What becomes of the user's yes, for --diagnose: asked in each run, or kept (and where).
    static QString permissionNote(QDBusConnection bus = QDBusConnection::sessionBus());
    // Where the token of a kept permission is stored: the user's state directory.
    static QString tokenFile();

    // `present`: the portal was there at start. Without it, keys wait for one to appear.
    explicit PortalKeyboard(bool present = true, QObject* parent = nullptr);
    ~PortalKeyboard() override;

    // Starts the session if none was started yet: the desktop asks the user for consent.
    void prepare() override;
    State state() const { return m_state; }

    bool canSendKeys() const override
    {
        return m_state == State::Idle || m_state == State::Asking || m_state == State::Ready;
    }
    bool canType() const override { return canSendKeys(); }
    void press(int virtualKey) override;
    void release(int virtualKey) override;
    // Types nothing until the user has said yes, nor where there is no session; then all of it.
    size_t typeText(const std::u32string& text) override;
    int typeableInMs() const override { return 50; }
    bool keysUnderWay() const override { return m_keyInFlight || !m_keys.empty(); }
    // What the desktop's layout has no key for; the desktop drops those keysyms.
    std::u32string untypeable(const std::u32string& text) const override;
    // What the desktop's layout in use can type, asked before each code: whether it has a key
    // for a keysym. Where the desktop does not say which of its layouts is in use, `hasKey`
    // counts only what every one of them has on the same key, and `inSome` says what one of
    // them has.
    struct Layout {
        std::function<bool(uint32_t keysym)> hasKey;
        std::function<bool(uint32_t keysym)> inSome; // unset: the layout in use is known
    };
    void setLayout(std::function<Layout()> layoutNow) { m_layout = std::move(layoutNow); }
    bool layoutInUseKnown() const override { return m_layoutKnown; }

private slots:
    void requestAnswered(uint response, const QVariantMap& results);
    void portalOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    // Calls `method` with the request's options and goes on with `next` when it is answered.
    bool call(const QString& method, const QList<QVariant>& args, QVariantMap options,
              std::function<void(const QVariantMap&)> next);
    static QString storedToken();
    static void storeToken(const QString& token);
    void keysym(int sym, bool down);
    void sendNextKey();
    // No more answers to the request under way.
    void stopListening();
    void prime();
    void setState(State state);

    State m_state = State::Idle;
    QDBusObjectPath m_session;
    QString m_expected; // the request object whose answer comes next
    std::function<void(const QVariantMap&)> m_next;
    int m_token = 0;
    int m_sessions = 0;
    struct Key {
        int sym;
        bool down;
    };
    std::deque<Key> m_keys; // not sent yet, in order
    bool m_keyInFlight = false;
    unsigned m_generation = 0; // of the portal: an answer from one gone is not ours
    QTimer m_priming;
    QTimer m_answerWait; // for an answer that needs no word from the user
    bool m_keepsPermission = false;
    std::function<Layout()> m_layout;
    mutable bool m_layoutKnown = true; // as the last untypeable() found it
};
