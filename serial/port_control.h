// Opening the serial line: the baud-rate table and the fixed line settings.
#pragma once

#include <QSerialPort>
#include <QString>
#include <QStringList>

namespace port_control
{

// The optional [line] group's settings of the line; by default 8N1 with no flow control and the
// dialog's rate, as readers of codes mostly use. Scales and older readers use 7E1 at 1200-4800.
struct LineSettings {
    int baud = 0; // a rate beyond the dialog's list, which then holds it as an item; 0 for none
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flow = QSerialPort::NoFlowControl;
    bool writable = false; // opened for writing as well: a reader that answers only when asked
};

// The device file of a port named as the list names it ("ttyUSB0"), or as a full path.
QString deviceLocation(const QString& name);

// Exact, case-sensitive match of the whole text; anything else is 115200. `extraRate`, where set,
// is the text of one more rate.
int baudRateForText(const QString& text, int extraRate = 0);

// Opens `name` read-only and only then sets the rate, the line's format, its flow control and
// the read buffer. A setting of `line` other than the default that the port did not take is
// named in `refused`.
bool openPort(QSerialPort& port, const QString& name, const QString& baudText, const LineSettings& line = {},
              QStringList* refused = nullptr);

} // namespace port_control
