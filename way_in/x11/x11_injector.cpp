#include "x11_injector.h"

#include "way_in/key_table.h"
#include "x11_keymap.h"
#include "x11_ping.h"

#include <QThread>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <iterator>
#include <vector>

namespace
{

// Flushed at once unless asked not to: a key sent alone must not wait in the buffer while
// another connection (the toolkit's) acts; typed text goes out in one write at its end.
void fake(Display* d, unsigned code, bool down, bool flush = true, unsigned long delayMs = CurrentTime)
{
    XTestFakeKeyEvent(d, code, down ? True : False, delayMs);
    if (flush)
        XFlush(d);
}

// While text is typed, Caps Lock is off and no modifier the user holds is down, so neither
// changes a character; both are put back afterwards.
class PlainKeyboard
{
public:
    explicit PlainKeyboard(Display* d) : m_d(d)
    {
        XkbStateRec state{};
        XkbGetState(d, XkbUseCoreKbd, &state);
        m_capsLock = state.locked_mods & LockMask;
        if (m_capsLock)
            XkbLockModifiers(d, XkbUseCoreKbd, LockMask, 0);
        if (state.latched_mods)
            XkbLatchModifiers(d, XkbUseCoreKbd, state.latched_mods, 0);
        char keys[32] = {};
        XQueryKeymap(d, keys);
        XModifierKeymap* map = XGetModifierMapping(d);
        for (int i = 0; map && i < 8 * map->max_keypermod; ++i) {
            const unsigned code = map->modifiermap[i];
            if (code && (keys[code / 8] & (1 << (code % 8)))) {
                m_held.push_back(code);
                fake(d, code, false);
            }
        }
        if (map)
            XFreeModifiermap(map);
    }
    ~PlainKeyboard()
    {
        for (unsigned code : m_held)
            fake(m_d, code, true);
        if (m_capsLock)
            XkbLockModifiers(m_d, XkbUseCoreKbd, LockMask, LockMask);
        XFlush(m_d);
    }

private:
    Display* m_d;
    bool m_capsLock = false;
    std::vector<unsigned> m_held;
};

} // namespace

std::unique_ptr<X11Injector> X11Injector::create(X11Display display)
{
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display || !XTestQueryExtension(display.get(), &event, &error, &major, &minor))
        return nullptr;
    return std::unique_ptr<X11Injector>(new X11Injector(std::move(display)));
}

X11Injector::X11Injector(X11Display display)
    : m_display(std::move(display)), m_guard(keyboard_guard::Guard::start()),
      m_keymap(std::make_unique<X11Keymap>(m_display.get()))
{
    m_ping = std::make_unique<X11Ping>(m_display, [this](quint32 ping) {
        m_keymap->answered(ping);
        scheduleUnbind();
    });
    releaseHeldKeys(m_display.get());
    m_unbind.setSingleShot(true);
    QObject::connect(&m_unbind, &QTimer::timeout, [this] { scheduleUnbind(); });
}

void X11Injector::scheduleUnbind()
{
    if (const int next = m_keymap->unbindIdle(); next > 0)
        m_unbind.start(next);
}

