#include "x11_fetch_watch.h"

#include "way_in/deadline_timer.h"

#include <QCoreApplication>

#include <X11/Xlib.h>
#include <algorithm>
#include <xcb/damage.h>
#include <xcb/xcb.h>

X11FetchWatch::X11FetchWatch(X11Display display, std::shared_ptr<TextReceipts> receipts, QObject* parent)
    : FetchWatch(parent), m_focus(display), m_receipts(std::move(receipts)),
      m_end([this] { return m_receipts && m_receipts->onBus(m_focusPid); })
{
    m_clock.start();
    m_wake.setSingleShot(true);
    m_wake.setTimerType(Qt::PreciseTimer);
    connect(&m_wake, &QTimer::timeout, this, [this] { follow(m_end.expire(m_clock.elapsed())); });
    if (m_receipts)
        connect(m_receipts.get(), &TextReceipts::inserted, this, &X11FetchWatch::inserted);
    if (xcb_connection_t* c = qt_compat::xcbConnection()) {
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
        if (damage && damage->present) {
            // A client must ask for the version before it may use the extension.
            free(xcb_damage_query_version_reply(
                c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
            m_damageNotify = quint8(damage->first_event + XCB_DAMAGE_NOTIFY);
        }
    }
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

void X11FetchWatch::follow(PasteEnd::Result result)
{
    if (result == PasteEnd::Result::Over) {
        m_wake.stop();
        stopWatchingRepaints();
        emit fetched();
        return;
    }
    way_in::runUntil(m_wake, m_end.nextDeadline(), m_clock.elapsed());
}

bool X11FetchWatch::watchRepaints()
{
    xcb_connection_t* c = qt_compat::xcbConnection();
    if (!c || !m_damageNotify || m_focusWindow == None)
        return m_damage != 0;
    stopWatchingRepaints();
    if (m_focusWindow != m_drawnFor) {
        // GTK gives the focus to an input-only child of its window, which draws nothing.
        m_drawnFor = m_focusWindow;
        m_drawn = xcb_window_t(m_focusWindow);
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, m_drawn), nullptr);
        if (attributes && attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, m_drawn), nullptr);
            m_drawn = tree ? tree->parent : XCB_NONE;
            free(tree);
        }
        free(attributes);
    }
    if (m_drawn == XCB_NONE)
        return false;
    m_damage = xcb_generate_id(c);
    xcb_damage_create(c, m_damage, m_drawn, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    xcb_flush(c);
    return true;
}

void X11FetchWatch::stopWatchingRepaints()
{
    if (!m_damage)
        return;
    if (xcb_connection_t* c = qt_compat::xcbConnection()) {
        xcb_damage_destroy(c, m_damage);
        xcb_flush(c);
    }
    m_damage = 0;
}

void X11FetchWatch::repainted()
{
    // The next drawing is told of only once what has been drawn is taken off.
    if (xcb_connection_t* c = qt_compat::xcbConnection()) {
        xcb_damage_subtract(c, m_damage, XCB_NONE, XCB_NONE);
        xcb_flush(c);
    }
    follow(m_end.drawn(m_clock.elapsed()));
}

void X11FetchWatch::inserted(unsigned pid, const QString& text)
{
    if (pid == m_focusPid)
        follow(m_end.inserted(m_clock.elapsed(), text));
}

void X11FetchWatch::arm(const QString& text)
{
    // The paste chord goes to the window focused now; asking for each request would cost a
    // round trip while the target waits for its answer.
    m_focus.forgetProcesses();
    m_focusWindow = m_focus.focusWindow();
    m_focusPid = m_focus.processOf(m_focusWindow);
    m_wake.stop();
    m_end.arm(m_clock.elapsed(), text, watchRepaints());
}

void X11FetchWatch::disarm()
{
    m_end.disarm();
    m_wake.stop();
    stopWatchingRepaints();
}

void X11FetchWatch::syncAnswer()
{
    // A round trip on the toolkit's connection: the server has then carried out the answer it
    // sent, so the target has it in its queue before any key we send afterwards.
    if (xcb_connection_t* c = qt_compat::xcbConnection())
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

bool X11FetchWatch::nativeEventFilter(const QByteArray& eventType, void* message,
                                      qt_compat::NativeEventResult*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & ~0x80;
    if (m_damageNotify && type == m_damageNotify) {
        if (!m_damage || reinterpret_cast<xcb_damage_notify_event_t*>(event)->damage != m_damage)
            return false; // an earlier paste's, or Qt's
        repainted();
        return true;
    }
    if (type != XCB_SELECTION_REQUEST)
        return false;
    auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
    if (request->selection != m_clipboard)
        return false;
    const bool text =
        std::find(m_textFormats.begin(), m_textFormats.end(), request->target) != m_textFormats.end();
    const qint64 now = m_clock.elapsed();
    if (!m_end.armed()) {
        // A read of the last paste after it was taken as over; asked of its reader only then,
        // as the answer may cost a round trip.
        if (text && m_end.lateReadCounts(now))
            m_end.request(now, m_focus.applicationOf(request->requestor), true, true);
        return false;
    }
    // Where the focus cannot be told (it follows the pointer), any request counts.
    if (m_focusWindow != None && !m_focus.sameApplication(m_focusWindow, request->requestor))
        m_end.request(now, 0, false, text);
    else
        follow(m_end.request(now, m_focus.applicationOf(request->requestor), true, text));
    return false; // Qt answers the request
}
