// Pasting: the text goes on the clipboard and Ctrl+V is sent. Where fetches can be seen, the end
// keys wait until the focused application has fetched the text and done with the clipboard, and
// the clipboard is not replaced before that; elsewhere the pace is fixed.
#pragma once

#include "delivery/delivery_way.h"

#include <QTimer>
#include <memory>

class PasteClipboard;
class FetchWatch;
class QMimeData;

class PasteDelivery : public DeliveryWay
{
    Q_OBJECT
public:
    // Where fetches cannot be seen: the time a paste is given before the next code.
    static constexpr int kPasteWaitMs = 300;
    // How long the focused application may take to fetch before its code is given up on.
    static constexpr int kFetchTimeoutMs = 4000;
    // How long a paste chord on a borrowed key is given before the second chord is tried.
    static constexpr int kRetryPasteMs = 400;

    PasteDelivery(PasteClipboard* clipboard, FetchWatch* watch, QObject* parent = nullptr);
    ~PasteDelivery() override;

    void setRestore(bool restore) { m_restore = restore; }

    void deliver(const QString& text, const QList<int>& ends) override;
    void cancel() override;

private:
    void paste(); // the chord, once the clipboard has settled
    void fetched();
    void brokenOff();
    void timedOut();
    void giveUp();
    void putBackUsersClipboard();

    PasteClipboard* m_clipboard;
    FetchWatch* m_watch;
    QTimer m_wait;
    QTimer m_retry;
    QTimer m_hold; // the clipboard kept a while after the end keys
    QList<int> m_ends;
    bool m_watching = false;
    bool m_settling = false; // the text is on the clipboard, the chord not yet out
    QString m_text;
    bool m_restore = false;
    std::unique_ptr<QMimeData> m_usersClipboard;
};

// What we put on the clipboard: the text, marked for clipboard managers as not to be recorded.
QMimeData* codeMimeData(const QString& text);
