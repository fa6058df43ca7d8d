// Delivers codes one after another, in the order they arrived, each by the way chosen for the
// window that has the focus when its turn comes. A delivery starts only when the one before it
// is done. Codes wait while one of our own windows has the focus, so that a code never presses
// our buttons or edits our fields; the queue is bounded, and Close empties it.
#pragma once

#include "delivery/code_plan.h"
#include "delivery/desktop_entries.h"
#include "delivery/scan.h"
#include "way_in/delivery_kit.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <deque>
#include <functional>
#include <memory>

class DeliveryWay;
class PasteDelivery;
class TypeDelivery;

// Where codes come from: the dialog's port (source 0) and the readers beyond it.
struct CodeSource {
    QString port;                                           // for the record
    QString frame;                                          // what ends a code there, for the record
    FormOverrides overrides;                                // the reader's own values in place of the form's
    std::optional<code_format::Kind> format = std::nullopt; // the reader's format=
    bool symbologyFirst = false; // the reader puts each code's identifier before it (HID POS)
    std::optional<Destination> destination = std::nullopt; // the reader's deliver=
};

class DeliveryQueue : public QObject
{
    Q_OBJECT
public:
    // Past these, new codes are dropped and the waiting ones kept. A bound of memory, not of
    // codes: a reader uploading the thousands of codes it stored goes in whole. Each code counts
    // with what keeping it costs beside its bytes.
    static constexpr int kMaxWaitingCodes = 1 << 20;
    static constexpr qint64 kMaxWaitingBytes = 16 << 20;
    static constexpr int kCodeCost = 64;
    // Other bounds, for a test of what happens at them.
    void setBounds(int codes, qint64 bytes)
    {
        m_maxCodes = codes;
        m_maxBytes = bytes;
    }

    // A kit with every piece set (way_in::completed fills in the missing ones).
    DeliveryQueue(DeliveryKit kit, std::function<DeliveryForm()> readForm, QObject* parent = nullptr);
    ~DeliveryQueue() override; // releases the blocks still waiting

    void setOptions(const DeliveryOptions& options);
    // The user's rules and profiles.
    void setRules(const code_rules::RuleSet& rules);
    void setProfiles(const QList<Profile>& profiles) { m_profiles = profiles; }
    // What each source is; without it every code is the dialog's port's, of no name.
    void setSources(std::function<CodeSource(int source)> sources) { m_sources = std::move(sources); }
    // What `code` would become now with `form` and these settings, for no window in particular
    // and as if keys could go out: what `fyro --try` says of it.
    // The windows open now, by class or application id, as the way in knows them.
    QStringList openWindows() const;
    CodePlan planFor(const QString& code, const DeliveryForm& form) const
    {
        return planCode(code, {form, m_options, {}, &m_profiles, &m_rules, true, true, true, false});
    }
    // The port is open: a way in that needs the user's consent asks for it now, not at the first code.
    void prepareKeys();

    // Takes ownership of a code block (array new) of `len` bytes, from reader `source` (0 for
    // the dialog's own port).
    void enqueue(char* block, int len, int source = 0);
    int waiting() const { return int(m_blocks.size()) + (m_faulted ? 1 : 0); }
    // While held, codes wait (within the bound; Close drops them) and none is delivered; the
    // one under way is finished. Released, they go on in order.
    void setHeld(bool held);
    bool held() const { return m_heldByUser; }
    // Drops the codes still waiting and the delivery under way; returns how many were waiting.
    int dropWaiting();

signals:
    // The record of a code that is done with, whatever became of it.
    void finished(const Scan& scan);
    // Keys cannot be sent here: codes go to the clipboard only. Comes with every code that
    // finds it so, and when the way in is lost.
    void keysUnavailable();
    // Keys work again after they were lost (the desktop's portal came back).
    void keysBack();
    // A code with a fault is held (invalid=hold), and the queue with it, as the Hold switch holds
    // it: releasing the hold delivers it as read, Close drops it.
    void heldForFault(const Scan& scan);
    // The queue set or cleared the hold itself (for a code's fault, and at Close after it).
    void heldChanged(bool held);
    // Codes wait because one of our own windows has the focus; `count` of them now.
    void waitingForFocus(int count);
    // They no longer do.
    void focusWaitOver();
    // Codes past the bound were dropped; said once the flood is over.
    void overflowed(int dropped);

private:
    struct Block {
        char* bytes;
        int len;
        qint64 arrivedMs;
        QDateTime arrived;
        int source;
    };

    void deliverNext();
    // Whether the front code must wait for the focus to leave our own window.
    bool holdForOwnFocus();
    // The front block as a record, decoded, and released from the queue.
    Scan takeFront(DeliveryForm* form);
    Scan recordOf(const Block& block, DeliveryForm* form = nullptr) const;
    // Plans the code and starts its delivery; false when it was finished without one (left out,
    // nothing left of it, not typeable), so the next is taken.
    bool start(Scan scan, const DeliveryForm& form);
    void delivered(bool ok);
    void focusChanged();
    void releaseFront();
    void finish(Scan& scan, Scan::Result result);
    // A code not typed, or typed only in part, goes whole to the clipboard for the user to paste.
    void toClipboardWhole(const QString& text);
    // A scale's reading that is no new weight is finished as such; whether it was.
    bool passedOver(Scan& scan, const code_format::Outcome& reading);
    // No keys go out, and the clipboard takes a code only while one of our windows has the focus.
    bool clipboardOnlyWithFocus() const;

    DeliveryKit m_kit;
    std::function<DeliveryForm()> m_readForm;
    DeliveryOptions m_options;
    // After the kit, so they go before the pieces they use.
    std::unique_ptr<PasteDelivery> m_paste;
    std::unique_ptr<TypeDelivery> m_type;
    DeliveryWay* m_busy = nullptr;
    Scan m_current; // the delivery under way
    std::deque<Block> m_blocks;
    qint64 m_bytes = 0; // of the waiting codes, each with kCodeCost
    int m_maxCodes = kMaxWaitingCodes;
    qint64 m_maxBytes = kMaxWaitingBytes;
    int m_dropped = 0;
    bool m_holding = false;
    bool m_heldByUser = false;
    // A code with a fault, held (invalid=hold) until the user releases the hold or closes.
    std::optional<std::pair<Scan, DeliveryForm>> m_faulted;
    bool m_releasing = false;        // m_faulted is being delivered as read
    QString m_lastForClipboard;      // put there again when our window gets the focus
    bool m_clipboardOnFocus = false; // m_lastForClipboard goes there once our window has the focus

    code_rules::RuleSet m_rules;
    code_rules::RepeatGate m_repeat;
    QList<Profile> m_profiles;
    DesktopEntries m_entries{DesktopEntries::dataDirs([](const char* name) { return qgetenv(name); })};
    std::function<CodeSource(int)> m_sources;
    QHash<int, weight::Gate> m_gates; // a scale's weighings, by reader
    QElapsedTimer m_clock;            // arrival times, for the repeat rule
};
