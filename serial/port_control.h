// Opening the serial line: the baud-rate table and the fixed line settings.
#pragma once

#include <QString>

class QSerialPort;

namespace port_control
{

// Exact, case-sensitive match of the whole text; anything else is 115200.
int baudRateForText(const QString& text);

// Opens `name` read-only and only then sets the rate, 8N1, no flow control and the read buffer.
bool openPort(QSerialPort& port, const QString& name, const QString& baudText);

} // namespace port_control
