// Delivers codes one after another, in the order they arrived. A delivery starts only when the
// target has fetched the previous paste, or after a bounded wait when no fetch comes: the
// clipboard is never replaced under a paste still in flight.
#pragma once

#include "code_delivery.h"

#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

class KeyInjector;
class PasteWatch;
class QClipboard;

class DeliveryQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPasteWaitMs = 300;

    DeliveryQueue(QClipboard* clipboard, std::function<DeliveryForm()> readForm, QObject* parent = nullptr);
    ~DeliveryQueue() override; // releases the blocks still waiting

    void setInjector(std::unique_ptr<KeyInjector> injector);
    KeyInjector& injector() const { return *m_injector; }

    // Takes ownership of a code block (array new).
    void enqueue(char* block);
    int waiting() const { return int(m_blocks.size()); }

signals:
    // The first delivery found that keys cannot be sent here; the codes go to the clipboard only.
    void keysUnavailable();

private:
    void deliverNext();
    void pasteDone();

    QClipboard* m_clipboard;
    std::function<DeliveryForm()> m_readForm;
    std::unique_ptr<KeyInjector> m_injector;
    PasteWatch* m_watch;
    QTimer m_pasteWait;
    std::deque<char*> m_blocks;
    bool m_pasting = false;
    bool m_toldNoKeys = false;
};

// The backend for the platform the program runs on.
std::unique_ptr<KeyInjector> makePlatformInjector();
