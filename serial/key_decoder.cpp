/*
 * Turns one key event at a time into UTF-8 text, with an XKB state that follows the modifiers from
 * event to event. Events must come in the order they happened, presses and releases alike, since
 * each one changes how the next is read. Digits typed on the keypad under left Alt bypass the
 * layout and gather until Alt is released, when altCode() makes one character of them. After a gap
 * in the events, lost() starts again from a fresh state on the same keymap.
 */
#include "serial/key_decoder.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

namespace
{
// Evdev key codes are XKB's less 8.
constexpr int kXkbOffset = 8;

// Gives -1 for a key that is no keypad digit. It goes by key code, so Num Lock does not matter to
// an Alt sequence.
int keypadDigit(int code)
{
    switch (code) {
    case KEY_KP0:
        return 0;
    case KEY_KP1:
        return 1;
    case KEY_KP2:
        return 2;
    case KEY_KP3:
        return 3;
    case KEY_KP4:
        return 4;
    case KEY_KP5:
        return 5;
    case KEY_KP6:
        return 6;
    case KEY_KP7:
        return 7;
    case KEY_KP8:
        return 8;
    case KEY_KP9:
        return 9;
    default:
        return -1;
    }
}

// Code page 437 above ASCII, as the DOS Alt codes (no leading zero) give it.
const char16_t kCp437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
// Windows-1252 from 0x80 to 0x9F, as the Windows Alt codes (a leading zero) give it; the rest is Latin-1.
const char16_t kCp1252[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                              0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
} // namespace

// A failure at any step leaves m_state null, which ok() reports and key() checks first.
KeyDecoder::KeyDecoder(const QString& layout, const QString& variant)
{
    m_context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!m_context)
        return;
    // These arrays must outlive the keymap call: names only points into them.
    const QByteArray l = layout.toUtf8(), v = variant.toUtf8();
    const xkb_rule_names names{"evdev", "pc105", l.constData(), v.isEmpty() ? nullptr : v.constData(),
                               nullptr};
    m_keymap = xkb_keymap_new_from_names(m_context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (m_keymap)
        m_state = xkb_state_new(m_keymap);
}

KeyDecoder::~KeyDecoder()
{
    xkb_state_unref(m_state);
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_context);
}

void KeyDecoder::lost()
{
    // A fresh state also clears Shift or Caps Lock, whose release or second press may have been
    // among the lost events.
    if (m_keymap) {
        xkb_state_unref(m_state);
        m_state = xkb_state_new(m_keymap);
    }
    m_altDown = false;
    m_altDigits.clear();
}

QByteArray KeyDecoder::altCode()
{
    // Emptied before the checks, so a refused number leaves no digits for the next sequence.
    const QString digits = std::exchange(m_altDigits, QString());
    bool ok = false;
    const int n = digits.toInt(&ok);
    if (!ok || n <= 0 || n > 255)
        return {};
    char16_t c = char16_t(n);
    // 0233 stays 233, U+00E9; 130 without the zero takes kCp437[2], also U+00E9; 0128 takes
    // kCp1252[0], U+20AC. Below 128 the leading zero makes no difference.
    if (n >= 128)
        c = digits.startsWith(QLatin1Char('0')) ? (n < 160 ? kCp1252[n - 128] : char16_t(n))
                                                : kCp437[n - 128];
    return QString(QChar(c)).toUtf8();
}

QByteArray KeyDecoder::key(int code, int value)
{
    if (!m_state || value == 2)
        return {};
    const xkb_keycode_t keycode = xkb_keycode_t(code + kXkbOffset);
    const bool alt = code == KEY_LEFTALT; // AltGr (right Alt) is a level, not an Alt code
    QByteArray out;
    if (value == 1 && m_altDown && keypadDigit(code) >= 0) {
        m_altDigits += QString::number(keypadDigit(code));
    } else if (value == 1 && !alt) {
        if (code == KEY_ENTER || code == KEY_KPENTER) {
            out = "\r";
        } else {
            char text[64] = {};
            const int n = xkb_state_key_get_utf8(m_state, keycode, text, sizeof text);
            // A length of 64 or more means the text was cut short, so it is dropped whole.
            if (n > 0 && n < int(sizeof text))
                out = QByteArray(text, n);
        }
    }
    // Updated only after the text is read, so a key is decoded with the modifiers held before it.
    // Gathered digits and releases pass here too, keeping the state in step.
    xkb_state_update_key(m_state, keycode, value ? XKB_KEY_DOWN : XKB_KEY_UP);
    if (alt) {
        m_altDown = value != 0;
        if (!m_altDown && !m_altDigits.isEmpty())
            out = altCode();
    }
    return out;
}
