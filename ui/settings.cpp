#include "settings.h"

#include "delivery/control_names.h"
#include "ini_text.h"
#include "serial/key_decoder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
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
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

QByteArray contentsOf(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The name is taken by something that is not a regular file (a FIFO, a device, a directory).
bool takenByOther(const QString& fileName)
{
    struct stat st;
    return ::stat(QFile::encodeName(fileName).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

// A value of an optional key that is not known: said, and `used` is.
void sayUnknown(QStringList* problems, const QString& value, const QString& key, const QString& used)
{
    if (!problems)
        return;
    problems->append(
        QCoreApplication::translate("Dialog", "The value %1 of %2 in fyro.ini is not known; %3 is used.")
            .arg(shortened(value), key, used));
}

} // namespace

std::unique_ptr<QSettings> openForReading(const QString& fileName, QString* problem, QByteArray* contents)
{
    if (takenByOther(fileName)) {
        if (problem)
            *problem =
                QCoreApplication::translate(
                    "Dialog",
                    "%1 is not a regular file, so the settings are neither read from it nor saved to it.")
                    .arg(QFileInfo(fileName).absoluteFilePath());
        // A settings object without a file: it reads nothing and is never written.
        return std::make_unique<QSettings>(QString(), QSettings::IniFormat);
    }
    const QByteArray bytes = contentsOf(fileName);
    if (contents)
        *contents = bytes;
    // The dialog's free texts: a comma in them is the user's, not a list.
    const QStringList texts{QStringLiteral("config/prefix"), QStringLiteral("config/suffix")};
    const QByteArray ascii = ini_text::plainValues(ini_text::commasKept(ini_text::escaped(bytes), texts));
    if (ascii == bytes)
        return std::make_unique<QSettings>(fileName, QSettings::IniFormat);
    // Read from a copy in the escaped form, which every build reads alike; the settings object
    // has read it all by the time it is made, so the copy can go at once.
    QTemporaryDir dir;
    QFile copy(dir.filePath(QStringLiteral("fyro.ini")));
    if (!dir.isValid() || !copy.open(QIODevice::WriteOnly) || copy.write(ascii) != ascii.size())
        return std::make_unique<QSettings>(fileName, QSettings::IniFormat);
    copy.close();
    return std::make_unique<QSettings>(copy.fileName(), QSettings::IniFormat);
}

std::unique_ptr<QSettings> openBytes(const QByteArray& bytes)
{
    const QStringList texts{QStringLiteral("config/prefix"), QStringLiteral("config/suffix")};
    const QByteArray ascii = ini_text::plainValues(ini_text::commasKept(ini_text::escaped(bytes), texts));
    QTemporaryDir dir;
    QFile copy(dir.filePath(QStringLiteral("fyro.ini")));
    if (!dir.isValid() || !copy.open(QIODevice::WriteOnly) || copy.write(ascii) != ascii.size())
        return std::make_unique<QSettings>(QString(), QSettings::IniFormat);
    copy.close();
    return std::make_unique<QSettings>(copy.fileName(), QSettings::IniFormat);
}

System systemSettings()
{
    System s;
    QStringList dirs =
        QString::fromLocal8Bit(qgetenv("XDG_CONFIG_DIRS")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (dirs.isEmpty())
        dirs << QStringLiteral("/etc/xdg");
    for (const QString& dir : dirs) {
        const QString file = QDir(dir).filePath(QStringLiteral("fyro/fyro.ini"));
        if (!QFileInfo(file).isFile() || takenByOther(file))
            continue;
        s.file = file;
        s.bytes = contentsOf(file);
        for (const auto& [key, value] : ini_text::rawGroup(s.bytes, QStringLiteral("lock")))
            if (key == QLatin1String("keys"))
                for (const QString& item : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                    if (!item.trimmed().isEmpty())
                        s.locks << item.trimmed().toLower();
        break;
    }
    return s;
}

bool isLocked(const QStringList& locks, const QString& group, const QString& key)
{
    if (locks.isEmpty())
        return false;
    const QString g = group.toLower();
    return locks.contains(QLatin1String("all")) || locks.contains(g) ||
           (!key.isEmpty() && locks.contains(g + QLatin1Char('/') + key.toLower()));
}

QList<int> numberedGroups(const QByteArray& bytes, const QString& stem, int first)
{
    QList<int> numbers;
    for (const QString& group : ini_text::groupNames(bytes)) {
        bool ok = false;
        const int n = group.startsWith(stem) ? group.mid(stem.size()).toInt(&ok) : 0;
        if (ok && n >= first && group == stem + QString::number(n))
            numbers << n;
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

QString manualPage()
{
    const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                              QStringLiteral("/../share/doc/fyro/manual.html"));
    const QString built = QStringLiteral(FYRO_MANUAL_BUILT);
    return QFileInfo::exists(installed) || !QFileInfo::exists(built) ? installed : built;
}

QString writeProblem(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QByteArray path = QFile::encodeName(info.absoluteFilePath());
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    if (takenByOther(fileName))
        return QString(); // told already: such a file is left alone
    const bool exists = info.exists();
    // The file is replaced whole through a new file beside it, so the directory must be writable.
    if (::access(dir.constData(), W_OK) != 0)
        return QStringLiteral("%1: %2").arg(info.absolutePath(), systemText(errno));
    if (exists && ::access(path.constData(), W_OK) != 0)
        return QStringLiteral("%1: %2").arg(info.absoluteFilePath(), systemText(errno));
    return QString();
}

namespace
{
// Replaces `fileName` with `text` through a new file beside it, renamed over the old one only once
// every byte is written and on the disk; 0, or the error. A buffered write can report success
// on a full disk and leave an empty file behind, so each step is checked here, fsync among them.
int replaceWhole(const QString& fileName, const QByteArray& text)
{
    // Through a link, the file it names is replaced, and the link kept.
    const QFileInfo info(QFileInfo(fileName).isSymLink() ? QFileInfo(fileName).canonicalFilePath()
                                                         : fileName);
    const QByteArray path = QFile::encodeName(info.absoluteFilePath());
    QByteArray draft = path + ".XXXXXX";
    const int fd = ::mkstemp(draft.data());
    if (fd < 0)
        return errno;
    struct stat old {
    };
    if (::stat(path.constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777); // the user's own mode, not mkstemp's
    else
        ::fchmod(fd, 0644);
    int error = 0;
    for (qsizetype done = 0; !error && done < text.size();) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR)
            error = errno;
    }
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(draft.constData(), path.constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(draft.constData());
        return error;
    }
    // The new name on the disk too, so a crash now leaves the new file, not none.
    const int dir = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}
} // namespace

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

namespace
{
template <typename T> using Choices = std::initializer_list<std::pair<const char*, T>>;

const Choices<SilenceFramer::Frame> kFrames = {
    {"silence", SilenceFramer::Frame::Silence}, {"cr", SilenceFramer::Frame::Cr},
    {"lf", SilenceFramer::Frame::Lf},           {"crlf", SilenceFramer::Frame::CrLf},
    {"etx", SilenceFramer::Frame::Etx},         {"tab", SilenceFramer::Frame::Tab}};

// Sets `out` to the choice whose text `v` is; false, leaving it, when `v` is none of them.
template <typename T> bool pick(const QString& v, Choices<T> choices, T* out)
{
    for (const auto& [text, value] : choices)
        if (v == QLatin1String(text)) {
            *out = value;
            return true;
        }
    return false;
}

// The line keys from `value` (lower case, trimmed; empty where the key is absent), on top of
// `line`; a value not known is said naming `group`, with the value kept in its place.
LineOptions lineFrom(const std::function<QString(const char*)>& value, LineOptions line, const QString& group,
                     QStringList* problems)
{
    // A key's texts and what each sets; `kept` names what stays where the value is not one of them.
    const auto key = [&](const char* name, auto choices, auto* out, const char* kept) {
        const QString v = value(name);
        if (!v.isEmpty() && !pick(v, choices, out))
            sayUnknown(problems, v, group + QLatin1Char(' ') + QLatin1String(name), QLatin1String(kept));
    };
    key("databits",
        Choices<QSerialPort::DataBits>{{"5", QSerialPort::Data5},
                                       {"6", QSerialPort::Data6},
                                       {"7", QSerialPort::Data7},
                                       {"8", QSerialPort::Data8}},
        &line.settings.dataBits, "8");
    key("parity",
        Choices<QSerialPort::Parity>{{"none", QSerialPort::NoParity},
                                     {"even", QSerialPort::EvenParity},
                                     {"odd", QSerialPort::OddParity},
                                     {"mark", QSerialPort::MarkParity},
                                     {"space", QSerialPort::SpaceParity}},
        &line.settings.parity, "none");
    key("stopbits", Choices<QSerialPort::StopBits>{{"1", QSerialPort::OneStop}, {"2", QSerialPort::TwoStop}},
        &line.settings.stopBits, "1");
    key("flow",
        Choices<QSerialPort::FlowControl>{{"none", QSerialPort::NoFlowControl},
                                          {"hardware", QSerialPort::HardwareControl},
                                          {"software", QSerialPort::SoftwareControl}},
        &line.settings.flow, "none");
    const QString baud = value("baud");
    bool ok = false;
    const int rate = baud.toInt(&ok);
    if (ok && rate > 0 && rate <= 4000000)
        line.settings.baud = rate;
    else if (!baud.isEmpty())
        sayUnknown(problems, baud, group + QLatin1String(" baud"), QLatin1String("the dialog's rate"));
    key("frame", kFrames, &line.frame, "silence");
    key("open", Choices<bool>{{"0", false}, {"1", true}}, &line.openAtStart, "0");
    return line;
}
} // namespace

QString frameName(SilenceFramer::Frame frame)
{
    for (const auto& [text, value] : kFrames)
        if (value == frame)
            return value == SilenceFramer::Frame::Silence
                       ? QLatin1String(text)
                       : QLatin1String(text) + QLatin1String(" or silence");
    return {};
}

LineOptions readLine(const QSettings& file, QStringList* problems)
{
    return lineFrom(
        [&](const char* key) {
            return textOf(file.value(QStringLiteral("line/") + QLatin1String(key))).trimmed().toLower();
        },
        LineOptions(), QStringLiteral("[line]"), problems);
}

QList<MoreReaders::Config> readReaders(const QByteArray& bytes, const LineOptions& line,
                                       QStringList* problems)
{
    QList<MoreReaders::Config> readers;
    const auto unknown = [problems](const QString& value, const QString& where) {
        sayUnknown(problems, value, where, QStringLiteral("the dialog's"));
    };
    for (int n : numberedGroups(bytes, QStringLiteral("reader"), 2)) {
        const QString name = QStringLiteral("reader%1").arg(n);
        const QString group = QLatin1Char('[') + name + QLatin1Char(']');
        QMap<QString, QString> entries;
        for (const auto& [key, value] : ini_text::rawGroup(bytes, name))
            entries.insert(key, value);
        MoreReaders::Config r;
        r.number = n;
        r.port = entries.value(QStringLiteral("port"));
        if (r.port.isEmpty()) {
            problems->append(
                QCoreApplication::translate("Dialog", "%1 in fyro.ini names no port: it is left out.")
                    .arg(group));
            continue;
        }
        const LineOptions own =
            lineFrom([&](const char* key) { return entries.value(QLatin1String(key)).trimmed().toLower(); },
                     LineOptions{line.settings, line.frame, false}, group, problems);
        r.line = own.settings;
        r.ownBaud = entries.contains(QStringLiteral("baud")) && own.settings.baud > 0;
        if (!r.ownBaud)
            r.line.baud = line.settings.baud;
        r.frame = own.frame;
        const QString encoding = entries.value(QStringLiteral("encoding")).trimmed();
        if (encoding.compare(QLatin1String("ANSI"), Qt::CaseInsensitive) == 0)
            r.encoding = 0;
        else if (encoding.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0)
            r.encoding = 1;
        else if (!encoding.isEmpty())
            unknown(encoding, group + QStringLiteral(" encoding"));
        if (entries.contains(QStringLiteral("prefix")))
            r.prefix = entries.value(QStringLiteral("prefix"));
        if (entries.contains(QStringLiteral("suffix")))
            r.suffix = entries.value(QStringLiteral("suffix"));
        if (entries.contains(QStringLiteral("deliver"))) {
            r.destination = destinationOf(entries.value(QStringLiteral("deliver")));
            if (!r.destination)
                unknown(entries.value(QStringLiteral("deliver")), group + QStringLiteral(" deliver"));
        }
        if (entries.contains(QStringLiteral("ask"))) {
            // Controls by name (W<CR>, <ESC>P); the port is then opened for writing too.
            r.ask = control_names::unnamed(entries.value(QStringLiteral("ask"))).toLatin1();
            r.line.writable = !r.ask.isEmpty();
        }
        for (const char* key : {"askevery", "askwait"}) {
            if (!entries.contains(QLatin1String(key)))
                continue;
            bool ok = false;
            const int ms = entries.value(QLatin1String(key)).trimmed().toInt(&ok);
            if (ok && ms >= (key[3] == 'e' ? 50 : 10) && ms <= 3600000)
                (key[3] == 'e' ? r.askEvery : r.askWait) = ms;
            else
                unknown(entries.value(QLatin1String(key)), group + QLatin1Char(' ') + QLatin1String(key));
        }
        if (entries.contains(QStringLiteral("layout"))) {
            // Said now rather than found at the first scan to type nothing.
            const QString layout = entries.value(QStringLiteral("layout")).trimmed();
            if (KeyDecoder(layout).ok())
                r.layout = layout;
            else
                unknown(layout, group + QStringLiteral(" layout"));
        }
        if (entries.contains(QStringLiteral("format"))) {
            r.format = code_format::kindOf(entries.value(QStringLiteral("format")).trimmed());
            if (!r.format)
                problems->append(QCoreApplication::translate(
                                     "Dialog", "The value %1 of %2 in fyro.ini is not known; %3 is used.")
                                     .arg(shortened(entries.value(QStringLiteral("format"))),
                                          group + QStringLiteral(" format"), QStringLiteral("[format]'s")));
        }
        for (const char* key : {"endkey1", "endkey2"}) {
            if (!entries.contains(QLatin1String(key)))
                continue;
            const int index = profiles::endKeyIndex(entries.value(QLatin1String(key)));
            if (index < 0)
                unknown(entries.value(QLatin1String(key)), group + QLatin1Char(' ') + QLatin1String(key));
            else
                (key[6] == '1' ? r.end1 : r.end2) = index;
        }
        readers << r;
    }
    return readers;
}

namespace
{
// A list of window classes, separated by commas; `fallback` where the key is not there.
QStringList classList(const QSettings& file, const QString& key, const QStringList& fallback)
{
    const QVariant value = file.value(key);
    if (!value.isValid())
        return fallback;
    // A list either way: the settings class reads an unquoted comma as one.
    const QStringList names = value.userType() == QMetaType::QStringList
                                  ? value.toStringList()
                                  : value.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    QStringList list;
    for (const QString& name : names)
        if (!name.trimmed().isEmpty())
            list << name.trimmed();
    return list;
}
} // namespace

DeliveryOptions readDelivery(const QSettings& file)
{
    DeliveryOptions options;
    const QString method = textOf(file.value(QStringLiteral("delivery/method"))).trimmed();
    if (method.compare(QLatin1String("type"), Qt::CaseInsensitive) == 0)
        options.method = DeliveryMethod::Type;
    options.typeIn = classList(file, QStringLiteral("delivery/typein"), defaultTypeIn());
    options.viewers = classList(file, QStringLiteral("delivery/viewers"), defaultViewers());
    options.restore = textOf(file.value(QStringLiteral("delivery/restore"))).trimmed() == QLatin1String("1");
    return options;
}

QString shortened(const QString& value)
{
    constexpr int kShown = 60;
    return value.size() <= kShown ? value : value.left(kShown) + QStringLiteral("\u2026");
}

code_content::Rules readData(const QSettings& file, QStringList* problems)
{
    code_content::Rules rules;
    const auto unknown = [&](const QString& key, const QString& value, const char* used) {
        sayUnknown(problems, value, key, QLatin1String(used));
    };
    const QString lineEnd = textOf(file.value(QStringLiteral("data/lineend"))).trimmed().toLower();
    if (lineEnd == QLatin1String("keep"))
        rules.lineEnd = code_content::LineEnd::Keep;
    else if (lineEnd == QLatin1String("drop"))
        rules.lineEnd = code_content::LineEnd::Drop;
    else if (!lineEnd.isEmpty() && lineEnd != QLatin1String("enter"))
        unknown(QStringLiteral("lineend"), lineEnd, "enter");
    const QString terminal = textOf(file.value(QStringLiteral("data/terminal"))).trimmed().toLower();
    if (terminal == QLatin1String("raw"))
        rules.terminalRaw = true;
    else if (!terminal.isEmpty() && terminal != QLatin1String("safe"))
        unknown(QStringLiteral("terminal"), terminal, "safe");
    const QVariant gs = file.value(QStringLiteral("data/gs"));
    if (gs.isValid()) {
        rules.hasGs = true;
        rules.gs = textOf(gs).toStdU32String();
    }
    return rules;
}

Extras readExtras(const QByteArray& bytes, const QString& fileName, QStringList* problems)
{
    Extras extras;
    extras.rules = code_rules::parse(ini_text::rawGroup(bytes, QStringLiteral("rules")), problems);
    for (int n : numberedGroups(bytes, QStringLiteral("profile"), 1))
        if (auto profile =
                profiles::parse(n, ini_text::rawGroup(bytes, QStringLiteral("profile%1").arg(n)), problems))
            extras.profiles << *profile;
    for (const auto& [key, value] : ini_text::rawGroup(bytes, QStringLiteral("log"))) {
        if (key == QLatin1String("file"))
            extras.logFile = value.isEmpty() ? QString() : QFileInfo(fileName).absoluteDir().filePath(value);
        else if (key == QLatin1String("notes") &&
                 (value == QLatin1String("every") || value == QLatin1String("once")))
            extras.notesEvery = value == QLatin1String("every");
        else if (key == QLatin1String("notes"))
            sayUnknown(problems, value, QStringLiteral("[log] notes"), QStringLiteral("once"));
        else if (key == QLatin1String("journal") && QStringList{"0", "1", "codes"}.contains(value))
            extras.journal = value == QLatin1String("codes") ? 2 : value.toInt();
        else if (key == QLatin1String("journal"))
            sayUnknown(problems, value, QStringLiteral("[log] journal"), QStringLiteral("0"));
        else if (problems)
            problems->append(
                QCoreApplication::translate("Dialog", "[log] %1 in fyro.ini is not known: it is left out.")
                    .arg(shortened(key)));
    }
    extras.format = code_format::parse(ini_text::rawGroup(bytes, QStringLiteral("format")), problems);
    extras.outboxFile = QFileInfo(fileName).absoluteDir().filePath(QStringLiteral("fyro-outbox.jsonl"));
    for (const auto& [key, value] : ini_text::rawGroup(bytes, QStringLiteral("forward"))) {
        const QString v = value.trimmed();
        if (key == QLatin1String("http") &&
            (v.startsWith(QLatin1String("http://")) || v.startsWith(QLatin1String("https://"))))
            extras.forwardHttp = v;
        else if (key == QLatin1String("outbox") && v.toInt() >= 1 && v.toInt() <= 10000000)
            extras.outboxBound = v.toInt();
        else if (key == QLatin1String("http") || key == QLatin1String("outbox"))
            sayUnknown(problems, v, QStringLiteral("[forward] ") + key,
                       key == QLatin1String("http") ? QStringLiteral("none") : QStringLiteral("10000"));
        else if (problems)
            problems->append(QCoreApplication::translate(
                                 "Dialog", "[forward] %1 in fyro.ini is not known: it is left out.")
                                 .arg(shortened(key)));
    }
    for (const auto& [key, value] : ini_text::rawGroup(bytes, QStringLiteral("feedback"))) {
        const bool flag = value == QLatin1String("0") || value == QLatin1String("1");
        if (key == QLatin1String("tooltip") && flag)
            extras.countsInTip = value == QLatin1String("1");
        else if (key == QLatin1String("sound") && flag)
            extras.sounds = value == QLatin1String("1");
        else if (key == QLatin1String("tooltip") || key == QLatin1String("sound"))
            sayUnknown(problems, value, QStringLiteral("[feedback] ") + key, QStringLiteral("0"));
        else if (problems)
            problems->append(QCoreApplication::translate(
                                 "Dialog", "[feedback] %1 in fyro.ini is not known: it is left out.")
                                 .arg(shortened(key)));
    }
    return extras;
}

FormTexts readFormTexts(const QSettings& file)
{
    FormTexts texts;
    for (const TextKey& key : kTextKeys)
        texts.insert(QLatin1String(key.path), textOf(file.value(QLatin1String(key.path), QVariant())));
    return texts;
}

void restoreForm(const FormTexts& texts, QWidget* form)
{
    for (const TextKey& key : kTextKeys) {
        const QString text = texts.value(QLatin1String(key.path));
        const QString name = QLatin1String(key.control);
        if (auto* box = form->findChild<QComboBox*>(name))
            box->setCurrentText(text);
        else if (auto* edit = form->findChild<QLineEdit*>(name))
            edit->setText(text);
    }
}

void save(QSettings& file, const QWidget* form, const QString& port, int language, int waitTimes,
          const QStringList& locks)
{
    const auto free = [&locks](const QString& path) {
        return !isLocked(locks, path.section(QLatin1Char('/'), 1, 1), path.section(QLatin1Char('/'), 2, 2));
    };
    for (const TextKey& key : kTextKeys) {
        if (!free(QLatin1String(key.path)))
            continue;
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
    if (free(kLanguage))
        file.setValue(kLanguage, QVariant(language));
    if (free(kWaitTimes))
        file.setValue(kWaitTimes, QVariant(waitTimes));
}

namespace
{
// A key of the settings class that it writes back under the same name and value: one with an
// empty part ("config/", "config//x", from a key "/" or "a//b") comes back as [General] junk, and
// a value it cannot read as @Invalid(). Those are left out of the rewrite.
bool writableAsItCame(const QSettings& file, const QString& key)
{
    const QStringList parts = key.split(QLatin1Char('/'));
    if (parts.size() < 2)
        return false;
    for (const QString& part : parts)
        if (part.isEmpty())
            return false;
    return file.value(key).isValid();
}
} // namespace

QString saveFile(const QString& fileName, const QWidget* form, const QString& port, int language,
                 int waitTimes, const QStringList& locks)
{
    if (takenByOther(fileName))
        return QCoreApplication::translate("Dialog", "%1 is not a regular file.")
            .arg(QFileInfo(fileName).absoluteFilePath());
    const QString problem = writeProblem(fileName);
    if (!problem.isEmpty())
        return problem;
    const QString couldNot = QCoreApplication::translate("Dialog", "%1 could not be written.")
                                 .arg(QFileInfo(fileName).absoluteFilePath());

    // The settings class writes the three groups of the nine keys into a file of its own, with
    // anything else the old file held in them. Every other group (the optional ones) is kept
    // byte for byte as the user wrote it: read and written again by the settings class, a rule
    // would lose its backslashes and gain spaces after its commas. The whole then replaces the
    // old file, or nothing does.
    QTemporaryDir dir;
    if (!dir.isValid())
        return couldNot;
    const QString draft = dir.filePath(QStringLiteral("fyro.ini"));
    const QStringList rewritten{QStringLiteral("comm"), QStringLiteral("config"), QStringLiteral("other")};
    {
        const auto old = openForReading(fileName, nullptr);
        QSettings out(draft, QSettings::IniFormat);
        for (const QString& key : old->allKeys())
            if (rewritten.contains(key.section(QLatin1Char('/'), 0, 0)) && writableAsItCame(*old, key) &&
                !isLocked(locks, key.section(QLatin1Char('/'), 0, 0), key.section(QLatin1Char('/'), 1)))
                out.setValue(key, old->value(key));
        save(out, form, port, language, waitTimes, locks);
        out.sync();
        if (out.status() != QSettings::NoError)
            return couldNot;
    }
    const ini_text::Kept kept = ini_text::keptApartFrom(contentsOf(fileName), rewritten);
    QByteArray text = kept.before + ini_text::escaped(contentsOf(draft));
    if (!kept.groups.isEmpty())
        text += (text.endsWith("\n\n") ? "" : "\n") + kept.groups;
    return writeWhole(fileName, text);
}

QString writeWhole(const QString& fileName, const QByteArray& text)
{
    if (takenByOther(fileName))
        return QCoreApplication::translate("Dialog", "%1 is not a regular file.")
            .arg(QFileInfo(fileName).absoluteFilePath());
    if (const int error = replaceWhole(fileName, text)) {
        const QString why = writeProblem(fileName);
        return why.isEmpty()
                   ? QStringLiteral("%1: %2").arg(QFileInfo(fileName).absoluteFilePath(), systemText(error))
                   : why;
    }
    return QString();
}

} // namespace settings
