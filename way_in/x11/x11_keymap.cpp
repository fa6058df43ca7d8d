#include "x11_keymap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

X11Keymap::X11Keymap(_XDisplay* display) : m_display(display)
{
    m_clock.start();
    watchForChanges();
    read();
    // Keycode 8 is left alone: some toolkits take it for no key at all.
    for (int code = m_xkb->min_key_code + 1; code <= m_xkb->max_key_code; ++code)
        if (XkbKeyNumGroups(m_xkb, code) == 0)
            m_spares.push_back({unsigned(code), 0, 0, -kFreshBindingMs});
}

X11Keymap::~X11Keymap()
{
    for (const Spare& s : m_spares)
        if (s.keysym) {
            KeySym none = NoSymbol;
            XChangeKeyboardMapping(m_display, int(s.code), 1, &none, 1);
        }
    XFlush(m_display);
    if (m_xkb)
        XkbFreeKeyboard(m_xkb, 0, True);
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
    Spare* pick = nullptr;
    for (Spare& s : m_spares) {
        if (s.keysym == keysym) {
            s.lastUse = now;
            return s.code;
        }
        if (now - s.lastUse < kRebindGuardMs && s.keysym)
            continue;
        // Taken meanwhile by another program (a second Fyro, a tool like ours): not ours to bind.
        if (!s.keysym && m_xkb && XkbKeyNumGroups(m_xkb, int(s.code)) != 0)
            continue;
        if (!pick || (pick->keysym && (!s.keysym || s.lastUse < pick->lastUse)))
            pick = &s;
    }
    if (!pick)
        return 0;
    // Twice: a lone letter would be read as its lower case without Shift and its upper case with.
    KeySym syms[2] = {keysym, keysym};
    XChangeKeyboardMapping(m_display, int(pick->code), 2, syms, 1);
    pick->keysym = keysym;
    pick->lastUse = now;
    pick->boundAt = now;
    return pick->code;
}

bool X11Keymap::boundJustNow(unsigned code) const
{
    const qint64 now = m_clock.elapsed();
    for (const Spare& s : m_spares)
        if (s.code == code)
            return now - s.boundAt < kFreshBindingMs;
    return false;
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
            soonest = qMin(soonest, qMax<qint64>(0, s.lastUse + kRebindGuardMs - now));
    return int(soonest);
}

int X11Keymap::msUntilUnused() const
{
    const qint64 now = m_clock.elapsed();
    qint64 latest = 0;
    for (const Spare& s : m_spares)
        if (s.keysym)
            latest = qMax(latest, s.lastUse + kRebindGuardMs - now);
    return int(latest);
}
