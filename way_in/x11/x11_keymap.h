// The keyboard as the X server has it now: which key, with or without Shift, gives a character
// in the current group; and spare keycodes, with no symbols of their own, that we bind for a
// while to characters the layout lacks. Every spare a Fyro binds is claimed in a property of the
// root window (host, process, keycode), under a grab of the server, so two Fyros never bind the
// same one, and one whose Fyro was killed is found and given back by the next.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <vector>

struct _XDisplay;
struct _XkbDesc;

class X11Keymap
{
public:
    // A binding is not changed again until this long after its last key event, so a target that
    // has not yet read that event never reads it under another character.
    static constexpr int kRebindGuardMs = 1000;
    // Nor before the window it was typed into has answered a ping sent after that event (some,
    // Calc among them, read keys seconds after they were sent, and look the keycode up in the
    // map they find then), up to this long.
    static constexpr int kAnswerWaitMs = 30000;
    static constexpr int kFreshAnswerWaitMs = 1000;

    struct Key {
        unsigned code = 0;
        bool shift = false;
    };

    // Unbinds the spares process `pid` of this machine claimed, and drops its claims: for the
    // keyboard guard, once that Fyro is gone (it may not be reaped yet).
    static void giveBackSparesOf(_XDisplay* display, long pid);

    // Gives back, first, the spares that a Fyro no longer running left bound.
    explicit X11Keymap(_XDisplay* display);
    // Gives the spare keycodes back their empty state; call once no event that uses them can be
    // read any more.
    ~X11Keymap();

    // Unbinds the spares whose guard time has passed, so the characters of the last codes are not
    // left on the keyboard map for anyone to read; returns the ms until the next one may be, or
    // -1 when none is bound.
    int unbindIdle();

    // Reads the map again if the server said it changed, and the current group. A round trip.
    void update();

    // The key for a character or a keysym in the current group; code 0 when the layout has none.
    Key keyForCharacter(char32_t ucs) const;
    Key keyForSym(unsigned long keysym) const;
    // A key that gives `keysym` unshifted in any group; 0 when none does.
    unsigned keyInAnyGroup(unsigned long keysym) const;
    // The key at a position of the standard keyboard, by its XKB name ("AB04" is V on QWERTY).
    unsigned keyNamed(const char* name) const;
    // A spare keycode that gives `keysym` whatever the modifiers; 0 when every spare was used too
    // recently to be bound again. Marks it used.
    unsigned spareFor(unsigned long keysym);
    // Whether `code` was bound just now, so targets have not yet read the new map.
    bool boundJustNow(unsigned code) const;
    // How long a target is given to read a new binding before a key uses it.
    static constexpr int kFreshBindingMs = 50;
    // How long until a bound spare can be bound again.
    int msUntilSpare() const;
    bool hasSpares() const { return !m_spares.empty(); }
    bool isSpare(unsigned code) const;
    // Whether a spare was bound just now and no ping asks yet whether the window has read it.
    bool freshWithoutPing() const;
    // The spares bound just now are fresh until the window has answered `ping` (it has read
    // their bindings then), up to kFreshAnswerWaitMs: the keys wait that long at most.
    void awaitBinding(quint32 ping);
    // The spares used since `sinceMs` (on now()) wait for the answer to `ping`.
    void awaitAnswer(quint32 ping, qint64 sinceMs);
    // The window answered `ping`: it has read every key sent before it.
    void answered(quint32 ping);
    qint64 now() const { return m_clock.elapsed(); }
    // How long until no spare has been used within the guard, answers aside: what is waited
    // for at the end.
    int msUntilGuardOver() const;

private:
    struct Spare {
        unsigned code;
        unsigned long keysym; // 0 while unbound
        qint64 lastUse;       // ms on m_clock
        qint64 boundAt;
        quint32 awaited = 0;  // the ping whose answer says its last key was read; 0: none
        quint32 bindPing = 0; // the ping whose answer says its binding was read; 0: none
    };

    // When a bound spare may be bound again or given back.
    qint64 freeAt(const Spare& spare, qint64 now) const;

    void read();
    void watchForChanges();
    // Binds or unbinds `code` and records the claim; under a grab of the server already.
    void setSpare(Spare& spare, unsigned long keysym);

    _XDisplay* m_display;
    _XkbDesc* m_xkb = nullptr;
    int m_group = -1;
    QHash<char32_t, Key> m_byCharacter;
    QHash<unsigned long, Key> m_bySym;
    std::vector<Spare> m_spares;
    QSet<quint32> m_answers; // pings answered that a spare still waits for
    QElapsedTimer m_clock;
    unsigned long m_claimsAtom = 0;
    long m_host = 0; // this machine, as the claims name it
};
