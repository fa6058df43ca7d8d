/*
 * Ties the form, the serial thread, the further readers and the tray to one delivery queue. Codes
 * from the form's port come in through slo_receiveCode, those of the other readers by the
 * MoreReaders signal, and the queue's finished signal then feeds the Scans window, log, journal,
 * forwarder and followScan. The constructor's order matters, since later steps use objects made by
 * earlier ones. Saved settings pass through useSettings and takeUpLine again, the line part put
 * off while a port is open. User messages go through tell, or through say when stderr gets them
 * too.
 */
#include "dialog.h"
#include "forwarder.h"
#include "scan_sounds.h"
#include "scans_window.h"
#include "settings_window.h"

#include "config.h"
#include "delivery/code_journal.h"
#include "delivery/code_log.h"
#include "delivery/code_page.h"
#include "delivery/control_names.h"
#include "delivery/delivery_queue.h"
#include "notice.h"
#include "port_combo.h"
#include "port_tracker.h"
#include "scan_notes.h"
#include "serial/silence_framer.h"
#include "settings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace
{
// 1 while the configuration panel is folded away.
int g_panelCollapsed = 1;
} // namespace

// The dialog whose choices are still to be saved if the process ends without its destructor. The
// constructor sets it and saveSettings clears it, so it does not outlive the dialog it points to.
Dialog* Dialog::s_unsaved = nullptr;

Dialog::Dialog(DeliveryKit keys, std::unique_ptr<PortSource> ports, QWidget* parent) : QDialog(parent)
{
    ui.setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // With a fixed size constraint the window follows its layout's size hint, so it grows and
    // shrinks by itself as slo_moreClicked shows and hides the panel.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    const settings::Config config = settings::load(settings::kFileName);
    QStringList problems; // said once the dialog is up
    m_language = config.language;
    m_waitTimes = config.waitTimes;
    if (m_language == 1)
        useChinese();
    else if (m_plurals.load(QStringLiteral(":/langu/language/EN.qm")))
        QCoreApplication::installTranslator(&m_plurals); // "1 code", "2 codes"
    m_thread.setSerialPort(&m_serialPort);
    // The default has to be in place before setUpPorts, which hands m_waitTimes to the other
    // readers as well. It is also the value saveSettings writes: a stored 0 comes back as 40000.
    if (m_waitTimes < 1)
        m_waitTimes = 40000;
    m_thread.setWaitTimes(m_waitTimes);

    // Runs before setUpDelivery, because the queue's source lookup and its connection to the
    // readers need m_readers to exist.
    setUpPorts(config, std::move(ports), &problems);
    ui.m_space->hide();
    ui.m_set->hide();
    g_panelCollapsed = 1;
    ui.m_prefix->installEventFilter(this);
    ui.m_suffix->installEventFilter(this);

    buildTray();
    // Copied out first: keys is moved into the queue two lines down, and sayWayProblems still
    // needs the way at the end.
    const WayChoice way = keys.way;
    m_wayName = way_in::wayName(way.way);
    // Makes m_delivery and m_notes, on which buildScans, connectDelivery and sayWayProblems
    // depend. Those calls cannot be moved above it.
    setUpDelivery(std::move(keys), config, &problems);
    m_notice = new Notice(this);
    buildScans();
    connectSignals();
    connectDelivery();

    // An end without the destructor (the X server gone: the platform ends the process at once)
    // still saves the choices of this run.
    static const bool registered = std::atexit(&Dialog::saveAtAbruptExit) == 0;
    // A function static is set up once per process, so a second dialog does not register the
    // handler again. The handler finds its dialog through s_unsaved instead.
    Q_UNUSED(registered);
    s_unsaved = this;

    sayWayProblems(way, &problems);
    if (config.fileProblem.isEmpty()) {
        // Tried just when the name is usable. Otherwise fileProblem already says that nothing is
        // saved there, and a second message would repeat it.
        const QString why = settings::writeProblem(settings::kFileName);
        if (!why.isEmpty())
            problems << tr("The settings cannot be saved (%1): changes made now are lost at exit.").arg(why);
    } else {
        // Put in front of the problems gathered so far, since it explains why none of the file's
        // settings took effect.
        problems.prepend(config.fileProblem);
    }
    // [line] open=1: the port opens as Open would open it, a failure said as for Open.
    if (config.line.openAtStart)
        QTimer::singleShot(0, this, [this] { openPort(true); });
    if (!problems.isEmpty()) {
        const QString text = problems.join(QLatin1Char('\n'));
        std::fprintf(stderr, "fyro: %s\n", qPrintable(text));
        // Shown from the event loop, when the constructor is done and the caller has had the
        // chance to show the dialog; tell picks balloon or notice by whether it is hidden. The
        // text is captured by value because the local string is gone by then.
        QTimer::singleShot(0, this, [this, text] { tell(text); });
    }
}

