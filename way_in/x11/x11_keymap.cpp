#include "x11_keymap.h"

#include <QCryptographicHash>
#include <QSysInfo>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cerrno>
#include <signal.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

namespace
{
// The claims: triples of host, process and keycode, 32 bits each.
constexpr int kClaimSize = 3;

// Holds the server for the while: what is read of the map and the claims stays true until the
// binding that follows is made.
class ServerGrab
{
public:
    explicit ServerGrab(Display* d) : m_d(d) { XGrabServer(d); }
    ~ServerGrab()
    {
        XUngrabServer(m_d);
        XFlush(m_d);
    }

private:
    Display* m_d;
};

bool unboundNow(Display* d, unsigned code)
{
    int perCode = 0;
    KeySym* syms = XGetKeyboardMapping(d, KeyCode(code), 1, &perCode);
    bool none = true;
    for (int i = 0; syms && i < perCode; ++i)
        none = none && syms[i] == NoSymbol;
    if (syms)
        XFree(syms);
    return none;
}

bool alive(long pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// This machine, as the claims name it: two machines may share one X server.
long thisHost()
{
    const QByteArray host = QCryptographicHash::hash(
        QSysInfo::machineUniqueId() + QSysInfo::machineHostName().toUtf8(), QCryptographicHash::Sha1);
    return long(uint32_t(uchar(host[0]) << 24 | uchar(host[1]) << 16 | uchar(host[2]) << 8 | uchar(host[3])) &
                0x7fffffff);
}

Atom claimsAtom(Display* d)
{
    return XInternAtom(d, "_FYRO_SPARE_KEYCODES", False);
}

std::vector<long> readClaims(Display* d, Atom atom)
{
    std::vector<long> out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), atom, 0, 4096, False, XA_INTEGER, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_INTEGER && format == 32 && data) {
        const long* values = reinterpret_cast<const long*>(data); // format 32 comes as longs
        out.assign(values, values + (count / kClaimSize) * kClaimSize);
    }
    if (data)
        XFree(data);
    return out;
}

void writeClaims(Display* d, Atom atom, const std::vector<long>& claims)
{
    if (claims.empty())
        XDeleteProperty(d, DefaultRootWindow(d), atom);
    else
        XChangeProperty(d, DefaultRootWindow(d), atom, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(claims.data()), int(claims.size()));
}

// Unbinds the spares claimed on this machine by a process `gone` says is no more, and drops
// their claims.
template <typename Gone> void giveBack(Display* d, Atom atom, long thisHost, Gone gone)
{
    const ServerGrab grab(d);
    std::vector<long> kept;
    const std::vector<long> all = readClaims(d, atom);
    for (size_t i = 0; i + kClaimSize <= all.size(); i += kClaimSize) {
        const long host = all[i], pid = all[i + 1], code = all[i + 2];
        if (host == thisHost && gone(pid)) {
            // The key still types its last character, and no one would take it for a spare again.
            KeySym none = NoSymbol;
            XChangeKeyboardMapping(d, int(code), 1, &none, 1);
            continue;
        }
        kept.insert(kept.end(), {host, pid, code});
    }
    if (kept.size() != all.size())
        writeClaims(d, atom, kept);
}
} // namespace

void X11Keymap::giveBackSparesOf(_XDisplay* display, long pid)
{
    giveBack(display, claimsAtom(display), thisHost(), [pid](long claimant) { return claimant == pid; });
}

X11Keymap::X11Keymap(_XDisplay* display) : m_display(display)
{
    m_clock.start();
    m_claimsAtom = claimsAtom(display);
    m_host = thisHost();
    watchForChanges();
    // Spares a Fyro killed before it could give them back left bound.
    giveBack(display, m_claimsAtom, m_host, [](long pid) { return !alive(pid); });
    read();
    // Keycode 8 is left alone: some toolkits take it for no key at all.
    for (int code = m_xkb->min_key_code + 1; code <= m_xkb->max_key_code; ++code)
        if (XkbKeyNumGroups(m_xkb, code) == 0)
            m_spares.push_back({unsigned(code), 0, 0, -kFreshBindingMs});
}

X11Keymap::~X11Keymap()
{
    {
        const ServerGrab grab(m_display);
        for (Spare& s : m_spares)
            if (s.keysym)
                setSpare(s, NoSymbol);
    }
    if (m_xkb)
        XkbFreeKeyboard(m_xkb, 0, True);
}

