// A small note beside the dialog that takes no focus and leaves the dialog as it is: for what
// the user should know while the dialog is on screen (codes waiting, a code given up on).
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QList>
#include <QSystemTrayIcon>
#include <QTimer>

class Notice : public QLabel
{
    Q_OBJECT
public:
    explicit Notice(QWidget* anchor);

    // Shows `text` under the anchor; for `ms` milliseconds, or until hidden when 0.
    void showText(const QString& text, int ms = 0);
    // The same for `ms`, beside the notes still up, each for its own time, so that two notes that
    // come together are both read; the same text again is shown once, its time begun anew.
    void queueText(const QString& text, int ms);

private:
    void showNotes(); // those whose time has not run out, or none
    void display(const QString& text, const QString& title);

    QWidget* m_anchor;
    QTimer m_hide;
    QList<std::pair<QString, qint64>> m_notes; // with the time each goes
    QElapsedTimer m_clock;
};

// The tray icon's balloons, one after another: a balloon replaces the one before at once, and a
// note that comes while another is up would take its place before it is read.
class Balloons : public QObject
{
    Q_OBJECT
public:
    explicit Balloons(QSystemTrayIcon* icon);
    void show(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon kind, int ms);

private:
    struct Balloon {
        QString title;
        QString text;
        QSystemTrayIcon::MessageIcon kind;
        int ms;
    };
    void showNext();

    QSystemTrayIcon* m_icon;
    QList<Balloon> m_queued;
    QTimer m_up; // while one is up
};
