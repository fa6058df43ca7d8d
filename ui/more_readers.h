// The readers beyond the dialog's own port ([reader2], [reader3], … in fyro.ini): a scanner and
// a scale, or a scanner and a tag reader, on one machine. Each has its own port, line settings,
// framing and reader thread, and opens and closes with the dialog's port. A line that is lost
// is tried again, at a growing interval up to 5 s, until its device is back.
#pragma once

#include "delivery/code_format.h"
#include "delivery/code_text.h"
#include "delivery/delivery_choice.h"
#include "serial/port_control.h"
#include "serial/port_source.h"
#include "serial/reader_line.h"
#include "serial/serial_thread.h"

#include <QObject>
#include <QSerialPort>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class MoreReaders : public QObject
{
    Q_OBJECT
public:
    // What a reader does not set comes from the dialog: the FormOverrides are its own.
    struct Config : FormOverrides {
        int number = 0;
        QString port; // a device name as listed, or a full path
        port_control::LineSettings line;
        bool ownBaud = false; // `line.baud` is this reader's, not the dialog's choice
        SilenceFramer::Frame frame = SilenceFramer::Frame::Silence;
        std::optional<code_format::Kind> format = std::nullopt; // format=: what this reader's codes are
        QString layout = QStringLiteral("us"); // layout=: a keyboard-mode scanner's own layout
        std::optional<Destination> destination = std::nullopt; // deliver=: keys, forward or both
        QByteArray ask;     // ask=: the question a reader answers (a scale's W CR); the port opens writable
        int askEvery = 0;   // askevery=: asked on this timer (ms), or only on demand
        int askWait = 1000; // askwait=: an answer later than this (ms) is none, said once

        QString name() const { return QStringLiteral("[reader%1] %2").arg(number).arg(port); }
    };

    // What is said when `reader` sent while Fyro was stopped and silence alone frames its codes,
    // and when it sent a telnet command that never ended: for the dialog's own reader too.
    static QString stoppedText(const QString& reader);
    static QString resyncedText(const QString& reader);

    explicit MoreReaders(int waitTimes, QObject* parent = nullptr);
    ~MoreReaders() override; // every reader stopped, joined and closed

    void setReaders(const QList<Config>& readers);
    // The ports listed now, for a reader named by its USB identity (usb:VID:PID[:SERIAL]).
    void setPortList(std::function<QList<PortInfo>()> list) { m_portList = std::move(list); }
    bool isEmpty() const { return m_readers.empty(); }
    // Between open() and close(): the readers are open, or being opened again.
    bool wanted() const { return m_wanted; }
    // Opens every reader, the ones without a rate of their own at `baudText`; each failure is said.
    // `dialogPort` is the dialog's own, which no reader may open a second time.
    void open(const QString& baudText, const QString& dialogPort);
    void close();
    // Asks every open reader that is asked (ask=), now; whether there is one.
    bool askNow();
    bool anyAsked() const;
    // One line a reader: its name and whether it is open, for the tray's tool tip.
    QStringList states() const;
    const Config* config(int number) const;

signals:
    // A code from reader `number`: a block of array new, owned by the receiver.
    void code(char* block, int len, int number);
    // What the user is told: a failed open, settings the port did not take, a lost line (once
    // for each loss; the reader is opened again when it can be).
    void said(const QString& message);
    void stateChanged();

private:
    struct Reader;
    // Opens it; false with the reason in `why`. Settings the port did not take go in `refused`.
    bool openOne(Reader& reader, QString* why, QStringList* refused);
    void askOne(Reader& reader);
    void closeOne(Reader& reader);

    int m_waitTimes;
    QString m_baudText;
    QString m_dialogPort;  // where the dialog's port is, device or network name
    bool m_wanted = false; // between open() and close()
    std::vector<std::unique_ptr<Reader>> m_readers;
    std::function<QList<PortInfo>()> m_portList;
};