void Dialog::useChinese()
{
    // Installed before the tray actions are made, so their texts come out translated too.
    if (m_translator.load(QStringLiteral(":/langu/language/CN.qm"), QString(), QString(), QString())) {
        // The translator must be installed before retranslateUi, which looks the texts up again;
        // setupUi has already filled the form in English.
        QCoreApplication::installTranslator(&m_translator);
        ui.retranslateUi(this);
    } else {
        // Built in, so this is a broken build rather than anything the user can mend.
        std::fprintf(stderr, "fyro: the Chinese catalogue could not be loaded; the texts stay English\n");
    }
}

void Dialog::setUpPorts(const settings::Config& config, std::unique_ptr<PortSource> ports,
                        QStringList* problems)
{
    // The tracker takes over the port source and fills the form's port list. It is a child of the
    // dialog, so it is still there when the destructor body asks it for the saved choice.
    m_ports = new PortTracker(std::move(ports), ui.m_port, this);
    m_ports->refresh();
    // After the ports are listed and after retranslateUi refilled the item lists.
    settings::restoreForm(config.form, this);
    m_ports->setSavedChoice(config.form.value(QStringLiteral("/comm/port")));
    // What the administrator fixed is shown, and cannot be changed here.
    m_locks = config.locks;
    *problems << config.lockProblems;
    // Each path is group/key as in fyro.ini and is split at the slash for the lock test:
    // "comm/port" is looked up as group "comm", key "port". A new lockable field needs a row here,
    // or it stays editable although it is locked.
    const QList<std::pair<const char*, QWidget*>> fields{
        {"comm/port", ui.m_port},       {"comm/baud", ui.m_baud},       {"config/encoding", ui.m_encoding},
        {"config/prefix", ui.m_prefix}, {"config/suffix", ui.m_suffix}, {"config/endkey1", ui.m_end1},
        {"config/endkey2", ui.m_end2}};
    for (const auto& [path, widget] : fields) {
        const QString key = QLatin1String(path);
        if (settings::isLocked(m_locks, key.section(QLatin1Char('/'), 0, 0),
                               key.section(QLatin1Char('/'), 1))) {
            widget->setEnabled(false);
            widget->setToolTip(tr("Set by your administrator"));
        }
    }
    *problems << config.lineProblems;
    m_readers = new MoreReaders(m_waitTimes, this);
    // The readers ask for the ports through this call when they need them, so they see the
    // tracker's current list and not the one from start.
    m_readers->setPortList([this] { return m_ports->ports(); });
    takeUpLine(config);
}

void Dialog::takeUpLine(const settings::Config& config)
{
    // Called at start and again for changed settings, but not while a line is in use: it replaces
    // the frame and the set of readers under whatever is open.
    m_reconnect = config.reconnect;
    const settings::LineOptions& line = config.line;
    m_lineSettings = line.settings;
    m_lineFrame = line.frame;
    m_thread.setFrame(line.frame);
    m_readers->setReaders(config.readers);
    if (m_askAction) // the tray is built after the first readers
        m_askAction->setVisible(m_readers->anyAsked());
    // A rate of its own stands in the list, chosen, while the file names it.
    if (line.settings.baud > 0) {
        // This comes after restoreForm and so wins over the saved rate. With 12345 in the file and
        // no such item, the item is added first, because setCurrentText on a list that cannot be
        // edited does nothing for a text it does not hold. A rate of 0 leaves the user's choice
        // alone.
        const QString rate = QString::number(line.settings.baud);
        if (ui.m_baud->findText(rate) < 0)
            ui.m_baud->addItem(rate);
        ui.m_baud->setCurrentText(rate);
    }
}