void X11Injector::releaseHeldKeys(_XDisplay* display)
{
    // A Fyro killed in the middle of a code leaves keys down on the server's XTest device, Shift
    // among them, and every key the user presses then comes out shifted. A release sent through
    // XTest ends only a press that XTest made: keys the user holds are not touched.
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (unsigned code = 8; code < 256; ++code)
        if (keys[code / 8] & (1 << (code % 8)))
            XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

X11Injector::~X11Injector()
{
    // A target may still be reading keys typed on a spare just now; wait that out before the
    // spares lose their characters (the guard only: an answer may be seconds away).
    if (const int wait = m_keymap->msUntilGuardOver(); wait > 0)
        QThread::msleep(unsigned(wait));
    m_ping.reset();
    m_keymap.reset();
}

unsigned X11Injector::keycodeFor(int virtualKey)
{
    // Once a chord: its later keys are read from the same map as its first.
    if (std::all_of(std::begin(m_pressed), std::end(m_pressed), [](unsigned c) { return c == 0; }))
        m_keymap->update();
    const KeySym sym = key_table::ofKey(virtualKey);
    X11Keymap::Key key = m_keymap->keyForSym(sym);
    if (virtualKey == vk::V)
        m_vBorrowed = false;
    // The key itself, unshifted, in the group in force; for V also a key that has v in another
    // group, which toolkits take for Ctrl+V as well; else a spare keycode bound to v, so that a
    // layout without Latin letters still sends Ctrl+V.
    if (key.code && !key.shift)
        return key.code;
    if (virtualKey == vk::V)
        if (unsigned code = m_keymap->keyInAnyGroup(sym))
            return code;
    if (unsigned spare = m_keymap->spareFor(sym)) {
        if (m_keymap->boundJustNow(spare))
            QThread::msleep(X11Keymap::kFreshBindingMs);
        if (!m_unbind.isActive())
            m_unbind.start(X11Keymap::kRebindGuardMs);
        m_vBorrowed = virtualKey == vk::V;
        return spare;
    }
    return XKeysymToKeycode(m_display.get(), sym);
}

void X11Injector::sendPasteRetry()
{
    m_keymap->update();
    const unsigned control = m_keymap->keyForSym(XK_Control_L).code;
    const unsigned v = m_keymap->keyNamed("AB04");
    if (!control || !v)
        return;
    Display* d = m_display.get();
    fake(d, control, true);
    fake(d, v, true);
    fake(d, v, false);
    fake(d, control, false);
}

void X11Injector::press(int virtualKey)
{
    const unsigned code = keycodeFor(virtualKey);
    if (!code)
        return;
    m_pressed[virtualKey & 0xff] = code;
    fake(m_display.get(), code, true);
}

void X11Injector::release(int virtualKey)
{
    // The keycode it was pressed on, even if the map has changed since.
    unsigned code = m_pressed[virtualKey & 0xff];
    m_pressed[virtualKey & 0xff] = 0;
    if (!code)
        code = keycodeFor(virtualKey);
    if (code)
        fake(m_display.get(), code, false);
}

bool X11Injector::canType() const
{
    return true;
}

void X11Injector::tap(unsigned code, bool shift, bool again)
{
    Display* d = m_display.get();
    const unsigned shiftCode = shift ? m_keymap->keyForSym(XK_Shift_L).code : 0;
    if (shiftCode)
        fake(d, shiftCode, true, false);
    // A release and a press of the same key at one server time is how the server reports
    // auto-repeat, and applications (LibreOffice among them) then drop the press: the second
    // of two like keys waits a millisecond, so it has a time of its own.
    fake(d, code, true, false, again ? 1 : CurrentTime);
    fake(d, code, false, false);
    if (shiftCode)
        fake(d, shiftCode, false, false);
}

X11Keymap::Key X11Injector::layoutKey(const std::u32string& text, size_t i, bool shiftKey) const
{
    const char32_t c = text[i];
    const X11Keymap::Key key =
        c < 0x20 ? m_keymap->keyForSym(key_table::ofTyped(text, i)) : m_keymap->keyForCharacter(c);
    return key.shift && !shiftKey ? X11Keymap::Key{} : key;
}

std::u32string X11Injector::untypeable(const std::u32string& text) const
{
    if (!m_layoutOnly)
        return {}; // a spare is bound for what the layout lacks
    m_keymap->update();
    std::u32string missing;
    const bool shiftKey = m_keymap->keyForSym(XK_Shift_L).code != 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (key_table::ofTyped(text, i) != NoSymbol && !layoutKey(text, i, shiftKey).code &&
            missing.find(text[i]) == std::u32string::npos)
            missing += text[i];
    return missing;
}

std::vector<X11Keymap::Key> X11Injector::keysFor(const std::u32string& characters, bool* fresh, bool* dropped)
{
    std::vector<X11Keymap::Key> keys;
    const bool shiftKey = m_keymap->keyForSym(XK_Shift_L).code != 0;
    for (size_t i = 0; i < characters.size(); ++i) {
        const KeySym sym = key_table::ofTyped(characters, i);
        X11Keymap::Key key;
        if (sym != NoSymbol) {
            key = layoutKey(characters, i, shiftKey);
            if (!key.code && !m_layoutOnly) {
                key = {m_keymap->spareFor(sym), false};
                if (!key.code && m_keymap->hasSpares()) {
                    m_waitMs = m_keymap->msUntilSpare(); // every spare is still in use
                    break;
                }
                *fresh = *fresh || m_keymap->boundJustNow(key.code);
            }
        }
        *dropped = *dropped || (sym != NoSymbol && !key.code);
        keys.push_back(key); // code 0: nothing a key could give, passed over
    }
    return keys;
}

size_t X11Injector::typeText(const std::u32string& characters)
{
    m_keymap->update();
    m_waitMs = 0;
    // The keys, found or bound before the first is sent: a target reads a new binding before the
    // key that uses it only if it is given a moment for it.
    bool fresh = false;
    bool dropped = false; // a character no key and no spare can give
    const std::vector<X11Keymap::Key> keys = keysFor(characters, &fresh, &dropped);
    if (fresh) {
        // Typed once the window has read the new bindings: it answers a ping sent after them.
        if (m_keymap->freshWithoutPing())
            if (const quint32 ping = m_ping->send())
                m_keymap->awaitBinding(ping);
        m_waitMs = X11Keymap::kFreshBindingMs;
        scheduleUnbind();
        return 0;
    }
    const qint64 typing = m_keymap->now();
    bool onSpares = false;
    {
        PlainKeyboard plain(m_display.get());
        unsigned last = 0;
        for (const X11Keymap::Key& key : keys)
            if (key.code) {
                tap(key.code, key.shift, key.code == last);
                last = key.code;
                onSpares = onSpares || m_keymap->isSpare(key.code);
            }
    }
    // The spares keep their characters until the window has read these keys.
    if (onSpares)
        if (const quint32 ping = m_ping->send())
            m_keymap->awaitAnswer(ping, typing);
    scheduleUnbind();
    if (dropped)
        cannotType();
    return keys.size();
}

int X11Injector::typeableInMs() const
{
    return m_waitMs;
}
