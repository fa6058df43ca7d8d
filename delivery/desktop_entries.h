// The desktop entries of the installed applications (the XDG .desktop files), by the names their
// windows go by: the entry's file name without ".desktop", which is what a Wayland window's app
// id usually is, and its StartupWMClass, an X11 window's class. Fyro asks it whether the focused
// window is a terminal emulator, one the `typein` list does not name.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <functional>

class DesktopEntries
{
public:
    // The folders of the XDG base directories, most important first: $XDG_DATA_HOME (else
    // ~/.local/share), then $XDG_DATA_DIRS (else /usr/local/share and /usr/share).
    static QStringList dataDirs(const std::function<QByteArray(const char*)>& env);

    explicit DesktopEntries(QStringList dataDirs) : m_dirs(std::move(dataDirs)) {}

    // Whether the entry of any of `windowNames` (case aside) lists TerminalEmulator among its
    // categories. Read at the first question, and again, at most every half a minute, when a
    // name has no entry yet (an application installed while Fyro runs).
    bool isTerminal(const QStringList& windowNames);

private:
    void read();
    void readFolder(const QString& folder, QSet<QString>* seen, QHash<QString, bool>* byClass);

    QStringList m_dirs;
    QHash<QString, bool> m_terminal; // lower-case name: whether that entry is a terminal's
    QElapsedTimer m_read;
};
