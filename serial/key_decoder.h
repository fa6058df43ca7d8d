// The text a keyboard-mode scanner types, read from its own key events by its own layout rather
// than the desktop's: on a French or German desktop, or with Caps Lock on there, the digits and
// letters are the ones the scanner meant. Shift, Caps Lock and AltGr as the scanner presses
// them; Alt with keypad digits as scanners send characters in their "international" mode
// (Alt+0233 in the Windows code page, Alt+130 in the DOS one); Enter as CR, Tab as a tab.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

class KeyDecoder
{
public:
    // `layout` and `variant` as XKB names them ("us", "de", "fr", "ru"; "" for none).
    explicit KeyDecoder(const QString& layout = QStringLiteral("us"), const QString& variant = QString());
    ~KeyDecoder();
    KeyDecoder(const KeyDecoder&) = delete;
    KeyDecoder& operator=(const KeyDecoder&) = delete;

    // Whether the layout could be made; where not, nothing is decoded.
    bool ok() const { return m_state != nullptr; }
    // One key event (a Linux key code; 0 released, 1 pressed, 2 repeated): the text it gives,
    // UTF-8. A repeat gives nothing: a scanner does not hold a key, and a repeat the kernel made
    // of a stalled press is not in the code.
    QByteArray key(int code, int value);
    // Events were lost (SYN_DROPPED): every key is taken as released, and what an Alt sequence
    // had gathered is dropped.
    void lost();

private:
    QByteArray altCode();

    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
    bool m_altDown = false;
    QString m_altDigits; // keypad digits typed with Alt held
};
