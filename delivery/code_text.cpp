/*
 * Decodes the bytes of a code and composes what goes out: cleaning, then the user's rules, then
 * prefix and suffix, so the rules do not see the form's additions. composeDelivery returns early,
 * with text and ends empty, when either of the first two steps leaves nothing to deliver.
 */
#include "delivery/code_text.h"

#include "delivery/code_page.h"

DeliveryForm FormOverrides::applied(DeliveryForm form) const
{
    if (encoding)
        form.encoding = *encoding;
    if (prefix)
        form.prefix = *prefix;
    if (suffix)
        form.suffix = *suffix;
    if (end1)
        form.end1 = *end1;
    if (end2)
        form.end2 = *end2;
    return form;
}

QString decodeCode(const char* bytes, int len, int encoding)
{
    QByteArray code(bytes, len);
    // decodeAnsi stops at the first NUL, so one left in would cut off the rest of the code.
    code.replace('\0', QByteArray());
    return encoding == 0 ? code_page::decodeAnsi(code.constData()) : QString::fromUtf8(code);
}

CodeDelivery composeDelivery(const DeliveryForm& form, const QString& code, code_content::Target target,
                             const code_content::Rules& rules, const code_rules::RuleSet& userRules)
{
    code_content::Plan plan = code_content::plan(code.toStdU32String(), target, rules);
    CodeDelivery d{QString(), {}, plan.changes, plan.empty(), QString(), QString()};
    if (d.nothing)
        return d;
    const code_rules::Outcome ruled = code_rules::apply(userRules, QString::fromStdU32String(plan.text));
    d.code = ruled.text;
    if (!ruled.leftOut.isEmpty()) {
        d.nothing = true;
        d.leftOut = ruled.leftOut;
        return d;
    }
    d.text = form.prefix + d.code + form.suffix;
    // The code's own Enter comes from plan, so the user's rules cannot remove it.
    for (int key : code_content::endKeys(plan, form.end1, form.end2))
        d.ends << key;
    return d;
}
