// The one thing code delivery needs of the platform: press and release a key, by its
// virtual-key number, into the input stream of whatever window has the keyboard focus; and,
// where the backend can, type text as key events.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace vk
{
// Virtual-key numbers of the keys that delivery sends.
constexpr int Control = 0x11;
constexpr int V = 0x56;
constexpr int Enter = 0x0D;
constexpr int Tab = 0x09;
constexpr int Up = 0x26;
constexpr int Down = 0x28;
constexpr int Left = 0x25;
constexpr int Right = 0x27;
} // namespace vk

class KeyInjector
{
public:
    virtual ~KeyInjector() = default;
    // False where keys cannot reach other applications; codes then go to the clipboard only.
    virtual bool canSendKeys() const = 0;
    virtual void press(int virtualKey) = 0;
    virtual void release(int virtualKey) = 0;

    // Called when the port is opened: a backend that needs the user's consent asks for it then.
    virtual void prepare() {}

    // Whether typeText works here.
    virtual bool canType() const { return false; }
    // Types the start of `text` and returns how many of its characters were typed. Less than all
    // means the rest must wait typeableInMs() before it can be typed without risk of a wrong
    // character. Characters that cannot be typed at all are passed over, counted as typed, and
    // told through cannotType().
    virtual size_t typeText(const std::u32string& text)
    {
        (void)text;
        return 0;
    }
    virtual int typeableInMs() const { return 0; }
    // The characters of `text` (each once) that this way cannot type at all, where it would
    // drop them without a word: such a code is not typed, not even in part.
    virtual std::u32string untypeable(const std::u32string& text) const
    {
        (void)text;
        return {};
    }

    // Whether the last untypeable() knew which of the desktop's layouts is in use. Where it did
    // not, it named what is not on the same key in every one of them.
    virtual bool layoutInUseKnown() const { return true; }

    // Types on the layout's own keys only, from now on: no spare keycodes bound for what it
    // lacks (a viewer of another session reads keycodes with a keymap of its own). `untypeable`
    // then names what the layout has no key for.
    virtual void setLayoutOnly(bool on) { (void)on; }

    // Where the last paste chord could not use the layout's own V key, a second chord that some
    // applications take instead (Chromium reads shortcuts by key position).
    virtual bool canRetryPaste() const { return false; }
    virtual void sendPasteRetry() {}

    // Whether keys taken by press, release or typeText are still on their way to the desktop: a
    // way that hands them on one at a time, and loses those left when its service goes away.
    virtual bool keysUnderWay() const { return false; }

    // Told when keys stop working while the program runs: the user refused consent, or the
    // service that sent them went away.
    void setLostHandler(std::function<void()> handler) { m_lost = std::move(handler); }
    // Told when no keys are under way any more: all reached the desktop, or (false) the service
    // that took them went away and the rest were lost.
    void setKeysOutHandler(std::function<void(bool reached)> handler) { m_out = std::move(handler); }
    // Told when keys work again after they stopped: the service came back.
    void setBackHandler(std::function<void()> handler) { m_back = std::move(handler); }
    // Told when typeText passed over a character that no key here can give.
    void setCannotTypeHandler(std::function<void()> handler) { m_cannotType = std::move(handler); }

protected:
    void keysLost()
    {
        if (m_lost)
            m_lost();
    }
    void keysBack()
    {
        if (m_back)
            m_back();
    }
    void cannotType()
    {
        if (m_cannotType)
            m_cannotType();
    }
    void keysOut(bool reached)
    {
        if (m_out)
            m_out(reached);
    }

private:
    std::function<void()> m_lost;
    std::function<void()> m_back;
    std::function<void()> m_cannotType;
    std::function<void(bool)> m_out;
};
