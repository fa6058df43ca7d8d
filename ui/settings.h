// The settings file: its name, its nine keys, and the reading and writing of the form's values.
#pragma once

#include "delivery/code_rules.h"
#include "delivery/delivery_choice.h"
#include "delivery/profiles.h"
#include "serial/port_control.h"
#include "serial/silence_framer.h"
#include "ui/more_readers.h"

#include <QMap>
#include <QString>
#include <memory>

class QSettings;
class QWidget;

namespace settings
{

// Relative on purpose: the file lives in the working directory the program was started from.
inline const QString kFileName = QStringLiteral("fyro.ini");
// The manual page Help opens: installed beside the program (../share/doc/fyro/manual.html from
// its folder), or the build tree's where Fyro runs from there; the installed place where neither is.
QString manualPage();

inline const QString kLanguage = QStringLiteral("/other/language");
inline const QString kWaitTimes = QStringLiteral("/other/waittimes");

// The settings object to read from. Values a user wrote into the file with a UTF-8 editor are
// read as UTF-8; files in the escaped form the program writes, and files with Latin-1 bytes, read
// as they always did. Where the name is taken by something other than a regular file (a FIFO,
// a device, a directory) nothing is read from it, so the start never waits on it, and
// `problem` says so. `contents`, where given, gets the file's bytes as read (none then).
std::unique_ptr<QSettings> openForReading(const QString& fileName, QString* problem,
                                          QByteArray* contents = nullptr);

// The same, from bytes already read (the user's file with an administrator's under it).
std::unique_ptr<QSettings> openBytes(const QByteArray& bytes);

// An administrator's settings for every user of the machine: fyro/fyro.ini in the first of the
// XDG configuration directories ($XDG_CONFIG_DIRS, else /etc/xdg) that has one. Its values are
// defaults under the user's file; those its [lock] keys= names (group/key, a whole group, or
// all) are fixed: the user's value is not taken, and never written.
struct System {
    QString file; // empty: there is none
    QByteArray bytes;
    QStringList locks; // as keys= lists them, in lower case: "config/prefix", "rules", "all"
};
System systemSettings();
bool isLocked(const QStringList& locks, const QString& group, const QString& key = QString());

// The numbers N of the groups `stemN` in the file (reader2, profile1, …), N at least `first`, in order.
QList<int> numberedGroups(const QByteArray& bytes, const QString& stem, int first);

// Why a save at exit would fail, found without writing; empty when nothing stands in the way.
QString writeProblem(const QString& fileName);

// The two integers without a control: missing or non-numeric gives 0.
int readInt(const QSettings& file, const QString& key);

// A stored text as the user wrote it (an unquoted comma included); missing gives the empty text.
QString readText(const QSettings& file, const QString& key);

// The optional [line] group: reconnect=0 keeps a lost line closed. Read when present, never written.
bool readReconnect(const QSettings& file);

// The rest of [line]: the line's format and rate, what ends a code, and whether the port opens
// as Fyro starts. A value it does not know is said in `problems`, and the default kept.
struct LineOptions {
    port_control::LineSettings settings;
    SilenceFramer::Frame frame = SilenceFramer::Frame::Silence;
    bool openAtStart = false;
};
LineOptions readLine(const QSettings& file, QStringList* problems);
// What ends a code, as the record of each code says it: "silence", "crlf or silence", …
QString frameName(SilenceFramer::Frame frame);

// The readers beyond the dialog's port, [reader2], [reader3], …: `port`, and any of the [line]
// keys (baud among them), `encoding`, `prefix`, `suffix`, `endkey1`, `endkey2`; what a reader
// does not set comes from the main groups (`line` for the line). A reader without a port, or
// with a value that cannot be read, is said in `problems`.
QList<MoreReaders::Config> readReaders(const QByteArray& contents, const LineOptions& line,
                                       QStringList* problems);

// The seven stored texts of the form by their keys ("/comm/port", "/config/prefix", …), as the
// user wrote them.
using FormTexts = QMap<QString, QString>;
FormTexts readFormTexts(const QSettings& file);
// Puts them into the form's controls (combo boxes by item text, line edits by text).
void restoreForm(const FormTexts& texts, QWidget* form);

// The optional [delivery] group: read when present, never written, so a file without it keeps
// exactly the nine keys and one with it keeps what the user wrote.
DeliveryOptions readDelivery(const QSettings& file);
// A value as a message shows it: a long one cut, so a crafted file cannot fill the screen or the log.
QString shortened(const QString& value);

// The optional `data` group: what line ends, separators and control characters become. A value
// it does not know is said in `problems`, and the default kept.
code_content::Rules readData(const QSettings& file, QStringList* problems);

// The optional groups of patterns and free text, read from the file's own lines (see ini_text).
// What cannot be read is said in `problems`, naming the group and key, and left out.
struct Extras {
    code_rules::RuleSet rules;
    QList<Profile> profiles;     // in number order
    QString logFile;             // [log] file=, from the directory of the settings file; empty: no record
    bool notesEvery = false;     // [log] notes=every: a note for each code left out or not delivered
    bool countsInTip = false;    // [feedback] tooltip=1: the tray's tool tip counts the codes
    bool sounds = false;         // [feedback] sound=1: an event sound for each code
    code_format::Options format; // [format]
    int journal = 0;             // [log] journal=: 0 none, 1 each code's record, 2 with the code itself
    QString forwardHttp;         // [forward] http=: where each code is POSTed as well
    QString outboxFile;          // beside the settings file
    int outboxBound = 10000;     // [forward] outbox=
};
// `contents` are the bytes of `fileName`, whose directory a relative [log] file is in.
Extras readExtras(const QByteArray& contents, const QString& fileName, QStringList* problems);

// Writes all nine keys: the port, the six other texts from the form, then the two integers;
// none that the administrator locked.
void save(QSettings& file, const QWidget* form, const QString& port, int language, int waitTimes,
          const QStringList& locks = {});

// Saves to the file, keeping what else it holds (the optional groups, as the user wrote them);
// returns why it failed, or an empty text. A failed save leaves the old file whole.
QString saveFile(const QString& fileName, const QWidget* form, const QString& port, int language,
                 int waitTimes, const QStringList& locks = {});

// Replaces the file with `text` whole, or leaves it as it was; returns why it failed, or an empty text.
QString writeWhole(const QString& fileName, const QByteArray& text);

} // namespace settings
