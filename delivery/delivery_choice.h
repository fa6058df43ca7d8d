// Which way a code goes into the focused application: chosen here alone, from the user's
// settings and what is known of the focused window and the session.
#pragma once

#include "delivery/code_content.h"
#include "delivery/code_format.h"

#include <QStringList>

#include <optional>

enum class DeliveryMethod {
    Paste, // clipboard and Ctrl+V
    Type,  // key events, one character after another
};

// Where a code goes where it is also sent on to a server ([forward]): deliver=.
enum class Destination {
    Both,    // typed and sent on
    Keys,    // typed only
    Forward, // sent on only: nothing is typed
};
std::optional<Destination> destinationOf(const QString& word); // "both", "keys", "forward"

// The common viewers of nested and remote sessions, by window class.
QStringList defaultViewers();

struct DeliveryOptions {
    DeliveryMethod method = DeliveryMethod::Paste;
    // Window classes that always get typing: Ctrl+V does not paste in a terminal.
    QStringList typeIn;
    // Puts the user's own clipboard back once a paste has been fetched.
    bool restore = false;
    // What line ends, separators and control characters in a code become.
    code_content::Rules data;
    // Window classes of viewers of another session (a nested X server, VNC, RDP, a virtual
    // machine): what they forward is read with that session's keymap, and its clipboard is its
    // own, so they get typing on the layout's own keys only.
    QStringList viewers = defaultViewers();
    // [format]: what a code's format makes of it, before the cleaning.
    code_format::Options format{};
    // Codes are sent on to a server ([forward]): deliver= then says where each goes.
    bool forwarding = false;
};

// The terminal emulators of the common desktops, by window class.
QStringList defaultTypeIn();

struct DeliverySituation {
    DeliveryOptions options;
    QStringList windowClass;    // of the focused window: instance and class names, maybe empty
    bool canType = false;       // the session lets us type key events
    bool canPaste = true;       // a paste chord reaches an application that reads our clipboard
    bool terminalEntry = false; // the window's desktop entry says it is a terminal emulator
};

DeliveryMethod chooseDelivery(const DeliverySituation& situation);
// Whether the focused window is a terminal, where a paste is not trusted and nothing inside a
// code may run a command: one its desktop entry says is (`terminalEntry`), or one of the
// `typein` list, for what has no entry.
bool isTerminal(const DeliveryOptions& options, const QStringList& windowClass, bool terminalEntry = false);
// Whether the focused window is one of the `viewers` list.
bool isViewer(const DeliveryOptions& options, const QStringList& windowClass);
