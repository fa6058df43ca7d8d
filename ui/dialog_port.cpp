// Opening and closing the port from the button or the tray menu.
#include "dialog.h"

#include "delivery/delivery_queue.h"
#include "port_tracker.h"
#include "serial/net_line.h"
#include "serial/port_control.h"
#include "serial/port_problem.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

namespace
{
// 1 while the port is open; the toggle goes by this alone.
int g_portOpen = 0;
} // namespace

bool Dialog::portOpen() const
{
    return g_portOpen == 1 || m_line.state() != ReaderLine::State::Closed;
}

void Dialog::slo_openClicked()
{
    if (g_portOpen == 1)
        closePort(true);
    else
        openPort(true);
}

void Dialog::slo_lineLost()
{
    // The worker has ended its run already; close as the user would, but the codes it read
    // before the line went are still delivered.
    if (g_portOpen == 1)
        closePort(false);
}

void Dialog::slo_lostPortBack()
{
    // Quietly: until the device is really back, an attempt may fail, and the next one follows.
    if (g_portOpen == 0)
        openPort(false);
}

// With readers beyond the dialog's port, the tray's tool tip lists each and its state.
void Dialog::showStates()
{
    QStringList tip{QStringLiteral("Fyro v1.0")};
    if (m_countsInTip && m_counts.read > 0)
        tip << tr("%1 read, %2 delivered, %3 left out, %4 failed")
                   .arg(m_counts.read)
                   .arg(m_counts.delivered)
                   .arg(m_counts.leftOut)
                   .arg(m_counts.failed)
            << tr("last: %1").arg(m_lastScan);
    // A backlog draining: how much of it is still to come.
    if (const int waiting = m_delivery ? m_delivery->waiting() : 0; waiting > 1)
        tip << tr("%n code(s) waiting", nullptr, waiting);
    if (m_readers->isEmpty()) {
        m_trayIcon->setToolTip(tip.join(QLatin1Char('\n')));
        return;
    }
    const QString own = QStringLiteral("%1: %2").arg(
        m_ports->selected().name, !g_portOpen                                       ? tr("closed")
                                  : m_line.state() == ReaderLine::State::Connecting ? tr("connecting")
                                  : m_netDown                                       ? tr("reconnecting")
                                                                                    : tr("open"));
    tip << own << m_readers->states();
    m_trayIcon->setToolTip(tip.join(QLatin1Char('\n')));
}

// At exit, in either state and without a word to the user.
void Dialog::shutDownPort()
{
    m_readers->close();
    m_line.close();
    g_portOpen = 0;
}

void Dialog::closePort(bool byUser)
{
    m_line.close();
    m_netDown = false;
    // The other readers close with the user's Close; a lost line of this one leaves them open.
    if (byUser)
        m_readers->close();
    // Settings saved while the port was open are the line's from now on.
    if (byUser && m_lineWaiting)
        takeUpLine(*std::exchange(m_lineWaiting, std::nullopt));
    // After Close nothing more is typed: the user may be typing by hand already.
    const int dropped = byUser ? m_delivery->dropWaiting() : 0;
    showOpen(false);
    ui.m_state->setPixmap(QPixmap(QStringLiteral(":/radio/pic/n.png")));
    notify(tr("Port is closed!"));
    g_portOpen = 0;
    if (byUser)
        m_ports->closed();
    else
        m_ports->lineLost(m_reconnect);
    if (dropped)
        tell(tr("Close dropped %n code(s) that were still waiting.", nullptr, dropped));
    showStates();
}