void X11Keymap::setSpare(Spare& spare, unsigned long keysym)
{
    const std::vector<long> all = readClaims(m_display, m_claimsAtom);
    const long pid = long(::getpid());
    std::vector<long> kept;
    for (size_t i = 0; i + kClaimSize <= all.size(); i += kClaimSize)
        if (!(all[i] == m_host && all[i + 1] == pid && all[i + 2] == long(spare.code)))
            kept.insert(kept.end(), {all[i], all[i + 1], all[i + 2]});
    if (keysym)
        kept.insert(kept.end(), {m_host, pid, long(spare.code)});
    // The claim goes out before the binding and after the unbinding, in one write with it: a
    // Fyro killed in between leaves a claim without a binding, never a binding without a claim.
    KeySym syms[2] = {keysym, keysym}; // a lone letter: lower case without Shift, upper with
    if (keysym)
        writeClaims(m_display, m_claimsAtom, kept);
    XChangeKeyboardMapping(m_display, int(spare.code), keysym ? 2 : 1, syms, 1);
    if (!keysym)
        writeClaims(m_display, m_claimsAtom, kept);
    spare.keysym = keysym;
    spare.awaited = 0;
    spare.bindPing = 0;
}

int X11Keymap::unbindIdle()
{
    const qint64 now = m_clock.elapsed();
    qint64 next = -1;
    bool any = false;
    for (const Spare& s : m_spares)
        any = any || (s.keysym && freeAt(s, now) <= now);
    if (any) {
        const ServerGrab grab(m_display);
        for (Spare& s : m_spares)
            if (s.keysym && freeAt(s, now) <= now)
                setSpare(s, NoSymbol);
    }
    for (const Spare& s : m_spares)
        if (s.keysym)
            next = next < 0 ? freeAt(s, now) - now : qMin(next, freeAt(s, now) - now);
    return int(next < 0 ? -1 : qMax<qint64>(1, next));
}

void X11Keymap::watchForChanges()
{
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(m_display, &opcode, &event, &error, &major, &minor))
        return;
    XkbSelectEvents(m_display, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                    XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
}

void X11Keymap::update()
{
    // The state's reply comes after every event the server sent before it, so a change of the
    // map made before now is seen here.
    XkbStateRec state{};
    XkbGetState(m_display, XkbUseCoreKbd, &state);
    bool changed = state.group != m_group;
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        changed = true; // map notifications are all we asked for, besides the core MappingNotify
    }
    if (changed) {
        m_group = state.group;
        read();
    }
}

void X11Keymap::read()
{
    if (m_xkb)
        XkbFreeKeyboard(m_xkb, 0, True);
    m_xkb = XkbGetMap(m_display, XkbAllClientInfoMask, XkbUseCoreKbd);
    if (m_xkb)
        XkbGetNames(m_display, XkbKeyNamesMask, m_xkb);
    if (m_group < 0) {
        XkbStateRec state{};
        XkbGetState(m_display, XkbUseCoreKbd, &state);
        m_group = state.group;
    }
    m_byCharacter.clear();
    m_bySym.clear();
    if (!m_xkb)
        return;
    // Plain keys first, so a character that needs no Shift is typed without it.
    for (unsigned mods : {0u, unsigned(ShiftMask)}) {
        for (int code = m_xkb->min_key_code; code <= m_xkb->max_key_code; ++code) {
            if (isSpare(unsigned(code)))
                continue; // bound by us for a while; looked up through spareFor
            unsigned consumed = 0;
            KeySym sym = NoSymbol;
            if (!XkbTranslateKeyCode(m_xkb, KeyCode(code), mods | unsigned(m_group << 13), &consumed, &sym) ||
                sym == NoSymbol)
                continue;
            const Key key{unsigned(code), mods != 0};
            if (!m_bySym.contains(sym))
                m_bySym.insert(sym, key);
            // Keypad keys send other things in some modes (a terminal's application keypad).
            if (sym >= XK_KP_Space && sym <= XK_KP_9)
                continue;
            const char32_t ucs = xkb_keysym_to_utf32(xkb_keysym_t(sym));
            if (ucs && !m_byCharacter.contains(ucs))
                m_byCharacter.insert(ucs, key);
        }
    }
}

bool X11Keymap::isSpare(unsigned code) const
{
    for (const Spare& s : m_spares)
        if (s.code == code)
            return true;
    return false;
}

X11Keymap::Key X11Keymap::keyForCharacter(char32_t ucs) const
{
    return m_byCharacter.value(ucs);
}

X11Keymap::Key X11Keymap::keyForSym(unsigned long keysym) const
{
    return m_bySym.value(keysym);
}

