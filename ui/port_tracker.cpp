#include "port_tracker.h"

#include "port_combo.h"

#include "serial/net_line.h"
#include "serial/port_control.h"

#include <QComboBox>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr int kPollMs = 500;

// Whether a device answers at this node at all; a hung-up or vanished one does not. Much
// cheaper than a full open attempt with its lock file.
bool answers(const QString& location)
{
    const int fd =
        ::open(QFile::encodeName(location).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno != ENOENT && errno != ENXIO && errno != ENODEV && errno != EIO;
}

QString locationOf(const QString& name)
{
    if (net_line::isNetPort(name))
        return name;
    return port_control::deviceLocation(name);
}
} // namespace

PortTracker::PortTracker(std::unique_ptr<PortSource> source, QComboBox* box, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_box(box)
{
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &PortTracker::poll);
    connect(m_source.get(), &PortSource::changed, this, &PortTracker::refresh);
    // Only a choice the user makes in the list, never one made here, replaces the saved one.
    connect(m_box, QOverload<int>::of(&QComboBox::activated), this, &PortTracker::userPicked);
}

PortTracker::~PortTracker() = default;

void PortTracker::setSavedChoice(const QString& saved)
{
    m_wanted = saved;
    // A network reader is no device the system lists: it stays in the list as written.
    if (net_line::isNetPort(saved) && !m_netPorts.contains(saved)) {
        m_netPorts << saved;
        refresh();
    }
    const int index = m_box->findText(saved, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_box->setCurrentIndex(index);
}

QString PortTracker::savedChoice() const
{
    return m_wanted.isEmpty() ? m_box->currentText() : m_wanted;
}

void PortTracker::refresh()
{
    m_stamp = m_source->stamp();
    m_ports = m_source->ports();
    QStringList names;
    for (const PortInfo& port : m_ports)
        names << port.name;
    names << m_netPorts;
    const QString current = m_box->currentText();
    if (m_open) {
        // The open port stays as it is until it is closed, listed or not.
        if (!names.contains(current))
            names.insert(qMin(m_box->currentIndex(), names.size()), current);
        showNames(names, current);
        return;
    }
    const PortInfo* back = nullptr;
    if (m_lost)
        for (const PortInfo& port : m_ports)
            if (isLost(port))
                back = &port;
    QString want;
    if (back) {
        // It may have come back under another name; the choice follows the device.
        want = back->name;
        m_wanted = want;
    } else if (names.contains(m_wanted)) {
        want = m_wanted;
    } else if (names.contains(current)) {
        want = current;
    } else {
        want = names.value(0);
    }
    showNames(names, want);
    if (back)
        emit lostPortBack();
}

void PortTracker::showNames(const QStringList& names, const QString& current)
{
    // Item by item, so an open list does not jump and an unchanged one is not touched.
    for (int i = m_box->count() - 1; i >= 0; --i)
        if (!names.contains(m_box->itemText(i)))
            m_box->removeItem(i);
    for (int i = 0; i < names.size(); ++i) {
        if (m_box->itemText(i) == names[i])
            continue;
        const int at = m_box->findText(names[i], Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at >= 0)
            m_box->removeItem(at);
        m_box->insertItem(i, names[i]);
        // A network address may be longer than the fixed dialog shows.
        if (m_netPorts.contains(names[i]))
            m_box->setItemData(i, names[i], Qt::ToolTipRole);
    }
    // The device's maker and model beside its name in the list, and as its tool tip; the item's
    // text, which is what is saved, stays the name.
    for (const PortInfo& port : m_ports) {
        const int at = m_box->findText(port.name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at >= 0 && !port.description.isEmpty()) {
            m_box->setItemData(at, port.description, PortCombo::kDescriptionRole);
            m_box->setItemData(at, QStringLiteral("%1: %2").arg(port.location, port.description),
                               Qt::ToolTipRole);
        }
    }
    const int index = m_box->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0 && index != m_box->currentIndex())
        m_box->setCurrentIndex(index);
}

void PortTracker::poll()
{
    if (!m_lost)
        return;
    // A listing costs milliseconds, twice a second for as long as the device stays away; list
    // only when something came or went. A device known by its path alone is simply tried again
    // while its node is there.
    if (m_source->stamp() != m_stamp) {
        refresh();
        return;
    }
    const int index = m_box->findText(m_lost->name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (m_lost->identity.isEmpty() && index >= 0 && answers(m_lost->location)) {
        m_box->setCurrentIndex(index);
        emit lostPortBack();
    }
}

bool PortTracker::isLost(const PortInfo& port) const
{
    return m_lost->identity.isEmpty() ? port.location == m_lost->location : port.identity == m_lost->identity;
}

PortInfo PortTracker::selected() const
{
    const QString name = m_box->currentText();
    if (m_open && name == m_openPort.name)
        return m_openPort;
    for (const PortInfo& port : m_ports)
        if (port.name == name)
            return port;
    return PortInfo{name, name.isEmpty() ? QString() : locationOf(name), QString(), QString()};
}

void PortTracker::opened()
{
    m_openPort = selected();
    m_open = true;
    m_lost.reset();
    m_poll.stop();
}

void PortTracker::closed()
{
    m_open = false;
    m_lost.reset();
    m_poll.stop();
    refresh();
}

void PortTracker::lineLost(bool reconnect)
{
    m_open = false;
    // Gone from the list if it went with its device. Looked for again only from the next poll
    // or device event on, so a line that drops as soon as it opens is not tried in a tight loop.
    refresh();
    if (reconnect) {
        m_lost = m_openPort;
        m_poll.start();
    }
}

void PortTracker::userPicked(int index)
{
    m_wanted = m_box->itemText(index);
    if (m_lost && m_wanted != m_lost->name) {
        m_lost.reset();
        m_poll.stop();
    }
}

QList<PortInfo> PortTracker::ports()
{
    return m_source->ports();
}
