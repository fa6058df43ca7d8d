// Delivers codes one after another, in the order they arrived, each by the way chosen for the
// window that has the focus when its turn comes. A delivery starts only when the one before it
// is done. Codes wait while one of our own windows has the focus, so that a code never presses
// our buttons or edits our fields; the queue is bounded, and Close empties it.
#pragma once

#include "delivery/code_log.h"
#include "delivery/code_text.h"
#include "delivery/delivery_choice.h"
#include "delivery/profiles.h"
#include "way_in/delivery_kit.h"

#include <QElapsedTimer>
#include <QObject>
#include <deque>
#include <functional>
#include <memory>

class DeliveryWay;
class PasteDelivery;
class TypeDelivery;

class DeliveryQueue : public QObject
{
    Q_OBJECT
public:
    // Past these, new codes are dropped and the waiting ones kept.
    static constexpr int kMaxWaitingCodes = 256;
    static constexpr int kMaxWaitingBytes = 64 * 1024;

    // The pieces the kit lacks are made here: keys that reach no one, a fetch watch that sees
    // nothing, no knowledge of the focused window, Qt's clipboard.
    DeliveryQueue(DeliveryKit kit, std::function<DeliveryForm()> readForm, QObject* parent = nullptr);
    ~DeliveryQueue() override; // releases the blocks still waiting

    void setOptions(const DeliveryOptions& options);
    // The user's rules and profiles, and the record of codes (none: nothing is written).
    void setRules(const code_rules::RuleSet& rules);
    void setProfiles(const QList<Profile>& profiles) { m_profiles = profiles; }
    void setLog(std::shared_ptr<CodeLog> log) { m_log = std::move(log); }
    // The port the codes come from, for the record.
    void setSource(const QString& port) { m_source = port; }
    // For the readers beyond the dialog's port: the form's values with the reader's own in their
    // place, and its name for the record.
    void setSourceForms(std::function<DeliveryForm(int source, const DeliveryForm&)> forms,
                        std::function<QString(int source)> names)
    {
        m_sourceForm = std::move(forms);
        m_sourceName = std::move(names);
    }
    // The port is open: a way in that needs the user's consent asks for it now, not at the first code.
    void prepareKeys();

    // Takes ownership of a code block (array new) of `len` bytes, from reader `source` (0 for
    // the dialog's own port).
    void enqueue(char* block, int len, int source = 0);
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
    // Something in a code was changed on its way in (code_content::Change bits); each kind is
    // said once per run.
    void contentChanged(unsigned changes);
    // A character could not be typed on this keyboard and was left out; said once per run.
    void charactersLeftOut();
    // A code held characters (`missing`) that the desktop's layout has no key for, on a way that
    // would drop them: it was put on the clipboard whole instead of typed. Said once per run.
    void codeNotTyped(const QString& missing);
    // The user's rules left codes out: how many so far, and by which rule ("skip/^T/: 2"); said
    // once per run, a moment after the first, so a run of them is one message.
    void rulesLeftOut(int count, const QStringList& byRule);
    // The record of codes could not be written; said once per run.
    void logFailed(const QString& why);

private:
    void deliverNext();
    void delivered(bool ok);
    void focusChanged();
    void tellNoKeysOnce();
    void releaseFront();
    void record(const QString& code, const QString& window, const QString& way, const QString& result,
                int source = 0);
    DeliveryForm formFor(int source) const;
    void countLeftOut(const QString& rule);

    DeliveryKit m_kit; // every piece set
    std::function<DeliveryForm()> m_readForm;
    DeliveryOptions m_options;
    // After the kit, so they go before the pieces they use.
    std::unique_ptr<PasteDelivery> m_paste;
    std::unique_ptr<TypeDelivery> m_type;
    DeliveryWay* m_busy = nullptr;
    struct Block {
        char* bytes;
        int len;
        qint64 arrivedMs;
        int source;
    };
    std::deque<Block> m_blocks;
    qint64 m_bytes = 0;
    int m_dropped = 0;
    bool m_holding = false;
    // No keys go out, and the clipboard takes a code only while one of our windows has the focus.
    bool clipboardOnlyWithFocus() const;
    QString m_lastForClipboard; // put there again when our window gets the focus
    bool m_toldNoKeys = false;
    bool m_toldGaveUp = false;
    bool m_toldCannotType = false;
    bool m_toldUntypeable = false;
    bool m_clipboardOnFocus = false; // m_lastForClipboard goes there once our window has the focus
    unsigned m_toldChanges = 0;

    code_rules::RuleSet m_rules;
    code_rules::RepeatGate m_repeat;
    QList<Profile> m_profiles;
    std::shared_ptr<CodeLog> m_log;
    QString m_source;
    std::function<DeliveryForm(int, const DeliveryForm&)> m_sourceForm;
    std::function<QString(int)> m_sourceName;
    QElapsedTimer m_clock; // arrival times, for the repeat rule
    struct Current {
        QString text, window, way;
        int source = 0;
    } m_current; // the delivery under way, for the record
    QList<std::pair<QString, int>> m_leftOutBy;
    bool m_leftOutTimerStarted = false;
    bool m_toldLog = false;
};
