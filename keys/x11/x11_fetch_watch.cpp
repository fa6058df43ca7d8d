#include "x11_fetch_watch.h"

#include <QCoreApplication>
#include <QX11Info>

#include <X11/Xlib.h>
#include <algorithm>
#include <xcb/xcb.h>

X11FetchWatch::X11FetchWatch(X11Display display, QObject* parent) : FetchWatch(parent), m_focus(display)
{
    Display* d = display.get();
    m_clipboard = unsigned(XInternAtom(d, "CLIPBOARD", False));
    // The text formats the toolkit offers for plain text.
    for (const char* name :
         {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT", "COMPOUND_TEXT"})
        m_textFormats.push_back(unsigned(XInternAtom(d, name, False)));
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11FetchWatch::~X11FetchWatch()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11FetchWatch::syncAnswer()
{
    // A round trip on the toolkit's connection: the server has then carried out the answer it
    // sent, so the target has it in its queue before any key we send afterwards.
    if (xcb_connection_t* c = QX11Info::connection())
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

bool X11FetchWatch::nativeEventFilter(const QByteArray& eventType, void* message, long*)
{
    if (!m_armed || eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_SELECTION_REQUEST)
        return false;
    auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
    if (request->selection != m_clipboard ||
        std::find(m_textFormats.begin(), m_textFormats.end(), request->target) == m_textFormats.end())
        return false;
    const unsigned long focus = m_focus.focusWindow();
    // Where the focus cannot be told (it follows the pointer), any fetch of the text counts.
    if (focus != None && !m_focus.sameClient(focus, request->requestor))
        return false;
    m_armed = false;
    emit fetched();
    return false; // Qt answers the request
}
