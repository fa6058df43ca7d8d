// The tray icon: hiding into it on minimise, coming back on a click, balloons.
#include "dialog.h"
#include "notice.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>

void Dialog::buildTray()
{
    // The menu says what each item does: "Open" beside a tray icon could mean the window.
    m_showAction = new QAction(tr("&Show"), this);
    m_openAction = new QAction(tr("&Open port"), this);
    // Only where a reader answers when asked (ask= in fyro.ini).
    m_askAction = new QAction(tr("As&k now"), this);
    m_askAction->setVisible(m_readers && m_readers->anyAsked());
    m_scansAction = new QAction(tr("Sc&ans\u2026"), this);
    m_settingsAction = new QAction(tr("Se&ttings\u2026"), this);
    m_helpAction = new QAction(tr("&Help"), this);
    m_aboutAction = new QAction(tr("A&bout Fyro"), this);
    m_quitAction = new QAction(tr("&Quit"), this);
    m_trayMenu = new QMenu(this);
    m_trayMenu->addAction(m_showAction);
    m_trayMenu->addAction(m_openAction);
    m_trayMenu->addAction(m_askAction);
    m_trayMenu->addAction(m_scansAction);
    m_trayMenu->addAction(m_settingsAction);
    m_trayMenu->addAction(m_helpAction);
    m_trayMenu->addAction(m_aboutAction);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_quitAction);
    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setIcon(QIcon(QStringLiteral(":/logo/pic/f.png")));
    m_trayIcon->setToolTip(QStringLiteral("Fyro v1.0"));
    m_trayIcon->setContextMenu(m_trayMenu);
    m_balloons = new Balloons(m_trayIcon);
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

void Dialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && portOpen()) {
        showMinimized(); // changeEvent takes it into the tray where there is one
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool Dialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Dialog::slo_activated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger)
        showFromTray();
}

void Dialog::showFromTray()
{
    showNormal();
    setFocus(Qt::OtherFocusReason);
    m_trayIcon->setVisible(false);
}

void Dialog::notify(const QString& message)
{
    m_balloons->show(tr("Port State"), message, QSystemTrayIcon::Information, kPortStateMs);
}
