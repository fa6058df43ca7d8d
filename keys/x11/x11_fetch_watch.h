// Sees, on X11, the requests for our clipboard's content, and counts the one that comes from the
// application holding the keyboard focus and asks for one of our text formats. Clipboard
// managers, which ask for every new content, and requests for the list of formats do not count.
#pragma once

#include "keys/fetch_watch.h"
#include "x11_focus.h"

#include <QAbstractNativeEventFilter>
#include <vector>

class X11FetchWatch : public FetchWatch, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    X11FetchWatch(X11Display display, QObject* parent = nullptr);
    ~X11FetchWatch() override;

    bool canObserve() const override { return true; }
    void arm() override { m_armed = true; }
    void disarm() override { m_armed = false; }
    void syncAnswer() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

private:
    X11Focus m_focus;
    bool m_armed = false;
    unsigned m_clipboard = 0; // atoms of the X server, looked up once
    std::vector<unsigned> m_textFormats;
};
