// A keyboard-mode scanner read from its own input device, taken from the desktop while it is
// open so that nothing it types reaches anything twice, its keys turned into text by its own
// layout (KeyDecoder). A stand-in for a device (a FIFO of input event records, where no real
// input device can be made) is read the same way, without the device's ioctls.
#pragma once

#include "serial/key_decoder.h"
#include "serial/line_source.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace input_device
{
// Whether a port names an input device: input:VID:PID, input:PATH, or a path under /dev/input/.
bool isInputPort(const QString& port);

struct Device {
    int fd = -1;
    QString path;         // the event device, or the stand-in
    bool grabbed = false; // taken from the desktop (EVIOCGRAB)
};
// Opens and takes the device the port names: for input:VID:PID (hex) the event device of that
// USB identity that has letter or digit keys. Where it cannot, `why` says so, naming the udev
// rule that gives the seat's user that device alone where access is what is missing.
Device open(const QString& port, QString* why);
// Whether the device the port names can be read, without taking it: empty where it can, else why
// not (the rule to add, where access is what is missing).
QString probe(const QString& port);
// Gives the device back to the desktop and closes it.
void close(Device& device);

// Which of several keyboards is a scanner: one that types a burst of keys faster than a hand
// can, ended by its Enter. Fed each key press of every device, in time order.
class BurstWatch
{
public:
    // Whether the press makes `device`'s keys a scanner's burst.
    bool press(int device, long long microseconds, int code);

private:
    struct Keys {
        long long last = 0; // the time of the last press
        int count = 0;      // presses in a row, each soon after the one before
    };
    QHash<int, Keys> m_keys;
};

struct Found {
    QString path;     // the event device
    QString byId;     // its /dev/input/by-id name, where it has one
    QString identity; // "05e0:1200"
    QString name;     // the device's own name
};
// Waits up to `seconds` for a code scanned with any keyboard-mode scanner Fyro may read, and
// says which device sent it; none where none did. `unreadable` gets how many input devices
// could not be read for want of access (a scanner among them is not seen).
Found findScanner(int seconds, int* unreadable);
} // namespace input_device

class InputLine final : public LineSource
{
public:
    InputLine(int fd, const QString& layout);
    int handle() const override { return m_fd; }
    bool pending() override { return !m_text.isEmpty(); }
    bool fill() override;
    Drained drain(SilenceFramer& framer, char* chunk, int size) override;
    Health health() override { return m_gone ? Lost : Quiet; }
    // Events were dropped by the system: the code they were in was left out.
    bool takeResynced() override { return std::exchange(m_told, false); }

private:
    // A pause between keys this long (µs) lies between two codes, not inside one.
    static constexpr long long kPauseUs = 100000;
    void take(const struct input_event& event);

    int m_fd;
    KeyDecoder m_keys;
    QByteArray m_text; // decoded, not yet framed
    bool m_gone = false;
    bool m_dropped = false; // events lost since the last drain: the code under way is broken
    bool m_told = false;
    // After a loss, the rest of the broken code is passed over too: up to its Enter, or to a
    // pause in the keys such as lies between two codes.
    bool m_skipping = false;
    long long m_lastKeyUs = 0; // the time of the last key event, as the device stamped it
};
