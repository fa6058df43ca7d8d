// The plan of one code: which profile, which way and what text and keys, from the code, the
// settings and what is known of the focused window and the session. A pure function: the queue
// and `fyro --try` both plan by it, so what --try prints is what the queue would do.
#pragma once

#include "delivery/code_rules.h"
#include "delivery/code_text.h"
#include "delivery/delivery_choice.h"
#include "delivery/profiles.h"
#include "delivery/scan.h"

#include <QList>
#include <QStringList>

#include <optional>

struct PlanSituation {
    DeliveryForm form;       // the form's values with the reader's own in their place
    DeliveryOptions options; // [delivery] and [data]
    QStringList windowClass; // of the focused window: instance and class names, maybe empty
    const QList<Profile>* profiles = nullptr;
    const code_rules::RuleSet* rules = nullptr;
    bool canSendKeys = true;    // keys reach other applications at all
    bool canType = true;        // text can be typed as key events
    bool canPaste = true;       // a paste chord reaches an application that reads our clipboard
    bool terminalEntry = false; // the window's desktop entry says it is a terminal emulator
    std::optional<code_format::Kind> readerFormat = std::nullopt; // the reader's format=, over [format]'s
    bool readerSymbology = false; // the reader puts an identifier before each code itself (HID POS)
    std::optional<Destination> readerDestination = std::nullopt; // the reader's deliver=
};

struct CodePlan {
    DeliveryMethod method = DeliveryMethod::Paste;
    Scan::Way way = Scan::Way::Paste; // Clipboard where no keys go out
    int profile = 0;                  // the [profileN] chosen, 0 for none
    bool layoutOnly = false;          // typed on the layout's own keys only (a session viewer)
    CodeDelivery delivery;            // text and end keys, or why there is nothing to deliver
    code_format::Outcome format;      // what the code's format made of it, its fields and faults
    Destination destination = Destination::Both;
};

CodePlan planCode(const QString& code, const PlanSituation& situation);

// What a plan delivers, in the words `fyro --try` prints: "text: …" and a "key: …" line for each
// end key, or "left out: …".
QString planText(const CodeDelivery& delivery);
// The same after what the format found: "symbology: …", a "field: (AI) VALUE TITLE" line for
// each field, a "fault: …" line for each fault.
QString planText(const CodePlan& plan);
