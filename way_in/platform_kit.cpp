// The platform's pieces of delivery, chosen at run time in this one place.
#include "way_in/platform_kit.h"

#include <QClipboard>
#include <QGuiApplication>

#include "way_in/atspi/text_receipts.h"
#include "way_in/portal/desktop_layout.h"
#include "way_in/portal/portal_keyboard.h"
#include "way_in/wayland/seat_keymap.h"
#include "way_in/wayland/wayland_clipboard.h"
#include "way_in/wayland/wayland_focus.h"
#include "way_in/wayland/wayland_keyboard.h"
#include "way_in/wayland/wayland_session.h"
#include "way_in/x11/keyboard_guard.h"
#include "way_in/x11/x11_fetch_watch.h"
#include "way_in/x11/x11_focus.h"
#include "way_in/x11/x11_injector.h"

#include <QCoreApplication>

namespace way_in
{

namespace
{
// The bus wants an application object; a passing one where none is made yet. The question goes
// on a connection of its own, closed before that object goes: Qt's shared connection made under
// it would deliver no signal once it is gone, and the portal answers by signal.
template <typename Answer> auto askPortal(Answer answer)
{
    std::unique_ptr<QCoreApplication> app;
    int argc = 1;
    char name[] = "fyro";
    char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    const QString connection = QStringLiteral("fyro-probe");
    decltype(answer(QDBusConnection::sessionBus())) result{};
    {
        const QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection);
        result = answer(bus);
    }
    QDBusConnection::disconnectFromBus(connection);
    return result;
}
} // namespace

bool portalKeyboardOffered()
{
    return askPortal([](const QDBusConnection& bus) { return PortalKeyboard::available(bus); });
}

QString portalPermission()
{
    return askPortal([](const QDBusConnection& bus) { return PortalKeyboard::permissionNote(bus); });
}

SessionFacts probe(const std::function<QByteArray(const char*)>& env)
{
    SessionFacts facts;
    facts.sessionType = env("XDG_SESSION_TYPE");
    facts.desktop = env("XDG_CURRENT_DESKTOP");
    facts.x11 = !env("DISPLAY").isEmpty();
    facts.wayland = !env("WAYLAND_DISPLAY").isEmpty();
    if (facts.wayland) {
        const WaylandOffer offer = probeWayland();
        facts.wayland = offer.connected;
        facts.virtualKeyboard = offer.virtualKeyboard;
        facts.dataControl = offer.dataControl;
        facts.windowList = offer.windowList;
    }
    if (facts.wayland && !facts.virtualKeyboard)
        facts.portalKeyboard = portalKeyboardOffered();
    return facts;
}

namespace
{
// The keys, the clipboard and the window list on one compositor connection, so the compositor
// takes a new clipboard before the paste keys sent after it.
void virtualKeyboardKit(DeliveryKit& kit)
{
    const std::shared_ptr<WaylandSession> session = WaylandSession::connect();
    if (!session)
        return;
    kit.keys = WaylandKeyboard::create(session);
    if (!kit.keys)
        return;
    const std::shared_ptr<WaylandClipboard> clipboard = WaylandClipboard::create(session);
    if (clipboard) {
        kit.fetches = clipboard;
        kit.clipboard = clipboard;
    } else {
        // Qt's clipboard needs the keyboard focus under Wayland: a paste would reach no one.
        kit.clipboard = std::make_shared<QtPasteClipboard>(QGuiApplication::clipboard(), false);
    }
    // XWayland would name the last X11 window even while a Wayland one has the focus, so
    // without the compositor's window list nothing is known of the focus.
    kit.focus = WaylandFocusProbe::create(session);
    if (clipboard) {
        FocusProbe* focus = kit.focus.get(); // lives as long as the clipboard, in the same kit
        clipboard->useReceipts(TextReceipts::connect(),
                               [focus] { return focus ? focus->focusedWindowClass().value(0) : QString(); });
    }
}

// One X connection of our own for the keys, the fetch watch and the focus.
void x11Kit(DeliveryKit& kit)
{
    const X11Display display = openX11Display();
    if (!display)
        return;
    kit.keys = X11Injector::create(display);
    kit.fetches = std::make_shared<X11FetchWatch>(display, TextReceipts::connect());
    kit.focus = std::make_unique<X11FocusProbe>(display);
}

// What the desktop's layout in use can type through the portal. The compositor gives every
// client the keymap with all the user's layouts, but says which one is in use only to the
// focused client, which Fyro is not: KDE's keyboard service says it, and GNOME's settings where
// the user has one input source; where nothing does (GNOME with several), only what is on the
// same key in every layout is typed, never a letter on a guess.
PortalKeyboard::Layout layoutInUse(const std::shared_ptr<WaylandSession>& session,
                                   std::unique_ptr<SeatKeymap>& keymap, bool gnome)
{
    if (!keymap)
        keymap = SeatKeymap::open(session);
    const SeatKeymap* map = keymap.get();
    if (!map)
        return {};
    if (map->layouts() < 2)
        return {[map](uint32_t sym) { return map->has(sym, 0); }, nullptr};
    if (const std::optional<uint32_t> group = kdeLayoutInUse())
        return {[map, group = *group](uint32_t sym) { return map->has(sym, group); }, nullptr};
    if (gnome && gnomeInputSources().value_or(2) <= 1)
        return {[map](uint32_t sym) { return map->has(sym, 0); }, nullptr};
    return {[map](uint32_t sym) { return map->hasInEvery(sym); },
            [map](uint32_t sym) { return map->hasInAny(sym); }};
}
} // namespace

bool startedAsHelper(int argc, char** argv)
{
    return keyboard_guard::isGuard(argc, argv);
}

int runHelper(int argc, char** argv)
{
    return keyboard_guard::run(argc, argv);
}

DeliveryKit makeKit(const WayChoice& way)
{
    DeliveryKit kit;
    kit.way = way;
    switch (way.way) {
    case WayIn::VirtualKeyboard:
        virtualKeyboardKit(kit);
        break;
    case WayIn::Portal:
    case WayIn::None: {
        if (way.way == WayIn::None && way.platform != "wayland")
            break;
        // A Wayland session with no way in yet may get a portal later: at login it can start
        // after Fyro. It is taken up once it is there.
        auto keys = std::make_unique<PortalKeyboard>(way.way == WayIn::Portal);
        // The desktop types only what its own layout has keys for.
        // Asked for when first needed: a seat may get its keyboard only later (a remote or
        // headless session has none until the portal's own device is made).
        if (std::shared_ptr<WaylandSession> session = WaylandSession::connect()) {
            auto layout = std::make_shared<std::unique_ptr<SeatKeymap>>();
            const bool gnome = qgetenv("XDG_CURRENT_DESKTOP").split(':').contains("GNOME");
            keys->setLayout([session, layout, gnome] { return layoutInUse(session, *layout, gnome); });
        }
        kit.keys = std::move(keys);
    }
        // Qt's clipboard is set only while Fyro has the focus: every code is typed.
        kit.clipboard = std::make_shared<QtPasteClipboard>(QGuiApplication::clipboard(), false);
        break;
    case WayIn::XTest:
    case WayIn::XWaylandOnly:
        x11Kit(kit);
        break;
    }
    return completed(std::move(kit));
}

} // namespace way_in
