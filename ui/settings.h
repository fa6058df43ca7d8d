// The settings file: its name, its nine keys, and the reading and writing of the form's values.
#pragma once

#include "keys/delivery_choice.h"

#include <QString>

class QSettings;
class QWidget;

namespace settings
{

// Relative on purpose: the file lives in the working directory the program was started from.
inline const QString kFileName = QStringLiteral("fyro.ini");

inline const QString kLanguage = QStringLiteral("/other/language");
inline const QString kWaitTimes = QStringLiteral("/other/waittimes");

// The two integers without a control: missing or non-numeric gives 0.
int readInt(const QSettings& file, const QString& key);

// Puts the seven stored texts into the form's controls (combo boxes by item text, line edits by text).
void restoreForm(const QSettings& file, QWidget* form);

// The optional [delivery] group: read when present, never written, so a file without it keeps
// exactly the nine keys and one with it keeps what the user wrote.
DeliveryOptions readDelivery(const QSettings& file);

// Writes all nine keys: the seven texts from the form, then the two integers.
void save(QSettings& file, const QWidget* form, int language, int waitTimes);

} // namespace settings
