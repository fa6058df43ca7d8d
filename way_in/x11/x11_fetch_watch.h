// Sees, on X11, the requests for our clipboard's content and the focused window's drawing, and
// tells the paste end (way_in/paste_end.h), which decides when a paste is over. Reads by any
// connection of the focused application's process count (LibreOffice reads on a second one).
#pragma once

#include "way_in/atspi/text_receipts.h"
#include "way_in/fetch_watch.h"
#include "way_in/paste_end.h"
#include "way_in/qt_compat.h"
#include "x11_focus.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>
#include <vector>

class X11FetchWatch : public FetchWatch, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // With receipts, an application that tells the accessibility bus of its insertions is done
    // with a paste once our text is in, which is then all that counts.
    X11FetchWatch(X11Display display, std::shared_ptr<TextReceipts> receipts, QObject* parent = nullptr);
    ~X11FetchWatch() override;

    bool canObserve() const override { return true; }
    void arm(const QString& text) override;
    void disarm() override;
    bool sawText() const override { return m_end.sawText(); }
    void syncAnswer() override;
    void pastedAgain() override { m_end.pastedAgain(); }
    int holdAfterMs() const override { return m_end.holdAfterMs(m_clock.elapsed()); }

    bool nativeEventFilter(const QByteArray& eventType, void* message,
                           qt_compat::NativeEventResult* result) override;

private:
    // Whether the focused window's drawing is watched now.
    bool watchRepaints();
    void stopWatchingRepaints();
    void repainted();
    void inserted(unsigned pid, const QString& text);
    // What the paste end made of an event: the next wait, or the end of the paste.
    void follow(PasteEnd::Result result);

    X11Focus m_focus;
    std::shared_ptr<TextReceipts> m_receipts;
    PasteEnd m_end;
    QElapsedTimer m_clock;
    QTimer m_wake; // for the paste end's next deadline
    unsigned long m_focusWindow = 0;
    unsigned m_focusPid = 0;      // of the focused window
    quint8 m_damageNotify = 0;    // the DAMAGE extension's event; 0 without it
    unsigned m_damage = 0;        // on the focused window while armed
    unsigned long m_drawnFor = 0; // the focus window whose drawing m_drawn is
    unsigned m_drawn = 0;         // that window, or the one it is an input-only part of
    unsigned m_clipboard = 0;     // atoms of the X server, looked up once
    std::vector<unsigned> m_textFormats;
};
