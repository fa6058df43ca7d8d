// Names of the serial ports present, in the order the system lists them.
#pragma once

#include <QStringList>
#include <functional>

namespace port_list
{

QStringList availablePortNames();

// Lets tests stand in for the machine's ports; an empty function restores the real list.
void setSourceForTesting(std::function<QStringList()> source);

} // namespace port_list
