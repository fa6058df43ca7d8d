/*
 * Filters the native events of the application for X11 selection requests and emits fetched() when
 * one asks for the clipboard's content. The constructor looks up the atoms and installs the
 * filter; if either the platform or the display connection is lacking, it returns early and the
 * object stays inert. The filter only observes.
 */
#include "paste_watch.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

PasteWatch::PasteWatch(QObject* parent) : QObject(parent)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // Atoms are the server's, so a short connection of our own gives the same numbers Qt sees.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    m_clipboard = unsigned(XInternAtom(display, "CLIPBOARD", False));
    m_targets = unsigned(XInternAtom(display, "TARGETS", False));
    m_timestamp = unsigned(XInternAtom(display, "TIMESTAMP", False));
    m_multiple = unsigned(XInternAtom(display, "MULTIPLE", False));
    XCloseDisplay(display);
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_active = true;
}

PasteWatch::~PasteWatch()
{
    if (m_active)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool PasteWatch::nativeEventFilter(const QByteArray& eventType, void* message, long*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client, so it is masked off: 0x9e and 0x1e both
    // count as a selection request.
    if ((event->response_type & ~0x80) != XCB_SELECTION_REQUEST)
        return false;
    auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
    if (request->selection == m_clipboard && request->target != m_targets && request->target != m_timestamp &&
        request->target != m_multiple)
        emit fetched();
    return false; // Qt answers the request
}
