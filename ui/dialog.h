// The one window: owner of the form, the port, the reader worker, the tray icon and delivery.
#pragma once

#include "delivery/scan.h"
#include "serial/port_control.h"
#include "serial/reader_line.h"
#include "serial/serial_thread.h"
#include "ui/config.h"
#include "ui/more_readers.h"
#include "ui_dialog.h"
#include "way_in/delivery_kit.h"

#include <QDialog>
#include <QPointer>
#include <QSerialPort>
#include <QSystemTrayIcon>
#include <QTranslator>

#include <optional>

class CodeJournal;
class DeliveryQueue;
class Balloons;
class ScanSounds;
class ScansWindow;
class SettingsWindow;
class Notice;
class ScanNotes;
class PortSource;
class PortTracker;
struct OpenFailure;
class QAction;
class QKeyEvent;
class QMenu;

class Dialog : public QDialog
{
    Q_OBJECT
public:
    // Handed the platform's pieces of delivery and the source of the port list, rather than
    // looking them up: the program's entry point makes the real ones, tests their doubles.
    Dialog(DeliveryKit keys, std::unique_ptr<PortSource> ports, QWidget* parent = nullptr);
    ~Dialog() override;
    // Starts hidden in the tray, or minimised where there is none.
    void startInTray();

protected:
    void changeEvent(QEvent* e) override;
    // Esc: while a port is open the dialog goes to the tray (or is minimised) rather than ending
    // Fyro and with it the scanning; with every port closed it ends Fyro, as the close button
    // does. The close button itself (which also rejects a dialog) ends Fyro either way.
    void keyPressEvent(QKeyEvent* event) override;
    // Enter in a text field of the panel stays there rather than pressing Open.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void slo_moreClicked();
    void slo_openClicked();
    void slo_receiveCode(char* str, int len);
    void slo_activated(QSystemTrayIcon::ActivationReason reason);
    void slo_lineLost();
    void slo_lostPortBack();

private:
    void buildTray();
    void showFromTray();
    void buildScans();
    void showScans();
    void showSettings();
    // What the Settings window wrote, taken up: the rules, windows, data, delivery, record and
    // feedback at once; the line and the readers now if every port is closed, else at Close.
    void takeUpSettings();
    void takeUpLine(const settings::Config& config);
    // The record of codes in `file` (none where empty); why it cannot be written goes to `problems`.
    // What fyro.ini says of the codes' way and record, taken up at start and after each Save.
    void useSettings(const settings::Config& config, QStringList* problems);
    void useLog(const QString& file, QStringList* problems);
    void useJournal(int journal);
    void useForward(const settings::Extras& extras, QStringList* problems);
    void useCodePage(const QString& codePage, QStringList* problems);
    // What each finished code adds to the tray's counts, and its note where each is said.
    void followScan(const Scan& scan);
    void openManual();
    void showAbout();
    bool portOpen() const; // or its connection under way
    void closePort(bool byUser);
    void shutDownPort();
    // Returns whether the port is open now; `byUser` says whether a failure is reported.
    bool openPort(bool byUser);
    // A network port is being connected: Close is offered, the rest waits for connected().
    void connecting(bool byUser);
    void showOpen(bool open);
    void connectFailed(const QString& why);
    // What every open does once the line is open: the other readers (where asked), the form.
    void opened(const QString& name, bool openReaders);
    void failedToOpen(const QString& reason);
    QString reasonFor(const OpenFailure& failure, const QString& location) const;
    void saveSettings();
    static void saveAtAbruptExit();
    void notify(const QString& message);
    // A balloon while the dialog is in the tray, a note beside it otherwise.
    void tell(const QString& message);
    // The same, and on stderr, where a log keeps it.
    void say(const QString& message);
    QString noKeysText();
    // The pieces of the constructor, in the order it calls them.
    void useChinese();
    void setUpPorts(const settings::Config& config, std::unique_ptr<PortSource> ports, QStringList* problems);
    void setUpDelivery(DeliveryKit keys, const settings::Config& config, QStringList* problems);
    void connectSignals();
    void connectDelivery();
    void sayWayProblems(const WayChoice& way, QStringList* problems);

    Ui::Dialog ui;
    int m_language = 0;
    int m_waitTimes = 0;
    QTranslator m_translator;
    QTranslator m_plurals; // English's plural forms, where the texts are English
    QSerialPort m_serialPort;
    bool m_netDown = false; // its connection broke and is being made again
    bool m_toldResynced = false;
    bool m_toldStopped = false;
    SerialThread m_thread;
    ReaderLine m_line{m_serialPort, m_thread}; // opens and closes either, whatever the kind of port
    bool m_openedByUser = false;               // for a network port whose connection is still being made
    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_trayMenu = nullptr;
    Balloons* m_balloons = nullptr;
    // How long a note or a balloon stays: long enough to read a sentence or two of it.
    static constexpr int kNoteMs = 10000;
    static constexpr int kPortStateMs = 5000;
    QAction* m_showAction = nullptr;
    QAction* m_scansAction = nullptr;
    QAction* m_settingsAction = nullptr;
    QAction* m_askAction = nullptr;
    QPointer<SettingsWindow> m_settingsWindow;     // while it is open
    std::optional<settings::Config> m_lineWaiting; // saved while a port was open, for the Close
    QMetaObject::Connection m_log;                 // the record of codes, where there is one
    std::unique_ptr<CodeJournal> m_journal;        // [log] journal=, where asked for
    class Forwarder* m_forwarder = nullptr;        // [forward], where asked for
    QMetaObject::Connection m_journalled;
    QAction* m_helpAction = nullptr;
    QAction* m_aboutAction = nullptr;
    QString m_wayName; // for About
    bool m_notesEvery = false;
    bool m_countsInTip = false;
    ScanSounds* m_sounds = nullptr; // where asked for
    ScanCounts m_counts;
    bool m_showedWaiting = false;   // the tool tip says how many codes wait
    QString m_lastScan;             // the last code and what became of it, for the tool tip
    ScansWindow* m_scans = nullptr; // a window of its own, made at start: it keeps the recent codes
    QAction* m_openAction = nullptr;
    QAction* m_quitAction = nullptr;
    DeliveryQueue* m_delivery = nullptr;
    ScanNotes* m_notes = nullptr;
    QString m_openName; // the dialog's port while it is open, for the record of each code
    Notice* m_notice = nullptr;
    PortTracker* m_ports = nullptr;
    MoreReaders* m_readers = nullptr; // [reader2], [reader3], …
    void showStates();
    bool m_reconnect = true;
    port_control::LineSettings m_lineSettings;
    SilenceFramer::Frame m_lineFrame = SilenceFramer::Frame::Silence;
    bool m_saved = false;
    QStringList m_locks; // what the administrator's settings fix: never written here
    // The dialog whose settings are still to be saved, for an end that skips its destructor.
    static Dialog* s_unsaved;
};
