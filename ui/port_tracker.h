// Keeps the port list in step with the devices present, keeps the user's choice of port while
// it is away, and notices when a port whose line was lost comes back.
#pragma once

#include "serial/port_source.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;

class PortTracker : public QObject
{
    Q_OBJECT
public:
    PortTracker(std::unique_ptr<PortSource> source, QComboBox* box, QObject* parent = nullptr);
    ~PortTracker() override;

    // The port the settings file names. When it is absent it stays the choice all the same: it is
    // selected when it appears, and it is what savedChoice() gives until the user picks another.
    // A network port is listed as written.
    void setSavedChoice(const QString& saved);
    QString savedChoice() const;

    // Lists again: ports that came are added and ports that went are removed, the selection is
    // kept, and while a port is open it stays listed and selected whatever the system says.
    void refresh();

    // The selected port: its name, its device path and, where known, its identity.
    PortInfo selected() const;
    // The ports listed now, asked of the system afresh.
    QList<PortInfo> ports();

    // The selected port is open now; this ends any reconnecting.
    void opened();
    // The port was closed by the user: no reconnecting.
    void closed();
    // The open port's line went away. With `reconnect`, lostPortBack() comes each time a port
    // with its identity (or its device path, when it has none) is listed again, until opened()
    // or closed(), or until the user picks another port.
    void lineLost(bool reconnect);
    bool reconnecting() const { return m_lost.has_value(); }

signals:
    // The lost port is listed (and selected) again: time to try opening it.
    void lostPortBack();

private:
    void poll();
    void userPicked(int index);
    void showNames(const QStringList& names, const QString& current);
    bool isLost(const PortInfo& port) const;

    std::unique_ptr<PortSource> m_source;
    QComboBox* m_box;
    QList<PortInfo> m_ports;
    QStringList m_netPorts; // tcp:// and rfc2217:// ports named in the settings, listed after the devices
    QString m_wanted;
    bool m_open = false;
    PortInfo m_openPort;
    std::optional<PortInfo> m_lost;
    QByteArray m_stamp;
    // While reconnecting only: a device that comes back is seen within a second even where no
    // udev tells us so.
    QTimer m_poll;
};
