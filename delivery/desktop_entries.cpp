/*
 * Answers whether a window name belongs to a terminal emulator from a table of lower-case names
 * built out of .desktop files. A question reads the folders if that was never done, or if the
 * table is old and has none of the asked names; otherwise it is a plain lookup. Each read starts
 * afresh and takes the folders in order, the earlier one winning a file name. Window classes are
 * gathered apart and merged last.
 */
#include "delivery/desktop_entries.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>

namespace
{
// An entry is a few hundred bytes; a larger file is no entry of an application.
constexpr qint64 kMaxEntry = 64 * 1024;
// Without this pause, a window that has no entry would have the folders read at every question.
constexpr qint64 kReadAgainMs = 30 * 1000;

struct Entry {
    bool valid = false;
    bool hidden = false; // deleted by the user's own copy: hides the entries below it
    bool terminal = false;
    QString windowClass;
};

Entry parse(const QByteArray& text)
{
    Entry entry;
    bool inMain = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // A later group such as [Desktop Action new] turns this off, so its keys cannot
            // overwrite the main ones, while `valid` stays set.
            inMain = line == "[Desktop Entry]";
            entry.valid = entry.valid || inMain;
            continue;
        }
        // The first '=' divides: a value may hold more of them.
        const int eq = line.indexOf('=');
        if (!inMain || eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed(), value = line.mid(eq + 1).trimmed();
        if (key == "Categories")
            entry.terminal = value.split(';').contains("TerminalEmulator");
        else if (key == "StartupWMClass")
            entry.windowClass = QString::fromUtf8(value).toLower();
        else if (key == "Hidden")
            entry.hidden = value == "true";
    }
    return entry;
}
} // namespace

QStringList DesktopEntries::dataDirs(const std::function<QByteArray(const char*)>& env)
{
    QStringList dirs;
    const QString home = QString::fromLocal8Bit(env("XDG_DATA_HOME"));
    if (!home.isEmpty())
        dirs << home;
    else if (const QByteArray h = env("HOME"); !h.isEmpty())
        dirs << QString::fromLocal8Bit(h) + QStringLiteral("/.local/share");
    const QString system = QString::fromLocal8Bit(env("XDG_DATA_DIRS"));
    dirs << (system.isEmpty() ? QStringList{QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")}
                              : system.split(QLatin1Char(':'), Qt::SkipEmptyParts));
    return dirs;
}

bool DesktopEntries::isTerminal(const QStringList& windowNames)
{
    if (windowNames.isEmpty())
        return false;
    // Known means having an entry, terminal or not: an editor stored as false causes no new read.
    const auto known = [this](const QString& name) { return m_terminal.contains(name.toLower()); };
    if (!m_read.isValid() ||
        (m_read.elapsed() >= kReadAgainMs && !std::any_of(windowNames.begin(), windowNames.end(), known)))
        read();
    for (const QString& name : windowNames)
        if (m_terminal.value(name.toLower()))
            return true;
    return false;
}

void DesktopEntries::read()
{
    // Started even if no entry turns up, so empty folders are not searched at every question.
    m_read.start();
    m_terminal.clear();
    QSet<QString> seen;
    QHash<QString, bool> byClass;
    for (const QString& dir : m_dirs)
        readFolder(dir + QStringLiteral("/applications"), &seen, &byClass);
    // An entry's own name goes before another entry's window class.
    for (auto it = byClass.cbegin(); it != byClass.cend(); ++it)
        if (!m_terminal.contains(it.key()))
            m_terminal.insert(it.key(), it.value());
}

void DesktopEntries::readFolder(const QString& folder, QSet<QString>* seen, QHash<QString, bool>* byClass)
{
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable);
    for (const QString& file : files) {
        const QString id = file.chopped(8).toLower(); // without ".desktop"
        if (seen->contains(id))
            continue; // the earlier folder's entry of that name holds
        // Marked before the file is opened, so a hidden, oversized or invalid entry still blocks
        // its namesakes in later folders.
        seen->insert(id);
        QFile f(folder + QLatin1Char('/') + file);
        if (f.size() > kMaxEntry || !f.open(QIODevice::ReadOnly))
            continue;
        const Entry entry = parse(f.read(kMaxEntry));
        if (!entry.valid || entry.hidden)
            continue;
        m_terminal.insert(id, entry.terminal);
        // Entries may share a class: a terminal's true replaces an earlier false, and is then
        // kept.
        if (!entry.windowClass.isEmpty() && !byClass->value(entry.windowClass))
            byClass->insert(entry.windowClass, entry.terminal);
    }
}
