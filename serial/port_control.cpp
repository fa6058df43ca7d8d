/*
 * Turns the dialog's port name and rate text into an open, configured QSerialPort: openPort opens
 * the device first, then applies each setting and gathers those that failed. It returns false only
 * when the open itself fails; a refused setting still gives true.
 */
#include "port_control.h"

#include <QSerialPort>

namespace port_control
{

QString deviceLocation(const QString& name)
{
    return name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
}

int baudRateForText(const QString& text, int extraRate)
{
    // With extraRate 1200 the text "1200" gives 1200; with extraRate 0 the same text matches
    // nothing and ends at 115200.
    if (extraRate > 0 && text == QString::number(extraRate))
        return extraRate;
    static const int rates[] = {9600, 19200, 38400, 57600};
    for (int rate : rates)
        if (text == QString::number(rate))
            return rate;
    return 115200;
}

bool openPort(QSerialPort& port, const QString& name, const QString& baudText, const LineSettings& line,
              QStringList* refused)
{
    port.setPortName(name);
    if (!port.open(line.writable ? QIODevice::ReadWrite : QIODevice::ReadOnly))
        return false;
    const LineSettings plain;
    // Records a failed setting only if it was asked for, that is, differs from a default
    // LineSettings; `refused` may be null.
    const auto took = [refused](bool ok, bool asked, const QString& what) {
        if (!ok && asked && refused)
            refused->append(what);
    };
    const int rate = baudRateForText(baudText, line.baud);
    // The rate counts as asked for only when it equals line.baud, so a table rate chosen with
    // line.baud 0 is not recorded.
    took(port.setBaudRate(rate, QSerialPort::AllDirections), rate == line.baud,
         QStringLiteral("baud=%1").arg(rate));
    took(port.setDataBits(line.dataBits), line.dataBits != plain.dataBits,
         QStringLiteral("databits=%1").arg(int(line.dataBits)));
    took(port.setParity(line.parity), line.parity != plain.parity, QStringLiteral("parity"));
    took(port.setStopBits(line.stopBits), line.stopBits != plain.stopBits, QStringLiteral("stopbits"));
    took(port.setFlowControl(line.flow), line.flow != plain.flow, QStringLiteral("flow"));
    port.setReadBufferSize(5000);
    // What the line held before this open was scanned while nobody listened; typing it now,
    // into whatever has the focus, would come as a surprise.
    port.clear(QSerialPort::Input);
    return true;
}

} // namespace port_control