bool Dialog::openPort(bool byUser)
{
    const PortInfo port = m_ports->selected();
    const ReaderLine::Opened line = m_line.open(port.name, ui.m_baud->currentText(), m_lineSettings);
    if (line.state == ReaderLine::State::Closed) {
        if (byUser)
            failedToOpen(
                net_line::isNetPort(port.name)
                    ? tr("The system says: %1").arg(line.systemError)
                    : reasonFor(port_problem::diagnose(port.location, line.systemError), port.location));
        return false;
    }
    m_openName = port.name;
    m_openedByUser = byUser;
    if (line.state == ReaderLine::State::Connecting) {
        connecting(byUser);
        return true;
    }
    if (!line.refused.isEmpty()) {
        const QString message = tr("The port did not take %1 from the [line] group of fyro.ini; it is open "
                                   "with the settings it has.")
                                    .arg(line.refused.join(QStringLiteral(", ")));
        say(message);
    }
    opened(port.name, byUser);

    // The line is ours now, but a program that had it open before still reads from it, and
    // whichever reads first gets each code.
    const QList<PortHolder> others = port_problem::otherHolders(port.location);
    if (!others.isEmpty()) {
        QStringList names;
        for (const PortHolder& holder : others)
            names << tr("%1 (process %2)").arg(holder.program).arg(holder.pid);
        const QString warning = tr("Another program has %1 open as well: %2. It may take codes before "
                                   "Fyro sees them; close it first.")
                                    .arg(port.location, names.join(QStringLiteral(", ")));
        say(warning);
    }
    return true;
}

void Dialog::showOpen(bool open)
{
    // While the port is open (or being connected) its choice is locked, and the button closes it.
    ui.m_port->setEnabled(!open);
    ui.m_baud->setEnabled(!open);
    ui.m_open->setText(open ? tr("&Close") : tr("&Open"));
    m_openAction->setText(open ? tr("&Close port") : tr("&Open port"));
}

void Dialog::connecting(bool byUser)
{
    // Close stays at hand while the connection is made; the picture turns once it is. The other
    // readers do not wait for it.
    m_netDown = false;
    if (byUser)
        m_readers->open(ui.m_baud->currentText(), m_openName);
    showOpen(true);
    g_portOpen = 1;
    showStates();
}

void Dialog::connectFailed(const QString& why)
{
    if (m_openedByUser)
        m_readers->close();
    showOpen(false);
    g_portOpen = 0;
    showStates();
    if (m_openedByUser)
        failedToOpen(tr("The system says: %1").arg(why));
}

void Dialog::opened(const QString& name, bool openReaders)
{
    m_openName = name;
    if (openReaders)
        m_readers->open(ui.m_baud->currentText(), m_openName);
    showOpen(true);
    ui.m_state->setPixmap(QPixmap(QStringLiteral(":/radio/pic/y.png")));
    notify(tr("Port is opened!"));
    g_portOpen = 1;
    m_ports->opened();
    showStates();
    m_delivery->prepareKeys();
}

void Dialog::failedToOpen(const QString& reason)
{
    // The old text stays as it was, with the reason on a line of its own.
    const QString message = tr("Open failed") + QLatin1Char('\n') + reason;
    // Also where a log keeps it: the reason is what a helper asks for.
    std::fprintf(stderr, "fyro: %s\n", qPrintable(message));
    if (!isHidden())
        QMessageBox::warning(this, tr("Warning"), message, QMessageBox::Ok, QMessageBox::NoButton);
    notify(message);
}

QString Dialog::reasonFor(const OpenFailure& failure, const QString& location) const
{
    switch (failure.kind) {
    case OpenFailure::NoPort:
        return tr("No serial port is present.");
    case OpenFailure::Missing:
        return tr("The device %1 is not there: is the reader plugged in?").arg(location);
    case OpenFailure::NoPermission:
        if (failure.group == QLatin1String("root") || failure.group == QLatin1String("0"))
            return tr("No permission to use %1: only root may use it. A udev rule must give it to a group "
                      "such as dialout first.")
                .arg(location);
        return tr("No permission to use %1: it belongs to the group %2. Join that group with\n"
                  "sudo usermod -aG %2 $USER\n"
                  "then log out and in again.")
            .arg(location, failure.group);
    case OpenFailure::InUse:
        if (failure.holder.pid)
            return tr("%1 is in use by another program: %2 (process %3).")
                .arg(location, failure.holder.program)
                .arg(failure.holder.pid);
        return tr("%1 is in use by another program.").arg(location);
    case OpenFailure::LockFailed:
        return tr("The lock for %1 cannot be taken: no lock file can be made in %2.")
            .arg(location, failure.detail);
    case OpenFailure::Other:
        break;
    }
    return tr("The system says: %1").arg(failure.detail);
}