void Dialog::setUpDelivery(DeliveryKit keys, const settings::Config& config, QStringList* problems)
{
    // The form is read through this callback, so a changed prefix, suffix, encoding or end key
    // needs no separate notice to the queue.
    m_delivery = new DeliveryQueue(
        std::move(keys),
        [this] {
            return DeliveryForm{ui.m_prefix->text(), ui.m_suffix->text(), ui.m_encoding->currentIndex(),
                                ui.m_end1->currentIndex(), ui.m_end2->currentIndex()};
        },
        this);
    m_notes = new ScanNotes(m_delivery, this);
    *problems << config.dataProblems << config.extrasProblems;
    // Tells the queue where a code came from. Number 0 is the port chosen in the form, with no
    // reader settings of its own; other numbers are looked up in m_readers. A number that has no
    // reader now, for instance after the settings changed, gives an empty CodeSource and not a
    // null dereference.
    m_delivery->setSources([this](int number) {
        if (!number)
            return CodeSource{m_openName,  settings::frameName(m_lineFrame), {}, std::nullopt, false,
                              std::nullopt};
        const MoreReaders::Config* reader = m_readers->config(number);
        return reader ? CodeSource{reader->port,   settings::frameName(reader->frame), *reader,
                                   reader->format, hidpos::isHidPosPort(reader->port), reader->destination}
                      : CodeSource{};
    });
    connect(m_readers, &MoreReaders::code, m_delivery, &DeliveryQueue::enqueue);
    useSettings(config, problems);
}

void Dialog::useSettings(const settings::Config& config, QStringList* problems)
{
    // All of this is applied at start and again after the settings window saves, so each step must
    // also undo what an earlier call set up. Options, rules and profiles are replaced; the log,
    // journal and forwarder are taken down and made anew.
    m_delivery->setOptions(config.delivery);
    const settings::Extras& extras = config.extras;
    m_delivery->setRules(extras.rules);
    m_delivery->setProfiles(extras.profiles);
    m_notesEvery = extras.notesEvery;
    m_countsInTip = extras.countsInTip;
    // A ScanSounds already there is kept while sounds stay on. When they are turned off the
    // pointer is nulled along with the delete, because followScan tests it before it plays.
    if (extras.sounds && !m_sounds)
        m_sounds = new ScanSounds(this);
    else if (!extras.sounds)
        delete std::exchange(m_sounds, nullptr);
    useLog(extras.logFile, problems);
    useJournal(extras.journal);
    useForward(extras, problems);
    useCodePage(config.codePage, problems);
}

void Dialog::useForward(const settings::Extras& extras, QStringList* problems)
{
    // Deleting the old forwarder also drops its connections, so a repeated call does not send a
    // code twice. The pointer is null from here until a new one is made, which is the state left
    // when no address is set.
    delete std::exchange(m_forwarder, nullptr);
    if (extras.forwardHttp.isEmpty())
        return;
    m_forwarder = new Forwarder(QUrl(extras.forwardHttp), extras.outboxFile, extras.outboxBound, this);
    QString why;
    // The signals are connected after a successful start. A forwarder that fails here is deleted
    // again and receives no code, while delivery itself goes on.
    if (!m_forwarder->start(&why)) {
        *problems << tr("Codes cannot be sent on to %1 (%2): none is.").arg(extras.forwardHttp, why);
        delete std::exchange(m_forwarder, nullptr);
        return;
    }
    connect(m_forwarder, &Forwarder::said, this, &Dialog::say);
    connect(m_delivery, &DeliveryQueue::finished, m_forwarder, &Forwarder::add);
}

