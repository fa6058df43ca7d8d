#include "dialog.h"

#include "keys/delivery_queue.h"
#include "notice.h"
#include "port_list.h"
#include "settings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

namespace
{
// 1 while the configuration panel is folded away.
int g_panelCollapsed = 1;
} // namespace

Dialog::Dialog(QWidget* parent) : QDialog(parent)
{
    ui.setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    QSettings file(settings::kFileName, QSettings::IniFormat);
    m_language = settings::readInt(file, settings::kLanguage);
    m_waitTimes = settings::readInt(file, settings::kWaitTimes);
    if (m_language == 1) {
        // Installed before the tray actions are made, so their texts come out translated too.
        m_translator.load(QStringLiteral(":/langu/language/CN.qm"), QString(), QString(), QString());
        QCoreApplication::installTranslator(&m_translator);
        ui.retranslateUi(this);
    }
    m_thread.setSerialPort(&m_serialPort);
    if (m_waitTimes < 1)
        m_waitTimes = 40000;
    m_thread.setWaitTimes(m_waitTimes);
    m_clipboard = QGuiApplication::clipboard();

    for (const QString& name : port_list::availablePortNames())
        ui.m_port->addItem(name);
    // After the ports are listed and after retranslateUi refilled the item lists.
    settings::restoreForm(file, this);
    ui.m_space->hide();
    ui.m_set->hide();
    g_panelCollapsed = 1;

    buildTray();
    m_delivery = new DeliveryQueue(
        m_clipboard,
        [this] {
            return DeliveryForm{ui.m_prefix->text(), ui.m_suffix->text(), ui.m_encoding->currentIndex(),
                                ui.m_end1->currentIndex(), ui.m_end2->currentIndex()};
        },
        this);
    m_delivery->setOptions(settings::readDelivery(file));
    m_notice = new Notice(this);

    connect(ui.m_more, SIGNAL(clicked()), this, SLOT(slo_moreClicked()));
    connect(ui.m_open, SIGNAL(clicked()), this, SLOT(slo_openClicked()));
    connect(&m_thread, SIGNAL(sig_sendCode(char*, int)), this, SLOT(slo_receiveCode(char*, int)));
    connect(m_trayIcon, SIGNAL(activated(QSystemTrayIcon::ActivationReason)), this,
            SLOT(slo_activated(QSystemTrayIcon::ActivationReason)));
    connect(m_openAction, SIGNAL(triggered()), this, SLOT(slo_openClicked()));
    connect(m_quitAction, SIGNAL(triggered()), this, SLOT(close()));
    connect(&m_thread, &SerialThread::sig_lineLost, this, &Dialog::slo_lineLost);
    connectDelivery();
}

Dialog::~Dialog()
{
    shutDownPort();
    delete m_notice;

    QSettings file(settings::kFileName, QSettings::IniFormat);
    settings::save(file, this, m_language, m_waitTimes);
}

void Dialog::slo_moreClicked()
{
    if (g_panelCollapsed == 1) {
        ui.m_space->show();
        ui.m_set->show();
        g_panelCollapsed = 0;
        ui.m_more->setText(QStringLiteral("\uFE3D"));
    } else {
        ui.m_space->hide();
        ui.m_set->hide();
        g_panelCollapsed = 1;
        ui.m_more->setText(QStringLiteral("\uFE3E"));
    }
}

void Dialog::slo_receiveCode(char* str, int len)
{
    Q_UNUSED(len); // the code is read up to its first NUL
    m_thread.acquireBlock();
    m_delivery->enqueue(str);
}

void Dialog::connectDelivery()
{
    connect(m_delivery, &DeliveryQueue::keysUnavailable, this, [this] {
        tell(tr("Keys cannot be sent on this desktop: each code is only put on the clipboard, ready to "
                "paste by hand."));
    });
    connect(m_delivery, &DeliveryQueue::gaveUp, this, [this] {
        tell(tr("The application did not take a code in time, so that code was left out. Later codes go "
                "on as usual."));
    });
    connect(m_delivery, &DeliveryQueue::overflowed, this, [this](int dropped) {
        tell(tr("%1 code(s) came faster than they could be typed and were dropped.").arg(dropped));
    });
    // Codes wait while this dialog has the focus; the note says so without touching the form.
    connect(m_delivery, &DeliveryQueue::waitingForFocus, this, [this](int count) {
        m_notice->showText(
            tr("%1 code(s) waiting: click into the application that should receive them.").arg(count));
    });
    connect(m_delivery, &DeliveryQueue::focusWaitOver, m_notice, &QWidget::hide);
}

void Dialog::tell(const QString& message)
{
    if (isHidden())
        m_trayIcon->showMessage(tr("Warning"), message, QSystemTrayIcon::Information, 3000);
    else
        m_notice->showText(message, 10000);
}
