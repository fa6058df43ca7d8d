/*
 * Lists the serial ports through QSerialPortInfo, gives them identities that outlive a change of
 * device name where one can be had, and signals when udev reports a tty event. The signal carries
 * no details, so a listener calls ports() again; stamp() offers a cheap comparison of directory
 * times instead. Listing does not depend on the udev monitor, and findByUsb searches a list
 * already fetched.
 */
#include "port_source.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSerialPortInfo>
#include <QSocketNotifier>

#include <libudev.h>
#include <sys/stat.h>

namespace
{

// by-id links are made by udev for USB and some other devices; their names carry the maker,
// the model and the serial number, so they are the best identity there is.
QHash<QString, QString> byIdNames()
{
    // Keyed by the real device path, such as /dev/ttyUSB0, with the link's file name as the value;
    // empty where the directory does not exist.
    QHash<QString, QString> names;
    const QDir dir(QStringLiteral("/dev/serial/by-id"));
    // The links lead to device nodes, which QDir lists only with the System filter.
    for (const QFileInfo& link : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        names.insert(link.canonicalFilePath(), link.fileName());
    return names;
}

class SystemPortSource : public PortSource
{
public:
    SystemPortSource()
    {
        m_udev = udev_new();
        if (!m_udev)
            return;
        // "udev", not "kernel": its events come after the rules have set the group and the
        // by-id links, so a port announced is ready to open.
        m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
        // A failure here leaves m_notifier null: ports() and stamp() still work, but changed() is
        // not emitted.
        if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "tty", nullptr) < 0 ||
            udev_monitor_enable_receiving(m_monitor) < 0)
            return;
        m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            bool any = false;
            // Emptying the socket turns a burst of queued events into one signal; events left
            // unread would make the notifier fire again.
            while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
                udev_device_unref(device);
                any = true;
            }
            if (any)
                emit changed();
        });
    }

    ~SystemPortSource() override
    {
        // The notifier goes first because it watches the monitor's descriptor, which the last
        // unref closes.
        delete m_notifier;
        if (m_monitor)
            udev_monitor_unref(m_monitor);
        if (m_udev)
            udev_unref(m_udev);
    }

    static QString described(const QSerialPortInfo& info)
    {
        const QString maker = info.manufacturer().trimmed();
        const QString model = info.description().trimmed();
        // Avoids naming the maker twice: "Acme" with "Acme Reader" gives "Acme Reader". An empty
        // maker also passes this test, leaving the model alone.
        if (model.startsWith(maker))
            return model;
        return (maker + QLatin1Char(' ') + model).trimmed();
    }

    QList<PortInfo> ports() override
    {
        const QHash<QString, QString> byId = byIdNames();
        QList<PortInfo> list;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
            PortInfo port{info.portName(), info.systemLocation(), QString(), described(info)};
            // Both sides are canonical paths, so the lookup holds even if the location is itself a
            // link.
            const QString link = byId.value(QFileInfo(port.location).canonicalFilePath());
            if (!link.isEmpty())
                port.identity = QStringLiteral("by-id:") + link;
            else if (info.hasVendorIdentifier() && info.hasProductIdentifier() &&
                     !info.serialNumber().isEmpty())
                // Without a serial number two readers of one model would be taken for each other.
                port.identity = QStringLiteral("usb:%1:%2:%3")
                                    .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                                    .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'))
                                    .arg(info.serialNumber());
            // Filled even when a by-id link supplied the identity, so findByUsb can still match
            // the port. Numbers are padded to four hex digits, 0x67b becoming "067b", and a
            // missing serial number leaves a trailing colon.
            if (info.hasVendorIdentifier() && info.hasProductIdentifier())
                port.usb = QStringLiteral("%1:%2:%3")
                               .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                               .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'))
                               .arg(info.serialNumber());
            list << port;
        }
        return list;
    }

    // A device node that comes or goes changes its directory.
    QByteArray stamp() override
    {
        QByteArray s;
        for (const char* dir : {"/dev", "/dev/serial/by-id"}) {
            struct stat st = {};
            ::stat(dir, &st);
            // A directory that cannot be read keeps the zeroed times and adds "0.0 ", so its later
            // appearance changes the stamp too.
            s += QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
                 QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' ';
        }
        return s;
    }

private:
    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace

std::unique_ptr<PortSource> makeSystemPortSource()
{
    return std::make_unique<SystemPortSource>();
}

QString findByUsb(const QList<PortInfo>& ports, const QString& identity)
{
    // Drops the "usb:" prefix, which the caller must have checked: "usb:1a86:7523" becomes two
    // parts, and fewer than two match nothing.
    const QStringList want = identity.mid(4).split(QLatin1Char(':'));
    if (want.size() < 2)
        return QString();
    for (const PortInfo& port : ports) {
        const QStringList has = port.usb.split(QLatin1Char(':'));
        if (has.size() < 3 || has[0].compare(want[0], Qt::CaseInsensitive) != 0 ||
            has[1].compare(want[1], Qt::CaseInsensitive) != 0)
            continue;
        // A serial number may itself contain colons, so everything from the third part on is
        // joined again. Unlike the vendor and product, it is compared case-sensitively.
        if (want.size() < 3 || want.mid(2).join(QLatin1Char(':')) == has.mid(2).join(QLatin1Char(':')))
            return port.location;
    }
    return QString();
}