void Dialog::useJournal(int journal)
{
    // The connection goes before the journal does, since its lambda dereferences m_journal without
    // a test. At the first call the handle is empty and disconnect does nothing.
    disconnect(m_journalled);
    m_journal.reset();
    if (!journal)
        return;
    // 0 has returned above and leaves the journal off; 2 has codes written, and any other value
    // has them left out.
    m_journal =
        std::make_unique<CodeJournal>(journal == 2 ? CodeJournal::Codes::Written : CodeJournal::Codes::Left);
    m_journalled = connect(m_delivery, &DeliveryQueue::finished, this,
                           [this](const Scan& scan) { m_journal->write(scan); });
}

void Dialog::useLog(const QString& file, QStringList* problems)
{
    disconnect(m_log);
    if (file.isEmpty())
        return;
    // The log is owned by the lambda connected below, so it lives as long as that connection.
    // Disconnecting m_log at the next call therefore lets go of the old log, and if open fails
    // nothing is connected and it goes at the end of this function.
    auto log = std::make_shared<CodeLog>();
    QString why;
    if (log->open(file, &why))
        m_log = connect(m_delivery, &DeliveryQueue::finished, this, [this, log](const Scan& scan) {
            QString problem;
            // A failed write is passed to m_notes, which reports it by recordFailed; the
            // connection stays, so the next code is tried again.
            if (!log->write(scan, &problem))
                m_notes->logFailed(problem);
        });
    else
        *problems << tr("The record of codes cannot be written (%1): no code is recorded.").arg(why);
}

void Dialog::useCodePage(const QString& codePage, QStringList* problems)
{
    if (!code_page::setAnsi(codePage.toLatin1()))
        *problems << tr("The code page %1 named in fyro.ini is not known here: ANSI codes are decoded "
                        "with the locale's, %2.")
                         .arg(settings::shortened(codePage), QString::fromLatin1(code_page::ansiName()));
}

void Dialog::showSettings()
{
    // A window already open is brought to the front, with its unsaved edits kept. A new one gets
    // the port names as they are listed now, while the open windows are asked for through the
    // callback whenever it needs them.
    if (!m_settingsWindow) {
        QStringList ports;
        for (int i = 0; i < ui.m_port->count(); ++i)
            ports << ui.m_port->itemText(i);
        m_settingsWindow =
            new SettingsWindow(settings::kFileName, {ports, [this] { return m_delivery->openWindows(); }});
        m_settingsWindow->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_settingsWindow, &SettingsWindow::saved, this, &Dialog::takeUpSettings);
    }
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

void Dialog::takeUpSettings()
{
    // The whole file is read again, so the merge with the administrator's values is done afresh.
    // Delivery settings apply at once, even with a port open. Line settings wait in m_lineWaiting
    // if the form's port is open or other readers are wanted; a second save before Close
    // overwrites the waiting ones, so the latest count.
    const settings::Config config = settings::load(settings::kFileName);
    QStringList problems = config.lineProblems + config.dataProblems + config.extrasProblems;
    useSettings(config, &problems);
    // A reader's line is set as it opens: what is open now keeps its settings until Close.
    if (portOpen() || m_readers->wanted())
        m_lineWaiting = config;
    else
        takeUpLine(config);
    showStates();
    if (!problems.isEmpty())
        say(problems.join(QLatin1Char('\n')));
}

