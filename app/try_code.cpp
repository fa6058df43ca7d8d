/*
 * Answers two questions from the fyro.ini of the current directory: what a given code would
 * become, and which settings apply. run() passes the code through planCode() and returns the plan
 * as text, while inForce() lists rules, profiles and readers for the diagnosis. The two share no
 * state and load the settings anew on each call. Neither prints; the caller writes out the text.
 */
#include "try_code.h"

#include "delivery/code_plan.h"
#include "delivery/desktop_entries.h"
#include "serial/input_line.h"
#include "ui/config.h"

namespace try_code
{
namespace
{
// A negative index from endKeyIndex() becomes 0, so the form never gets one below zero.
int endKeyOf(const settings::Config& config, const char* key)
{
    return qMax(0, profiles::endKeyIndex(config.form.value(QLatin1String(key))));
}

QString listed(const QStringList& items)
{
    return items.isEmpty() ? QStringLiteral("none") : items.join(QStringLiteral("; "));
}
} // namespace

Result run(const QString& code, const QString& windowClass)
{
    Result result;
    const settings::Config config = settings::load(settings::kFileName);
    QStringList problems = config.dataProblems + config.extrasProblems;
    if (!config.fileProblem.isEmpty())
        problems.prepend(config.fileProblem);
    // All problems are reported, the one with the file itself first, but only those in
    // `extrasProblems` stop the run. With the others the plan is still made and the exit code
    // stays 0.
    for (const QString& p : problems)
        result.err += QStringLiteral("fyro: %1\n").arg(p);
    // A rule or profile that cannot be read would make the answer a guess.
    if (!config.extrasProblems.isEmpty()) {
        result.exitCode = 2;
        return result;
    }

    // The code comes as text, so it is taken as UTF-8 whatever the form's encoding.
    const DeliveryForm form{config.form.value(QStringLiteral("/config/prefix")),
                            config.form.value(QStringLiteral("/config/suffix")), 1,
                            endKeyOf(config, "/config/endkey1"), endKeyOf(config, "/config/endkey2")};
    // An empty list stands for no window named. The same list goes to the plan and to the terminal
    // check, so both speak of the same window.
    const QStringList window = windowClass.isEmpty() ? QStringList() : QStringList{windowClass};
    DesktopEntries entries(DesktopEntries::dataDirs([](const char* name) { return qgetenv(name); }));
    // The profiles and rules are handed over as pointers into `config`, which has to stay alive
    // while the plan is made.
    const CodePlan plan =
        planCode(code, {form, config.delivery, window, &config.extras.profiles, &config.extras.rules, true,
                        true, true, entries.isTerminal(window)});
    result.out = planText(plan);
    return result;
}

QString inForce()
{
    const settings::Config config = settings::load(settings::kFileName);
    const settings::Extras& extras = config.extras;
    QStringList rules;
    for (const code_rules::Rule& rule : extras.rules.rules)
        rules << QStringLiteral("%1=%2").arg(rule.key, rule.written);
    if (extras.rules.repeatMs > 0)
        rules << QStringLiteral("repeat=%1").arg(extras.rules.repeatMs);
    QStringList profiles;
    // Profile 2 with the pattern `calc` is listed as `[profile2] window=calc`.
    for (const Profile& p : extras.profiles)
        profiles << QStringLiteral("[profile%1] window=%2").arg(p.number).arg(p.window.pattern());
    QStringList readers;
    for (const MoreReaders::Config& r : config.readers) {
        // A keyboard-mode scanner: whether Fyro may read it, and what to add where it may not.
        const QString access = input_device::isInputPort(r.port) ? input_device::probe(r.port) : QString();
        // An empty answer from probe() means the device can be read; otherwise its text is shown
        // in the brackets. Readers on other ports are listed by name alone.
        readers << (input_device::isInputPort(r.port)
                        ? QStringLiteral("%1 (%2)").arg(
                              r.name(), access.isEmpty() ? QStringLiteral("readable") : access)
                        : r.name());
    }
    QString out;
    if (!config.systemFile.isEmpty())
        out += QStringLiteral("administrator:    %1 (defaults; locked: %2)\n")
                   .arg(config.systemFile, config.locks.isEmpty() ? QStringLiteral("none")
                                                                  : config.locks.join(QStringLiteral(", ")));
    out += QStringLiteral("rules:            %1\n").arg(listed(rules));
    out += QStringLiteral("profiles:         %1\n").arg(listed(profiles));
    out += QStringLiteral("more readers:     %1\n").arg(listed(readers));
    out += QStringLiteral("record of codes:  %1\n")
               .arg(extras.logFile.isEmpty() ? QStringLiteral("off") : extras.logFile);
    // Unlike run(), this does not stop at unreadable rules or profiles: it names them beside what
    // is in force. The separator indents later entries to the column where the first one starts.
    const QStringList ignored = config.extrasProblems + config.lineProblems;
    if (!ignored.isEmpty())
        out += QStringLiteral("left out:         %1\n")
                   .arg(ignored.join(QStringLiteral("\n                  ")));
    return out;
}

} // namespace try_code
