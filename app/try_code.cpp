#include "try_code.h"

#include "delivery/code_plan.h"
#include "ui/settings.h"

#include <QSettings>

namespace try_code
{
namespace
{
int endKeyOf(const QSettings& file, const char* key)
{
    return qMax(0, profiles::endKeyIndex(settings::readText(file, QLatin1String(key))));
}
} // namespace

Result run(const QString& code, const QString& windowClass)
{
    Result result;
    QStringList problems;
    QString fileProblem;
    const auto file = settings::openForReading(settings::kFileName, &fileProblem);
    if (!fileProblem.isEmpty())
        problems << fileProblem;
    DeliveryOptions options = settings::readDelivery(*file);
    options.data = settings::readData(*file, &problems);
    QStringList broken;
    const settings::Extras extras = settings::readExtras(settings::kFileName, &broken);
    for (const QString& p : problems + broken)
        result.err += QStringLiteral("fyro: %1\n").arg(p);
    if (!broken.isEmpty()) {
        result.exitCode = 2;
        return result;
    }

    DeliveryForm form{settings::readText(*file, QStringLiteral("/config/prefix")),
                      settings::readText(*file, QStringLiteral("/config/suffix")), 1,
                      endKeyOf(*file, "/config/endkey1"), endKeyOf(*file, "/config/endkey2")};
    const QStringList window = windowClass.isEmpty() ? QStringList() : QStringList{windowClass};
    const CodePlan plan = planCode(code, {form, options, window, &extras.profiles, &extras.rules});
    const CodeDelivery& d = plan.delivery;
    if (!d.leftOut.isEmpty())
        result.out = QStringLiteral("left out: %1\n").arg(d.leftOut);
    else if (d.nothing)
        result.out = QStringLiteral("left out: nothing is left of it once cleaned\n");
    else {
        result.out = QStringLiteral("text: %1\n").arg(d.text);
        for (int key : d.ends)
            if (!profiles::endKeyText(key).isEmpty())
                result.out += QStringLiteral("key: %1\n").arg(profiles::endKeyText(key));
    }
    return result;
}

QString inForce()
{
    QStringList ignored;
    const settings::Extras extras = settings::readExtras(settings::kFileName, &ignored);
    QString out;
    QStringList rules;
    for (const code_rules::Rule& rule : extras.rules.rules)
        rules << QStringLiteral("%1=%2").arg(rule.key, rule.written);
    if (extras.rules.repeatMs > 0)
        rules << QStringLiteral("repeat=%1").arg(extras.rules.repeatMs);
    out += QStringLiteral("rules:            %1\n")
               .arg(rules.isEmpty() ? QStringLiteral("none") : rules.join(QStringLiteral("; ")));
    QStringList listed;
    for (const Profile& p : extras.profiles)
        listed << QStringLiteral("[profile%1] window=%2").arg(p.number).arg(p.window.pattern());
    out += QStringLiteral("profiles:         %1\n")
               .arg(listed.isEmpty() ? QStringLiteral("none") : listed.join(QStringLiteral("; ")));
    QStringList readers;
    const auto file = settings::openForReading(settings::kFileName, nullptr);
    for (const MoreReaders::Config& r :
         settings::readReaders(settings::kFileName, settings::readLine(*file, &ignored), &ignored))
        readers << r.name();
    out += QStringLiteral("more readers:     %1\n")
               .arg(readers.isEmpty() ? QStringLiteral("none") : readers.join(QStringLiteral("; ")));
    out += QStringLiteral("record of codes:  %1\n")
               .arg(extras.logFile.isEmpty() ? QStringLiteral("off") : extras.logFile);
    if (!ignored.isEmpty())
        out += QStringLiteral("left out:         %1\n")
                   .arg(ignored.join(QStringLiteral("\n                  ")));
    return out;
}

} // namespace try_code
