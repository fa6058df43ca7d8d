// Opening and closing the port from the button or the tray menu.
#include "dialog.h"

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
        closePort();
    else
        openPort();
}

void Dialog::slo_lineLost()
{
    // The worker has ended its run already; close exactly as the user would.
    if (g_portOpen == 1)
        closePort();
}

// At exit, in either state and without a word to the user.
void Dialog::shutDownPort()
{
    m_thread.stopThread();
    m_thread.join();
    m_serialPort.close();
    g_portOpen = 0;
}

void Dialog::closePort()
{
    m_thread.stopThread();
    m_thread.join();
    m_serialPort.close();
    ui.m_port->setEnabled(true);
    ui.m_baud->setEnabled(true);
    ui.m_state->setPixmap(QPixmap(QStringLiteral(":/radio/pic/n.png")));
    ui.m_open->setText(tr("&Open"));
    m_openAction->setText(tr("&Open"));
    notify(tr("Port is closed!"));
    g_portOpen = 0;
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
