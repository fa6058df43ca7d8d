/*
 * Gives the system's serial port names, or those of a replacement function when one is set; both
 * public functions reach it through one static object.
 */
#include "port_list.h"

#include <QSerialPortInfo>

namespace port_list
{
namespace
{
std::function<QStringList()>& source()
{
    static std::function<QStringList()> s;
    return s;
}
} // namespace

QStringList availablePortNames()
{
    if (source())
        return source()();
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return names;
}

void setSourceForTesting(std::function<QStringList()> source_)
{
    source() = std::move(source_);
}

} // namespace port_list
