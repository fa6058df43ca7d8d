#include "ui/config.h"

#include <QSettings>

namespace settings
{

Config load(const QString& fileName)
{
    Config c;
    QByteArray bytes; // the optional groups are read from the file's own lines
    const std::unique_ptr<QSettings> settingsFile = openForReading(fileName, &c.fileProblem, &bytes);
    const QSettings& file = *settingsFile;
    c.language = readInt(file, kLanguage);
    c.waitTimes = readInt(file, kWaitTimes);
    c.form = readFormTexts(file);
    c.reconnect = readReconnect(file);
    c.line = readLine(file, &c.lineProblems);
    c.readers = readReaders(bytes, c.line, &c.lineProblems);
    c.delivery = readDelivery(file);
    c.delivery.data = readData(file, &c.dataProblems);
    c.extras = readExtras(bytes, fileName, &c.extrasProblems);
    c.delivery.format = c.extras.format;
    c.codePage = readText(file, QStringLiteral("/delivery/codepage")).trimmed();
    return c;
}

} // namespace settings
