// A HID POS scanner (USB HID Point of Sale, the Bar Code Scanner usage page): the decoded data
// reports it sends through hidraw, no keyboard and so no layout in between. Each report holds a
// part of a code (report ID 2, the length of its data, the AIM symbology identifier, up to 56
// bytes of data, and a last byte whose lowest bit says more follows), as the common scanners of
// this kind send them. The code is handed over whole, its identifier first, when its last report
// has come. A stand-in (a FIFO of reports) is read the same way.
#pragma once

#include "serial/line_source.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace hidpos
{
// Whether a port names a HID POS scanner: hidpos:VID:PID or hidpos:PATH.
bool isHidPosPort(const QString& port);
// Opens it: for hidpos:VID:PID the hidraw device of that USB identity whose report descriptor has
// the Bar Code Scanner page; a descriptor of -1 with `why` where it cannot.
int open(const QString& port, QString* why);

struct Report {
    bool ok = false;
    QByteArray symbology; // "]Q0"
    QByteArray data;
    bool more = false; // the code goes on in the next report
};
// One input report as the device sends it; not ok for another report ID or a length that does
// not fit.
Report parse(const QByteArray& report);
constexpr int kReportSize = 64;
} // namespace hidpos

class HidPosLine final : public LineSource
{
public:
    explicit HidPosLine(int fd) : m_fd(fd) {}
    int handle() const override { return m_fd; }
    bool pending() override { return !m_codes.isEmpty(); }
    bool fill() override;
    Drained drain(SilenceFramer& framer, char* chunk, int size) override;
    Health health() override { return m_gone ? Lost : Quiet; }

private:
    int m_fd;
    QByteArray m_partial;      // of the code whose reports are coming
    QList<QByteArray> m_codes; // whole, waiting to be handed over
    QByteArray m_bytes;        // read, not yet a whole report (a stand-in's stream)
    bool m_gone = false;
};
