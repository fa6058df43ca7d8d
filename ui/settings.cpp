#include "settings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QTextCodec>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace settings
{
namespace
{

struct TextKey {
    const char* path;
    const char* control; // object name of the combo box or line edit that mirrors it
};

// The order is the order of restoring and of writing.
constexpr TextKey kTextKeys[] = {
    {"/comm/port", "m_port"},       {"/comm/baud", "m_baud"},       {"/config/encoding", "m_encoding"},
    {"/config/prefix", "m_prefix"}, {"/config/suffix", "m_suffix"}, {"/config/endkey1", "m_end1"},
    {"/config/endkey2", "m_end2"},
};

// An unquoted comma in a hand-edited value makes the settings class read a list; keep what the
// user wrote rather than turning it into an empty text that the exit would store over theirs.
QString textOf(const QVariant& value)
{
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

// Bytes above 127 that make valid UTF-8 were written by a UTF-8 editor: the program itself
// writes only ASCII, and Latin-1 text almost never happens to be valid UTF-8.
bool handWrittenUtf8(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    bool high = false;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) > 127) {
            high = true;
            break;
        }
    if (!high)
        return false;
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isTextKey(const QString& key)
{
    for (const TextKey& text : kTextKeys)
        if (key == QLatin1String(text.path + 1))
            return true;
    return key == kLanguage.mid(1) || key == kWaitTimes.mid(1);
}

} // namespace

std::unique_ptr<QSettings> openForReading(const QString& fileName, QString* problem)
{
    struct stat info;
    const QByteArray path = QFile::encodeName(fileName);
    if (::stat(path.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (problem)
            *problem =
                QCoreApplication::translate(
                    "Dialog",
                    "%1 is not a regular file, so the settings are neither read from it nor saved to it.")
                    .arg(QFileInfo(fileName).absoluteFilePath());
        // A settings object without a file: it reads nothing and is never written.
        return std::make_unique<QSettings>(QString(), QSettings::IniFormat);
    }
    auto file = std::make_unique<QSettings>(fileName, QSettings::IniFormat);
    if (handWrittenUtf8(fileName))
        file->setIniCodec("UTF-8");
    return file;
}

QString writeProblem(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QByteArray path = QFile::encodeName(info.absoluteFilePath());
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    struct stat st;
    const bool exists = ::stat(path.constData(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return QString(); // told already: such a file is left alone
    // The file is replaced whole through a new file beside it, so the directory must be writable.
    if (::access(dir.constData(), W_OK) != 0)
        return QStringLiteral("%1: %2").arg(info.absolutePath(), systemText(errno));
    if (exists && ::access(path.constData(), W_OK) != 0)
        return QStringLiteral("%1: %2").arg(info.absoluteFilePath(), systemText(errno));
    return QString();
}

int readInt(const QSettings& file, const QString& key)
{
    // Through the text: a number too big for an int is no number, rather than one wrapped round
    // to some other value.
    bool ok = false;
    const int n = file.value(key, QVariant()).toString().toInt(&ok);
    return ok ? n : 0;
}

QString readText(const QSettings& file, const QString& key)
{
    return textOf(file.value(key, QVariant()));
}

bool readReconnect(const QSettings& file)
{
    return textOf(file.value(QStringLiteral("line/reconnect"))).trimmed() != QLatin1String("0");
}

DeliveryOptions readDelivery(const QSettings& file)
{
    DeliveryOptions options;
    const QString method = textOf(file.value(QStringLiteral("delivery/method"))).trimmed();
    if (method.compare(QLatin1String("type"), Qt::CaseInsensitive) == 0)
        options.method = DeliveryMethod::Type;
    const QVariant typeIn = file.value(QStringLiteral("delivery/typein"));
    if (typeIn.isValid()) {
        // A list either way: the settings class reads an unquoted comma as one.
        const QStringList names = typeIn.type() == QVariant::StringList
                                      ? typeIn.toStringList()
                                      : typeIn.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& name : names)
            if (!name.trimmed().isEmpty())
                options.typeIn << name.trimmed();
    } else {
        options.typeIn = defaultTypeIn();
    }
    options.restore = textOf(file.value(QStringLiteral("delivery/restore"))).trimmed() == QLatin1String("1");
    return options;
}

void restoreForm(const QSettings& file, QWidget* form)
{
    for (const TextKey& key : kTextKeys) {
        const QString text = textOf(file.value(QLatin1String(key.path), QVariant()));
        const QString name = QLatin1String(key.control);
        if (auto* box = form->findChild<QComboBox*>(name))
            box->setCurrentText(text);
        else if (auto* edit = form->findChild<QLineEdit*>(name))
            edit->setText(text);
    }
}

void save(QSettings& file, const QWidget* form, const QString& port, int language, int waitTimes)
{
    for (const TextKey& key : kTextKeys) {
        const QString name = QLatin1String(key.control);
        QString text;
        if (name == QLatin1String("m_port"))
            text = port;
        else if (auto* box = form->findChild<QComboBox*>(name))
            text = box->currentText();
        else if (auto* edit = form->findChild<QLineEdit*>(name))
            text = edit->text();
        file.setValue(QLatin1String(key.path), QVariant(text));
    }
    file.setValue(kLanguage, QVariant(language));
    file.setValue(kWaitTimes, QVariant(waitTimes));
}

QString saveFile(const QString& fileName, const QWidget* form, const QString& port, int language,
                 int waitTimes)
{
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return QCoreApplication::translate("Dialog", "%1 is not a regular file.")
            .arg(QFileInfo(fileName).absoluteFilePath());
    QSettings file(fileName, QSettings::IniFormat);
    if (handWrittenUtf8(fileName)) {
        // Written back in the escaped form, but from values read as what the user wrote; the
        // settings class would read the rest of the file as Latin-1 and keep it that way.
        const auto read = openForReading(fileName, nullptr);
        for (const QString& key : read->allKeys())
            if (!isTextKey(key))
                file.setValue(key, read->value(key));
    }
    save(file, form, port, language, waitTimes);
    file.sync();
    if (file.status() == QSettings::NoError)
        return QString();
    const QString why = writeProblem(fileName);
    return why.isEmpty() ? QCoreApplication::translate("Dialog", "%1 could not be written.")
                               .arg(QFileInfo(fileName).absoluteFilePath())
                         : why;
}

} // namespace settings
