/*
 * Builds the one Config from the user's file laid over the administrator's. The user's bytes first
 * lose the entries the administrator locks, then are merged over the system bytes, and the readers
 * further down take their values from that merged result. Values that cannot be used are gathered
 * as problem texts in the Config, so loading still returns a whole value.
 */
#include "ui/config.h"

#include "ui/ini_text.h"

#include <QCoreApplication>
#include <QSettings>

namespace settings
{

Config load(const QString& fileName)
{
    Config c;
    QByteArray bytes; // the optional groups are read from the file's own lines
    std::unique_ptr<QSettings> settingsFile = openForReading(fileName, &c.fileProblem, &bytes);
    const System system = systemSettings();
    if (!system.file.isEmpty()) {
        // The user's values over the administrator's, but for those it locks.
        QList<ini_text::Change> ignored;
        for (const ini_text::Written& w : ini_text::entriesAsWritten(bytes))
            if (w.group != QLatin1String("lock") && isLocked(system.locks, w.group, w.key)) {
                ignored.append({w.group, w.key, std::nullopt});
                c.lockProblems
                    << QCoreApplication::translate(
                           "Dialog",
                           "%1/%2 in fyro.ini is set by your administrator (%3): yours is not taken.")
                           .arg(w.group, w.key, system.file);
            }
        // The locked entries go before the merge, so the administrator's values show through. Both
        // bytes and settingsFile are replaced, as some readers below take one and some the other.
        bytes = ini_text::mergedOver(system.bytes, ini_text::edited(bytes, ignored));
        settingsFile = openBytes(bytes);
        c.systemFile = system.file;
        c.locks = system.locks;
    }
    const QSettings& file = *settingsFile;
    c.language = readInt(file, kLanguage);
    c.waitTimes = readInt(file, kWaitTimes);
    c.form = readFormTexts(file);
    c.reconnect = readReconnect(file);
    c.line = readLine(file, &c.lineProblems);
    c.readers = readReaders(bytes, c.line, &c.lineProblems);
    c.delivery = readDelivery(file);
    // Has to follow readDelivery, whose result overwrites the whole delivery struct.
    c.delivery.data = readData(file, &c.dataProblems);
    c.extras = readExtras(bytes, fileName, &c.extrasProblems);
    c.delivery.format = c.extras.format;
    c.delivery.forwarding = !c.extras.forwardHttp.isEmpty();
    c.codePage = readText(file, QStringLiteral("/delivery/codepage")).trimmed();
    return c;
}

} // namespace settings