unsigned X11Keymap::spareFor(unsigned long keysym)
{
    const qint64 now = m_clock.elapsed();
    for (;;) {
        Spare* pick = nullptr;
        for (Spare& s : m_spares) {
            if (s.keysym == keysym) {
                s.lastUse = now;
                return s.code;
            }
            if (s.keysym && freeAt(s, now) > now)
                continue;
            // Taken meanwhile by another program (a second Fyro, a tool like ours): not ours to bind.
            if (!s.keysym && m_xkb && XkbKeyNumGroups(m_xkb, int(s.code)) != 0)
                continue;
            if (!pick || (pick->keysym && (!s.keysym || s.lastUse < pick->lastUse)))
                pick = &s;
        }
        if (!pick)
            return 0;
        // Our copy of the map may be old: under the grab, a spare that another program (a second
        // Fyro) has bound since is found and left to it, and no one can bind ours in between.
        const ServerGrab grab(m_display);
        if (!pick->keysym && !unboundNow(m_display, pick->code)) {
            m_spares.erase(m_spares.begin() + (pick - m_spares.data()));
            continue;
        }
        setSpare(*pick, keysym);
        pick->lastUse = now;
        pick->boundAt = now;
        return pick->code;
    }
}

bool X11Keymap::boundJustNow(unsigned code) const
{
    const qint64 now = m_clock.elapsed();
    for (const Spare& s : m_spares)
        if (s.code == code)
            return now - s.boundAt < kFreshBindingMs ||
                   (s.bindPing && !m_answers.contains(s.bindPing) && now - s.boundAt < kFreshAnswerWaitMs);
    return false;
}

bool X11Keymap::freshWithoutPing() const
{
    const qint64 now = m_clock.elapsed();
    return std::any_of(m_spares.begin(), m_spares.end(), [now](const Spare& s) {
        return s.keysym && !s.bindPing && now - s.boundAt < kFreshBindingMs;
    });
}

void X11Keymap::awaitBinding(quint32 ping)
{
    const qint64 now = m_clock.elapsed();
    for (Spare& s : m_spares)
        if (s.keysym && !s.bindPing && now - s.boundAt < kFreshBindingMs)
            s.bindPing = ping;
}

unsigned X11Keymap::keyInAnyGroup(unsigned long keysym) const
{
    if (!m_xkb)
        return 0;
    for (int code = m_xkb->min_key_code; code <= m_xkb->max_key_code; ++code) {
        if (isSpare(unsigned(code)))
            continue;
        for (int group = 0; group < XkbKeyNumGroups(m_xkb, code); ++group)
            if (XkbKeySymEntry(m_xkb, code, 0, group) == keysym)
                return unsigned(code);
    }
    return 0;
}

unsigned X11Keymap::keyNamed(const char* name) const
{
    if (!m_xkb || !m_xkb->names || !m_xkb->names->keys)
        return 0;
    for (int code = m_xkb->min_key_code; code <= m_xkb->max_key_code; ++code)
        if (qstrncmp(m_xkb->names->keys[code].name, name, XkbKeyNameLength) == 0)
            return unsigned(code);
    return 0;
}

int X11Keymap::msUntilSpare() const
{
    // Only a bound spare can come free: an unbound one that is not picked is another program's.
    const qint64 now = m_clock.elapsed();
    qint64 soonest = kRebindGuardMs;
    for (const Spare& s : m_spares)
        if (s.keysym)
            soonest = qMin(soonest, qMax<qint64>(0, freeAt(s, now) - now));
    return int(soonest);
}

int X11Keymap::msUntilGuardOver() const
{
    const qint64 now = m_clock.elapsed();
    qint64 latest = 0;
    for (const Spare& s : m_spares)
        if (s.keysym)
            latest = qMax(latest, s.lastUse + kRebindGuardMs - now);
    return int(latest);
}

qint64 X11Keymap::freeAt(const Spare& s, qint64 now) const
{
    // How soon an answer comes is not known; meanwhile the spare is looked at again this often.
    constexpr qint64 kAnswerPollMs = 100;
    const qint64 guard = s.lastUse + kRebindGuardMs;
    if (!s.awaited || m_answers.contains(s.awaited) || now >= s.lastUse + kAnswerWaitMs)
        return guard;
    return qMax(guard, qMin(now + kAnswerPollMs, s.lastUse + kAnswerWaitMs));
}

void X11Keymap::awaitAnswer(quint32 ping, qint64 sinceMs)
{
    for (Spare& s : m_spares)
        if (s.keysym && s.lastUse >= sinceMs)
            s.awaited = ping;
}

void X11Keymap::answered(quint32 ping)
{
    const auto waitsFor = [this](quint32 answer) {
        return std::any_of(m_spares.begin(), m_spares.end(), [answer](const Spare& s) {
            return s.keysym && (s.awaited == answer || s.bindPing == answer);
        });
    };
    if (waitsFor(ping))
        m_answers.insert(ping);
    // What no spare waits for any more is forgotten.
    for (auto it = m_answers.begin(); it != m_answers.end();)
        it = waitsFor(*it) ? std::next(it) : m_answers.erase(it);
}
