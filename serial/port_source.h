// The serial ports present, and word when that changes.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

struct PortInfo {
    QString name;     // what the port list shows, such as ttyUSB0
    QString location; // the device path, such as /dev/ttyUSB0
    // What stays the same when the device is plugged again, possibly under another name: its
    // /dev/serial/by-id name, or USB vendor, product and serial number. Empty when unknown.
    QString identity;
    // Its maker and model where the system knows them (udev's names from the USB database, else
    // the device's own strings), such as "Prolific Technology, Inc. PL2303 Serial Port"; shown
    // beside the name, never saved.
    QString description;
    // Its USB vendor and product, and serial number where it has one: "1a86:7523:5A3B1F" or
    // "1a86:7523:"; empty for a port that is no USB device.
    QString usb = QString();
};

// The location of the port `identity` names by its identity, usb:VID:PID or usb:VID:PID:SERIAL (hex,
// in any case); empty where no such port is listed. The first of several of one model is taken
// where no serial number is given.
QString findByUsb(const QList<PortInfo>& ports, const QString& identity);
// Whether a port is named by its USB identity.
inline bool namesUsbDevice(const QString& port)
{
    return port.startsWith(QLatin1String("usb:"));
}

class PortSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // In the order the system lists them. Costs milliseconds where there is no udev.
    virtual QList<PortInfo> ports() = 0;
    // Cheap to get, and different whenever a port may have come or gone since the last call.
    virtual QByteArray stamp() = 0;

signals:
    // A port may have come or gone; list again to see which.
    void changed();
};

// The machine's ports, watched through udev where it runs. Where it does not, `changed` never
// comes and the list is only as fresh as the last call to `ports`.
std::unique_ptr<PortSource> makeSystemPortSource();