void Dialog::connectSignals()
{
    connect(ui.m_more, SIGNAL(clicked()), this, SLOT(slo_moreClicked()));
    connect(ui.m_open, SIGNAL(clicked()), this, SLOT(slo_openClicked()));
    connect(&m_thread, SIGNAL(sig_sendCode(char*, int)), this, SLOT(slo_receiveCode(char*, int)));
    connect(m_trayIcon, SIGNAL(activated(QSystemTrayIcon::ActivationReason)), this,
            SLOT(slo_activated(QSystemTrayIcon::ActivationReason)));
    connect(m_openAction, SIGNAL(triggered()), this, SLOT(slo_openClicked()));
    connect(m_showAction, &QAction::triggered, this, &Dialog::showFromTray);
    // Closing a hidden window does not end the event loop with every Qt, so Quit says so itself.
    connect(m_quitAction, &QAction::triggered, this, [this] {
        close();
        QCoreApplication::quit();
    });
    connect(m_readers, &MoreReaders::said, this, &Dialog::say);
    connect(m_readers, &MoreReaders::stateChanged, this, &Dialog::showStates);
    connect(&m_thread, &SerialThread::sig_lineLost, this, &Dialog::slo_lineLost);
    // The other readers were opened as the connection began.
    connect(&m_line, &ReaderLine::connected, this, [this] { opened(m_openName, false); });
    connect(&m_line, &ReaderLine::connectFailed, this, &Dialog::connectFailed);
    // A network reader's connection is made again by the reader thread itself; the port stays open.
    connect(&m_thread, &SerialThread::sig_netLost, this, [this] {
        // Just a mark for the state display: the port is not shut here, and sig_netBack clears the
        // mark again.
        m_netDown = true;
        say(tr("%1 was lost; it is opened again when it comes back.").arg(m_ports->selected().name));
        showStates();
    });
    connect(&m_thread, &SerialThread::sig_lineResynced, this, [this] {
        // exchange sets the flag and returns its old value, so the first event speaks and repeats
        // stay silent while the flag is set. The stopped-while-reading message below works the
        // same way with its own flag.
        if (!std::exchange(m_toldResynced, true))
            say(MoreReaders::resyncedText(m_openName));
    });
    connect(&m_thread, &SerialThread::sig_stoppedWhileReading, this, [this] {
        if (!std::exchange(m_toldStopped, true))
            say(MoreReaders::stoppedText(m_openName));
    });
    connect(&m_thread, &SerialThread::sig_netBack, this, [this] {
        m_netDown = false;
        showStates();
    });
    connect(&m_thread, &SerialThread::sig_codeTooLong, this, [this](qint64 bytes) {
        tell(tr("A code of %1 bytes came from the reader, more than the %2 one code may have: it was left "
                "out whole.")
                 .arg(bytes)
                 .arg(SilenceFramer::kMaxCode));
    });
    connect(m_ports, &PortTracker::lostPortBack, this, &Dialog::slo_lostPortBack);
    // Refreshing just before the list drops down lets the user choose from the ports present at
    // that moment. The cast is unchecked, so the form must keep making m_port a PortCombo.
    connect(static_cast<PortCombo*>(ui.m_port), &PortCombo::aboutToPopUp, m_ports, &PortTracker::refresh);
}

void Dialog::sayWayProblems(const WayChoice& way, QStringList* problems)
{
    // A Wayland session with no way in at all (weston): said at start, not at the first code.
    if (way.way == WayIn::None && way.platform == "wayland") {
        *problems << noKeysText();
        // The start message has just said it, so m_notes is told to count it as said and not bring
        // it up again at the first code.
        m_notes->setToldNoKeys();
    }
    if (way.partial)
        *problems << tr("Only X11 applications can be typed into in this Wayland session: the compositor "
                        "offers no virtual keyboard, so keys go through XWayland. Codes for other "
                        "applications are only put on the clipboard.");
}

Dialog::~Dialog()
{
    // These two windows are made without a parent, so they are deleted by hand, and first, because
    // their callbacks use this dialog and its queue. saveSettings comes last, while the form's
    // widgets and m_ports still exist; they are children, which go after this body. With m_notice
    // gone, nothing from there on may call tell.
    delete m_settingsWindow;
    delete m_scans;
    shutDownPort();
    delete m_notice;
    saveSettings();
}

