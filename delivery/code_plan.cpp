#include "delivery/code_plan.h"

CodePlan planCode(const QString& code, const PlanSituation& s)
{
    CodePlan plan;
    DeliveryForm form = s.form;
    DeliveryOptions options = s.options;
    // The profile of the window that has the focus when the code's turn comes.
    if (const Profile* profile = s.profiles ? profiles::choose(*s.profiles, s.windowClass) : nullptr) {
        form = profile->applied(form);
        if (profile->method)
            options.method = *profile->method;
        plan.profile = profile->number;
    }
    plan.method = chooseDelivery({options, s.windowClass, s.canType, s.canPaste, s.terminalEntry});
    using code_content::Target;
    const Target target = plan.method == DeliveryMethod::Paste                  ? Target::Paste
                          : isTerminal(options, s.windowClass, s.terminalEntry) ? Target::Terminal
                                                                                : Target::Type;
    plan.delivery =
        composeDelivery(form, code, target, options.data, s.rules ? *s.rules : code_rules::RuleSet{});
    plan.layoutOnly = plan.method == DeliveryMethod::Type && isViewer(options, s.windowClass);
    plan.way = !s.canSendKeys                        ? Scan::Way::Clipboard
               : plan.method == DeliveryMethod::Type ? Scan::Way::Type
                                                     : Scan::Way::Paste;
    return plan;
}

QString planText(const CodeDelivery& d)
{
    if (!d.leftOut.isEmpty())
        return QStringLiteral("left out: %1\n").arg(d.leftOut);
    if (d.nothing)
        return QStringLiteral("left out: nothing is left of it once cleaned\n");
    QString out = QStringLiteral("text: %1\n").arg(d.text);
    for (int key : d.ends)
        if (!profiles::endKeyText(key).isEmpty())
            out += QStringLiteral("key: %1\n").arg(profiles::endKeyText(key));
    return out;
}
