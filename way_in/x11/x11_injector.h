// Sends keys through the XTest extension of the X server, and types text: each character on the
// key the current layout has for it, or on a spare keycode bound to it for the while.
#pragma once

#include "keyboard_guard.h"
#include "way_in/key_injector.h"
#include "x11_display.h"
#include "x11_keymap.h"

#include <QTimer>
#include <memory>
#include <vector>

class X11Ping;

class X11Injector : public KeyInjector
{
public:
    // Null when the display has no XTest.
    static std::unique_ptr<X11Injector> create(X11Display display);
    ~X11Injector() override;

    // Ends every press the server's XTest device still holds (a Fyro killed in the middle of a
    // code leaves them); keys the user holds are not touched.
    static void releaseHeldKeys(_XDisplay* display);

    bool canSendKeys() const override { return true; }
    void press(int virtualKey) override;
    void release(int virtualKey) override;

    bool canType() const override;
    size_t typeText(const std::u32string& text) override;
    int typeableInMs() const override;
    void setLayoutOnly(bool on) override { m_layoutOnly = on; }
    std::u32string untypeable(const std::u32string& text) const override;
    bool canRetryPaste() const override { return m_vBorrowed; }
    void sendPasteRetry() override;

private:
    explicit X11Injector(X11Display display);
    unsigned keycodeFor(int virtualKey);
    // The layout's own key for text[i] in the group in force; code 0 when it has none, or one
    // that needs a Shift the keyboard lacks.
    X11Keymap::Key layoutKey(const std::u32string& text, size_t i, bool shiftKey) const;
    // The key of each character, as far as one can be given now (see typeText); binds spares.
    std::vector<X11Keymap::Key> keysFor(const std::u32string& characters, bool* fresh, bool* dropped);
    // `again`: the same key as the one tapped just before.
    void tap(unsigned code, bool shift, bool again);

    void scheduleUnbind();

    X11Display m_display;
    // Gives the keys and spares back should Fyro end without doing it; told last that it did.
    std::unique_ptr<keyboard_guard::Guard> m_guard;
    std::unique_ptr<X11Keymap> m_keymap;
    std::unique_ptr<X11Ping> m_ping; // tells when a window has read the keys typed on spares
    QTimer m_unbind;                 // gives idle spares back
    unsigned m_pressed[0x100] = {};  // keycode sent for each virtual key still down
    bool m_vBorrowed = false;        // the last V was sent on a spare keycode
    int m_waitMs = 0;                // what typeText last asked to wait
    bool m_layoutOnly = false;       // no spares: see setLayoutOnly
};