void Dialog::buildScans()
{
    // Works out for the Scans window what a code would become with the form's present settings. It
    // asks for a plan and enqueues nothing, so trying a code types nothing.
    m_scans = new ScansWindow([this](const QString& code) {
        // The code comes as text, so it is taken as UTF-8 whatever the form's encoding, as with --try.
        const DeliveryForm form{ui.m_prefix->text(), ui.m_suffix->text(), 1, ui.m_end1->currentIndex(),
                                ui.m_end2->currentIndex()};
        return planText(m_delivery->planFor(code, form));
    });
    // Slots run in the order they were connected, so the window has the scan before followScan
    // sets its waiting count.
    connect(m_delivery, &DeliveryQueue::finished, m_scans, &ScansWindow::add);
    connect(m_delivery, &DeliveryQueue::finished, this, &Dialog::followScan);
    // Hold is linked in both directions: the window's switch sets the queue, and the queue reports
    // back, as it can also begin to hold by itself when a code has a fault.
    connect(m_scans, &ScansWindow::holdChanged, m_delivery, &DeliveryQueue::setHeld);
    connect(m_delivery, &DeliveryQueue::heldChanged, m_scans, &ScansWindow::showHeld);
    connect(m_delivery, &DeliveryQueue::heldForFault, this, [this](const Scan& scan) {
        tell(tr("The code %1 from %2 is not a good GS1 code (%3): it waits, and the codes after it. Clear "
                "Hold in the Scans window (Ctrl+L) to deliver it as read, or press Close to drop them.")
                 .arg(settings::shortened(control_names::namedText(scan.decoded)),
                      scan.port.isEmpty() ? m_openName : scan.port, scan.faults.join(QStringLiteral("; "))));
    });
    connect(m_scansAction, &QAction::triggered, this, &Dialog::showScans);
    connect(m_helpAction, &QAction::triggered, this, &Dialog::openManual);
    connect(m_aboutAction, &QAction::triggered, this, &Dialog::showAbout);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &Dialog::openManual);
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    connect(key, &QShortcut::activated, this, &Dialog::showScans);
    connect(m_settingsAction, &QAction::triggered, this, &Dialog::showSettings);
    connect(m_askAction, &QAction::triggered, m_readers, &MoreReaders::askNow);
    auto* settingsKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    connect(settingsKey, &QShortcut::activated, this, &Dialog::showSettings);
}

