// The tray icon: hiding into it on minimise, coming back on a click, balloons.
#include "dialog.h"

#include <QAction>
#include <QEvent>
#include <QMenu>

void Dialog::buildTray()
{
    m_openAction = new QAction(tr("&Open"), this);
    m_quitAction = new QAction(tr("&Quit"), this);
    m_trayMenu = new QMenu(this);
    m_trayMenu->addAction(m_openAction);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_quitAction);
    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setIcon(QIcon(QStringLiteral(":/logo/pic/f.png")));
    m_trayIcon->setToolTip(QStringLiteral("Fyro v1.0"));
    m_trayIcon->setContextMenu(m_trayMenu);
}

void Dialog::startInTray()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_trayIcon->setVisible(true);
    else
        showMinimized();
}

void Dialog::changeEvent(QEvent* e)
{
    // Without a tray the dialog stays an ordinary minimised window, so it can still be reached;
    // the check is made at every minimise, so a tray that appears later is used from then on.
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) &&
        QSystemTrayIcon::isSystemTrayAvailable()) {
        hide();
        m_trayIcon->setVisible(true);
    }
    QWidget::changeEvent(e);
}

void Dialog::slo_activated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger)
        return;
    showNormal();
    setFocus(Qt::OtherFocusReason);
    m_trayIcon->setVisible(false);
}

void Dialog::notify(const QString& message)
{
    m_trayIcon->showMessage(tr("Port State"), message, QSystemTrayIcon::Information, 3000);
}
