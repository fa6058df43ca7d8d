/*
 * Writes or removes the desktop file that starts the program at login. set() gets the place from
 * entryPath() and the contents from entryText(), and hands back an exit code with text for the
 * caller to print. The program's path is escaped twice, as an Exec argument and then as a
 * desktop-file string.
 */
#include "autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace autostart
{
namespace
{
// A value of the string type: backslashes and line breaks escaped.
QString desktopString(QString text)
{
    // Backslashes have to go first: later, this step would double the ones the other replacements
    // add, and a line break would end up as \\n instead of \n.
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"));
}

// One argument of Exec: quoted, with the characters that are special inside quotes escaped, and
// a percent sign doubled so it is no field code.
QString execArgument(const QString& arg)
{
    QString quoted;
    for (const QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
} // namespace

QString entryPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME counts as unset.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/fyro.desktop");
}

QString entryText(const QString& exe, const QString& dir)
{
    // With exe /opt/a$b the argument is "/opt/a\$b", and the line in the file reads "/opt/a\\$b".
    // One arg() call fills both places, so a %1 within dir stays as it is.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Fyro\n"
                          "Comment=Types the codes of a serial code reader into the focused application\n"
                          "Exec=%1 --tray\n"
                          "Path=%2\n"
                          "Icon=fyro\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(desktopString(execArgument(exe)), desktopString(dir));
}

Result set(bool on, const QString& exe, const QString& dir)
{
    Result result;
    const QString path = entryPath();
    if (!on) {
        // Switching off an entry that does not exist is a success, with exit code 0.
        if (!QFileInfo::exists(path)) {
            result.out = QStringLiteral("fyro: there was no autostart entry at %1\n").arg(path);
        } else if (QFile::remove(path)) {
            result.out = QStringLiteral("fyro: removed %1\n").arg(path);
        } else {
            result.exitCode = 1;
            result.err = QStringLiteral("fyro: %1 could not be removed\n").arg(path);
        }
        return result;
    }
    // QSaveFile replaces the entry only in commit(), so a failed write leaves an old one intact.
    // The directory must exist before open().
    QSaveFile file(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly) ||
        file.write(entryText(exe, dir).toUtf8()) < 0 || !file.commit()) {
        result.exitCode = 1;
        result.err = QStringLiteral("fyro: %1 could not be written: %2\n").arg(path, file.errorString());
        return result;
    }
    result.out =
        QStringLiteral("fyro: wrote %1: at each login it starts %2 --tray in %3\n").arg(path, exe, dir);
    return result;
}

} // namespace autostart
