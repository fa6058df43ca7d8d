// The record of one code, from the line to its result. The queue fills it as the code moves and
// hands each finished record to whoever watches: the CSV record, the notes to the user. A new
// sink watches the records; it needs no signal of its own.
#pragma once

#include "delivery/gs1.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

struct Scan {
    // How the code went in, or was meant to.
    enum class Way {
        None, // not yet chosen: the code never reached its turn
        Paste,
        Type,
        Clipboard, // only put on the clipboard: no keys can be sent, or the layout lacks a character
        Forward,   // only sent on to the server ([forward], deliver=forward): nothing typed
    };
    enum class Result {
        Delivered,
        Nothing,        // empty once cleaned: not even the prefix, suffix or end keys went in
        LeftOut,        // by one of the user's rules (`leftOutBy`)
        NotTyped,       // the layout has no key for `missing`: put on the clipboard whole
        NotTaken,       // the application did not fetch the paste in time
        Cut,            // keys stopped in the middle of it: put on the clipboard whole
        DroppedAtClose, // waiting or under way when the user pressed Close
        DroppedTooMany, // the queue was full when it came
        // A scale's reading that is no new weight (unstable, the same weighing, zero; `leftOutBy`
        // says which): not delivered, counted or recorded, only shown.
        Reading,
    };

    int source = 0;           // the reader: 0 for the dialog's port, N for [readerN]
    QString port;             // that reader's port, as the user named it
    QString frame;            // what ends a code on that reader: "silence", or a terminator and silence
    QDateTime arrived;        // when the queue took it
    qint64 arrivedMs = 0;     // the same on the queue's own clock, for the repeat rule
    QByteArray bytes;         // as read from the line
    QString decoded;          // the bytes as text, by the reader's encoding
    QString symbology;        // the identifier it came with (]C1, ]d2, …), where one was recognised
    QList<gs1::Field> fields; // a GS1 code's fields, in its order
    QStringList faults;       // what is wrong with them, each naming the AI
    QStringList warnings;     // of a card: expired, or its holder under the age set
    bool sendOn = true;       // to the server, where there is one (deliver=keys: not)
    unsigned changes = 0;     // code_content::Change bits: what the cleaning changed or left out
    QString code;             // after the cleaning and the rules, without prefix and suffix
    QString leftOutBy;        // the rule that left it out, as written ("skip/^T/", "repeat=500")
    int profile = 0;          // the [profileN] that applied, 0 for none
    QString text;             // what goes in: prefix, code, suffix
    QList<int> ends;          // end-key indices after it
    QString window;           // the focused window's class (X11) or application id (Wayland)
    Way way = Way::None;
    QString missing;                   // the characters the layout has no key for, when not typed
    bool layoutInUseUnknown = false;   // not typed as the desktop does not say which layout is in use
    bool charactersPassedOver = false; // typed, but a character no key could give was left out
    Result result = Result::Delivered;

    // As the CSV record writes them: "paste", "type", "clipboard" or nothing; "delivered",
    // "left out: RULE", "not typed: no key for X", "not taken in time",
    // "cut off: keys stopped, on the clipboard", "dropped at Close",
    // "dropped: too many waiting".
    QString wayText() const;
    QString resultText() const;
    // The code as the records keep it: as delivered, prefix and suffix included; as read where it
    // never got its text (left out, dropped while waiting).
    QString recordedCode() const;
    // "[reader2] ttyUSB1", or the dialog's port alone.
    QString readerName() const;
};

// The codes of a run as the user counts them: delivered, left out (by a rule, or empty once
// cleaned), or failed (every other end).
struct ScanCounts {
    int read = 0;
    int delivered = 0;
    int leftOut = 0;
    int failed = 0;
    void add(Scan::Result result);
};
