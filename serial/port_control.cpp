#include "port_control.h"

#include <QSerialPort>

namespace port_control
{

int baudRateForText(const QString& text)
{
    static const int rates[] = {9600, 19200, 38400, 57600};
    for (int rate : rates)
        if (text == QString::number(rate))
            return rate;
    return 115200;
}

bool openPort(QSerialPort& port, const QString& name, const QString& baudText)
{
    port.setPortName(name);
    if (!port.open(QIODevice::ReadOnly))
        return false;
    port.setBaudRate(baudRateForText(baudText), QSerialPort::AllDirections);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    port.setReadBufferSize(5000);
    // What the line held before this open was scanned while nobody listened; typing it now,
    // into whatever has the focus, would come as a surprise.
    port.clear(QSerialPort::Input);
    return true;
}

} // namespace port_control
