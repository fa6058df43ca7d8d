// Opening and closing the port from the button or the tray menu.
#include "dialog.h"

#include "keys/delivery_queue.h"
#include "serial/port_control.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace
{
// 1 while the port is open; the toggle goes by this alone.
int g_portOpen = 0;
} // namespace

void Dialog::slo_openClicked()
{
    if (g_portOpen == 1)
        closePort(true);
    else
        openPort();
}

void Dialog::slo_lineLost()
{
    // The worker has ended its run already; close as the user would, but the codes it read
    // before the line went are still delivered.
    if (g_portOpen == 1)
        closePort(false);
}

// At exit, in either state and without a word to the user.
void Dialog::shutDownPort()
{
    m_thread.stopThread();
    m_thread.join();
    m_serialPort.close();
    g_portOpen = 0;
}

void Dialog::closePort(bool byUser)
{
    m_thread.stopThread();
    m_thread.join();
    m_serialPort.close();
    // After Close nothing more is typed: the user may be typing by hand already.
    const int dropped = byUser ? m_delivery->dropWaiting() : 0;
    ui.m_port->setEnabled(true);
    ui.m_baud->setEnabled(true);
    ui.m_state->setPixmap(QPixmap(QStringLiteral(":/radio/pic/n.png")));
    ui.m_open->setText(tr("&Open"));
    m_openAction->setText(tr("&Open"));
    notify(tr("Port is closed!"));
    g_portOpen = 0;
    if (dropped)
        tell(tr("Close dropped %1 code(s) that were still waiting.").arg(dropped));
}

void Dialog::openPort()
{
    if (!port_control::openPort(m_serialPort, ui.m_port->currentText(), ui.m_baud->currentText())) {
        if (!isHidden())
            QMessageBox::information(this, tr("Warning"), tr("Open failed"), QMessageBox::Ok,
                                     QMessageBox::NoButton);
        notify(tr("Open failed"));
        return;
    }
    m_thread.startReading();
    ui.m_port->setEnabled(false);
    ui.m_baud->setEnabled(false);
    ui.m_state->setPixmap(QPixmap(QStringLiteral(":/radio/pic/y.png")));
    ui.m_open->setText(tr("&Close"));
    m_openAction->setText(tr("&Close"));
    notify(tr("Port is opened!"));
    g_portOpen = 1;
}
