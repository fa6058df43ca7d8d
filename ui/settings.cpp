#include "settings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSettings>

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

} // namespace

int readInt(const QSettings& file, const QString& key)
{
    // Through the text: a number too big for an int is no number, rather than one wrapped round
    // to some other value.
    bool ok = false;
    const int n = file.value(key, QVariant()).toString().toInt(&ok);
    return ok ? n : 0;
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

void save(QSettings& file, const QWidget* form, int language, int waitTimes)
{
    for (const TextKey& key : kTextKeys) {
        const QString name = QLatin1String(key.control);
        QString text;
        if (auto* box = form->findChild<QComboBox*>(name))
            text = box->currentText();
        else if (auto* edit = form->findChild<QLineEdit*>(name))
            text = edit->text();
        file.setValue(QLatin1String(key.path), QVariant(text));
    }
    file.setValue(kLanguage, QVariant(language));
    file.setValue(kWaitTimes, QVariant(waitTimes));
}

} // namespace settings
