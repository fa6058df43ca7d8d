// The clipboard of a wlroots compositor, set through data-control: Fyro holds it without having
// the keyboard focus, which Qt's clipboard needs under Wayland. The same requests tell when the
// focused application fetches the text, so it is the paste's fetch watch too: the end keys wait
// until the text has been read, as the paste end (way_in/paste_end.h) decides.
#pragma once

#include "way_in/atspi/text_receipts.h"
#include "way_in/fetch_watch.h"
#include "way_in/paste_clipboard.h"
#include "way_in/paste_end.h"

#include <QHash>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class QMimeData;
class WaylandSession;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

class WaylandClipboard : public FetchWatch, public PasteClipboard
{
    Q_OBJECT
public:
    // Null where the compositor offers no data-control.
    static std::unique_ptr<WaylandClipboard> create(std::shared_ptr<WaylandSession> session,
                                                    QObject* parent = nullptr);
    ~WaylandClipboard() override;

    // Data-control does not say who reads, and a clipboard manager reads every new text: where
    // the focused application tells the accessibility bus of its insertions, its insertion of
    // our text ends the paste, and the end keys wait for it. `focusedApp` names the application
    // with the focus (its id), to learn which ones tell.
    void useReceipts(std::shared_ptr<TextReceipts> receipts, std::function<QString()> focusedApp);

    bool canObserve() const override { return true; }
    bool settle() override;
    void arm(const QString& text) override;
    void disarm() override;
    bool sawText() const override { return m_end.sawText(); }

    void put(QMimeData* data) override;
    bool holdsOurs() const override { return m_source != nullptr; }
    QMimeData* copyOfCurrent() override;
    bool reachesFocusedApp() const override { return true; }

private:
    struct Sending {
        int fd;
        QByteArray bytes;
        qsizetype done;
        bool counts; // a text fetch while armed
        bool taker;  // a fetch of the text taken back, by the program that took it
        qint64 startedMs;
    };

    // A program that takes each new clipboard over (clipboard managers that keep a copy: clipman
    // in its default mode hands every text it reads to a wl-copy of its own, and drops a text that
    // is the last it kept). Learnt from what it did to our earlier texts.
    struct Taker {
        bool known = false;
        double delayMs = 0; // from our put to its taking over, smoothed
        int misses = 0;     // puts it was waited for in vain, in a row
    };
    enum class Settling { No, ForTaker, ForItsRead };

    WaylandClipboard(std::shared_ptr<WaylandSession> session, QObject* parent);
    QByteArray bytesFor(const QString& mime) const;
    void send(zwlr_data_control_source_v1* source, const char* mime, int fd);
    void cancelled(zwlr_data_control_source_v1* source);
    void offered(zwlr_data_control_offer_v1* offer, const char* mime);
    void newOffer(zwlr_data_control_offer_v1* offer);
    void selection(zwlr_data_control_offer_v1* offer);
    void pump();
    // Offers m_data afresh, as the clipboard's new owner.
    void offer();
    // Someone else took our text's place: how the settling or the paste under way goes on.
    void takenOver();
    void settleStep(Settling next, int waitMs);
    void settledNow();
    // What the paste end made of an event: the next wait, or the end of the paste.
    void follow(PasteEnd::Result result);

    std::shared_ptr<WaylandSession> m_session;
    zwlr_data_control_device_v1* m_device = nullptr;
    zwlr_data_control_source_v1* m_source = nullptr;
    std::unique_ptr<QMimeData> m_data;
    QHash<zwlr_data_control_offer_v1*, QStringList> m_offers; // announced, with their types
    zwlr_data_control_offer_v1* m_selection = nullptr;        // someone else's, now on the clipboard
    std::vector<Sending> m_sending;
    QTimer m_pump;
    bool m_fetchedText = false; // a fetch of the text that counts has ended, whole
    bool m_failedText = false;  // or broken off
    std::shared_ptr<TextReceipts> m_receipts;
    std::function<QString()> m_focusedApp;
    QHash<QString, quint64> m_apps; // a number for each application id, for the paste end
    PasteEnd m_end;
    QTimer m_wake; // for the paste end's next deadline
    qint64 m_putAt = -1;
    int m_takenBack = 0; // times the text of this put was offered again after a taker took it
    Taker m_taker;
    Settling m_settling = Settling::No;
    QTimer m_settleWait;

    friend struct ClipboardEvents;
};
