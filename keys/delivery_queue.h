// Delivers codes one after another, in the order they arrived, each by the way chosen for the
// window that has the focus when its turn comes. A delivery starts only when the one before it
// is done. Codes wait while one of our own windows has the focus, so that a code never presses
// our buttons or edits our fields; the queue is bounded, and Close empties it.
#pragma once

#include "code_delivery.h"
#include "delivery_choice.h"

#include <QObject>
#include <deque>
#include <functional>
#include <memory>

class CodeClipboard;
class DeliveryBackend;
class FetchWatch;
class FocusProbe;
class KeyInjector;
class PasteBackend;
class QClipboard;
class TypeBackend;

class DeliveryQueue : public QObject
{
    Q_OBJECT
public:
    // Past these, new codes are dropped and the waiting ones kept.
    static constexpr int kMaxWaitingCodes = 256;
    static constexpr int kMaxWaitingBytes = 64 * 1024;

    DeliveryQueue(QClipboard* clipboard, std::function<DeliveryForm()> readForm, QObject* parent = nullptr);
    ~DeliveryQueue() override; // releases the blocks still waiting

    void setOptions(const DeliveryOptions& options);
    const DeliveryOptions& options() const { return m_options; }
    void setInjector(std::unique_ptr<KeyInjector> injector);
    // The port is open: a way in that needs the user's consent asks for it now, not at the first code.
    void prepareKeys();
    KeyInjector& injector() const { return *m_injector; }
    // Stand-ins for the platform's, for tests; the queue takes ownership.
    void setFetchWatch(FetchWatch* watch);
    void setFocusProbe(std::unique_ptr<FocusProbe> probe);
    // Whether one of our own windows has the focus; by default Qt's focus window.
    void setOwnFocus(std::function<bool()> ownFocus);
    PasteBackend& paste() const { return *m_paste; }

    // Takes ownership of a code block (array new).
    void enqueue(char* block);
    int waiting() const { return int(m_blocks.size()); }
    // Drops the codes still waiting and the delivery under way; returns how many were waiting.
    int dropWaiting();
    // The user knows already that keys cannot be sent here: keysUnavailable() does not come.
    void setToldNoKeys() { m_toldNoKeys = true; }

signals:
    // The first delivery found that keys cannot be sent here; the codes go to the clipboard only.
    void keysUnavailable();
    // The focused application did not fetch a paste in time; said once per run.
    void gaveUp();
    // Codes wait because one of our own windows has the focus; `count` of them now.
    void waitingForFocus(int count);
    // They no longer do.
    void focusWaitOver();
    // Codes past the bound were dropped; said once the flood is over.
    void overflowed(int dropped);

private:
    void deliverNext();
    void delivered(bool ok);
    void focusChanged();
    void buildBackends();
    void watchInjector();
    void tellNoKeysOnce();
    void releaseFront();

    std::unique_ptr<CodeClipboard> m_clipboard; // Qt's
    std::function<DeliveryForm()> m_readForm;
    std::function<bool()> m_ownFocus;
    DeliveryOptions m_options;
    std::unique_ptr<KeyInjector> m_injector;
    std::unique_ptr<FocusProbe> m_probe;
    FetchWatch* m_watch = nullptr;
    PasteBackend* m_paste = nullptr;
    TypeBackend* m_type = nullptr;
    DeliveryBackend* m_busy = nullptr;
    std::deque<char*> m_blocks;
    qint64 m_bytes = 0;
    int m_dropped = 0;
    bool m_holding = false;
    bool m_toldNoKeys = false;
    bool m_toldGaveUp = false;
};

// The platform's pieces, chosen in one place.
std::unique_ptr<KeyInjector> makePlatformInjector();
FetchWatch* makePlatformFetchWatch(QObject* parent);
std::unique_ptr<FocusProbe> makePlatformFocusProbe();