void Dialog::openManual()
{
    const QString page = settings::manualPage();
    // openUrl can fail even when the page exists, for instance with no program for it, so both
    // failures end in the same message.
    if (QFileInfo::exists(page) && QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        return;
    tell(tr("The manual is not installed here, or no program could show it. It is docs/manual.md in "
            "Fyro's source; man fyro gives the summary."));
}

void Dialog::showAbout()
{
    QMessageBox::about(this, tr("About Fyro"),
                       tr("Fyro %1\nTypes the codes a reader sends into the application that has the focus."
                          "\n\nWay in: %2\nSettings: %3")
                           .arg(QCoreApplication::applicationVersion(), m_wayName,
                                QFileInfo(settings::kFileName).absoluteFilePath()));
}

void Dialog::followScan(const Scan& scan)
{
    // The tool tip and the Scans window say how many wait, while a backlog drains.
    const int waiting = m_delivery->waiting();
    // The exchange stands first so that it runs each time and the flag stays current. With counts
    // 3, 2, 1, 0 the states are shown for 3 and 2, once more for 1 because the flag was still set,
    // which takes the backlog off the display, and not for 0.
    if (std::exchange(m_showedWaiting, waiting > 1) || waiting > 1)
        showStates();
    m_scans->setWaiting(waiting);
    // A scale's readings between weighings are no codes: no count, sound or note.
    if (scan.result == Scan::Result::Reading)
        return;
    m_counts.add(scan.result);
    // The code as it went out if there is one, else as it was decoded; a code that was left out
    // may have no outgoing text. Control characters are given by name, so they can be read in the
    // tip and the messages.
    const QString code = control_names::namedText(scan.code.isEmpty() ? scan.decoded : scan.code);
    m_lastScan = QStringLiteral("%1 (%2)").arg(settings::shortened(code), scan.resultText());
    if (m_countsInTip)
        showStates();
    if (m_sounds)
        m_sounds->play(scan);
    // Warnings are told on their own; of the three cases after them at most one applies. An
    // unreadable card is tested before a bad format because both carry faults, and what sets it
    // apart is that bytes and decoded text are empty. A faulty code that was left out gets the
    // fault message but not the "was not delivered" one as well.
    const QString from = scan.port.isEmpty() ? m_openName : scan.port;
    // A card is said by what it is, never by its contents.
    if (!scan.warnings.isEmpty())
        tell(tr("The card from %1: %2.").arg(from, scan.warnings.join(QStringLiteral("; "))));
    if (!scan.faults.isEmpty() && scan.bytes.isEmpty() && scan.decoded.isEmpty())
        tell(tr("A card from %1 cannot be read (%2): nothing of it was delivered.")
                 .arg(from, scan.faults.join(QStringLiteral("; "))));
    // A code whose format is wrong is said each time: it is that code the user must look at.
    else if (!scan.faults.isEmpty())
        tell((scan.result == Scan::Result::LeftOut
                  ? tr("The code %1 from %2 is not a good GS1 code (%3): it was left out.")
                  : tr("The code %1 from %2 is not a good GS1 code (%3): it went on as read."))
                 .arg(settings::shortened(control_names::namedText(scan.decoded)),
                      scan.port.isEmpty() ? m_openName : scan.port, scan.faults.join(QStringLiteral("; "))));
    // Each one, where asked; the Scans window shows them itself.
    else if (m_notesEvery && scan.result != Scan::Result::Delivered && !m_scans->isVisible())
        tell(tr("The code %1 from %2 was not delivered: %3.")
                 .arg(settings::shortened(code), scan.port.isEmpty() ? m_openName : scan.port,
                      scan.resultText()));
}

void Dialog::showScans()
{
    m_scans->show();
    m_scans->raise();
    m_scans->activateWindow();
}

void Dialog::saveSettings()
{
    // The destructor and the exit handler can both come here, and the first one does the work. The
    // flag is set before writing, so a failed save is not tried again, and changes made after this
    // call are not written.
    if (m_saved)
        return;
    m_saved = true;
    if (s_unsaved == this)
        s_unsaved = nullptr;
    // The port comes from the tracker's saved choice and not from the combo box, whose list
    // changes as ports come and go.
    const QString failed = settings::saveFile(settings::kFileName, this, m_ports->savedChoice(), m_language,
                                              m_waitTimes, m_locks);
    if (!failed.isEmpty())
        std::fprintf(stderr, "fyro: the settings were not saved: %s\n", qPrintable(failed));
}

void Dialog::saveAtAbruptExit()
{
    // Null when no dialog was made or its settings are already saved, which is the case after a
    // normal end.
    if (s_unsaved)
        s_unsaved->saveSettings();
}

void Dialog::slo_moreClicked()
{
    // The flag belongs to the source file and not to one dialog; the constructor sets it back to 1
    // to match the panel it has just hidden.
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
    // The thread is told the block is taken before the queue gets it. No reader number is passed
    // along, unlike for codes that come from m_readers.
    m_thread.acquireBlock();
    m_delivery->enqueue(str, len);
}

void Dialog::connectDelivery()
{
    // The connections below turn the notes and the queue's signals into text for the user. Those
    // where the user must fetch the code from the clipboard use say, which also leaves a line on
    // stderr; the others use tell.
    connect(m_notes, &ScanNotes::keysUnavailable, this, [this] { tell(noKeysText()); });
    connect(m_notes, &ScanNotes::keysAgain, this, [this] {
        tell(tr("Keys can be sent again: the desktop's input service is back. The next code asks for "
                "the desktop's consent where it asks, and is typed as before."));
    });
    connect(m_notes, &ScanNotes::gaveUp, this, [this] {
        tell(tr("The application did not take a code in time, so that code was left out. Later codes go "
                "on as usual."));
    });
    connect(m_notes, &ScanNotes::contentChanged, this, [this](unsigned changes) {
        // changes is a set of bits, so one code can give several lines: ForTerminal together with
        // SeparatorsLeftOut makes two, joined into a single note.
        QStringList said;
        if (changes & code_content::ForTerminal)
            said << tr(
                "A code held line breaks or tabs, which a terminal could take as commands: each line break "
                "went in as a space and each tab was left out. terminal=raw in the [data] group of "
                "fyro.ini types them as keys.");
        if (changes & code_content::SeparatorsLeftOut)
            said << tr("A code held group separators (GS, as in GS1 codes), which cannot be typed: they were "
                       "left out. Set gs in the [data] group of fyro.ini to the text that should stand for "
                       "them, for example gs=|.");
        if (changes & code_content::ControlsLeftOut)
            said << tr("A code held control characters (such as ESC, BS or STX), which no field can show: "
                       "they were left out.");
        tell(said.join(QLatin1Char('\n')));
    });
    connect(m_notes, &ScanNotes::charactersLeftOut, this, [this] {
        tell(tr("A character of a code has no key on this keyboard and no spare key could be given it, so it "
                "was left out. method=paste in the [delivery] group of fyro.ini pastes codes instead."));
    });
    connect(m_notes, &ScanNotes::codeNotTyped, this, [this](const QString& missing) {
        say(tr("The desktop's keyboard layout has no key for %1, so a code was not typed. It is on the "
               "clipboard instead: bring Fyro's window to the front for a moment, then paste it with Ctrl+V "
               "where it belongs. With a keyboard layout that has these characters, Fyro types them.")
                .arg(missing));
    });
    connect(m_notes, &ScanNotes::codeNotTypedLayoutUnknown, this, [this](const QString& missing) {
        say(tr("The desktop does not say which of its keyboard layouts is in use, and %1 are not on the same "
               "keys in all of them, so a code was not typed. It is on the clipboard instead: bring Fyro's "
               "window to the front for a moment, then paste it with Ctrl+V where it belongs. With one "
               "keyboard layout, Fyro types them.")
                .arg(missing));
    });
    connect(m_notes, &ScanNotes::codeCut, this, [this](const QString& text) {
        say(tr("Keys stopped in the middle of the code %1, so it may have gone in only in part. The whole "
               "code is on the clipboard: bring Fyro's window to the front for a moment, then paste it with "
               "Ctrl+V where it belongs.")
                .arg(text));
    });
    connect(m_notes, &ScanNotes::rulesLeftOut, this, [this](int count, const QStringList& byRule) {
        // The count is passed so that %n is replaced and the translator can choose the plural
        // form. This is why m_plurals is loaded for English too; without a catalogue the text
        // reads "code(s)" with the number filled in.
        tell(tr("The rules in fyro.ini left out %n code(s), which were not delivered: %1.", nullptr, count)
                 .arg(byRule.join(QStringLiteral("; "))));
    });
    connect(m_notes, &ScanNotes::recordFailed, this,
            [this](const QString& why) { tell(tr("A code could not be recorded (%1).").arg(why)); });
    connect(m_delivery, &DeliveryQueue::overflowed, this, [this](int dropped) {
        tell(tr("%n code(s) came faster than they could be typed and were dropped.", nullptr, dropped));
    });
    // Codes wait while this dialog has the focus; the note says so without touching the form.
    connect(m_delivery, &DeliveryQueue::waitingForFocus, this, [this](int count) {
        // Goes straight to the notice and not through tell: the dialog has the focus here, so no
        // balloon is needed, and focusWaitOver hides the note once the wait ends.
        m_notice->showText(
            tr("%n code(s) waiting: click into the application that should receive them.", nullptr, count));
    });
    connect(m_delivery, &DeliveryQueue::focusWaitOver, m_notice, &QWidget::hide);
}

QString Dialog::noKeysText()
{
    // Shared by the start check and the keysUnavailable note, so both say the same.
    return tr("Keys cannot be sent on this desktop: each code is only put on the clipboard, ready to "
              "paste by hand.");
}

void Dialog::tell(const QString& message)
{
    if (m_journal)
        CodeJournal::said(message); // where the site reads its logs
    // The notice belongs to this dialog and cannot be seen while it is hidden in the tray, so a
    // balloon takes its place. Notices are queued, so that several messages in a row do not
    // replace one another.
    if (isHidden())
        m_balloons->show(tr("Warning"), message, QSystemTrayIcon::Warning, kNoteMs);
    else
        m_notice->queueText(message, kNoteMs);
}

void Dialog::say(const QString& message)
{
    // Written before tell, so the line is on stderr however the message is then shown.
    std::fprintf(stderr, "fyro: %s\n", qPrintable(message));
    tell(message);
}
