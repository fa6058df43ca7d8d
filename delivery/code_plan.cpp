/*
 * Settles the format, cleaning, method and destination of one code before anything is typed or
 * pasted. Profile values are laid over the reader's and the general settings first, since the
 * choices after them read the merged result. The method then decides the target the code is
 * cleaned for, and the format's output is what gets composed. The planText pair turns a finished
 * plan into lines of text and changes nothing.
 */
#include "delivery/code_plan.h"

CodePlan planCode(const QString& code, const PlanSituation& s)
{
    // Copies, so a profile's values hold for this one code and the caller's settings stay as they
    // were.
    CodePlan plan;
    DeliveryForm form = s.form;
    DeliveryOptions options = s.options;
    std::optional<code_format::Kind> profileFormat;
    std::optional<Destination> profileDestination;
    // The profile of the window that has the focus when the code's turn comes.
    if (const Profile* profile = s.profiles ? profiles::choose(*s.profiles, s.windowClass) : nullptr) {
        form = profile->applied(form);
        // Replaced before chooseDelivery runs, so a profile's Paste is still only a wish: a
        // terminal or viewer window gets typing all the same.
        if (profile->method)
            options.method = *profile->method;
        plan.profile = profile->number;
        profileFormat = profile->format;
        profileDestination = profile->destination;
    }
    // Sent on only where there is a server to send to: else typed, as it would be without.
    plan.destination =
        profileDestination ? *profileDestination : s.readerDestination.value_or(Destination::Both);
    // Overrides even a profile's Forward: with no server, a code sent on only would reach nobody.
    if (!options.forwarding)
        plan.destination = Destination::Keys;
    plan.method = chooseDelivery({options, s.windowClass, s.canType, s.canPaste, s.terminalEntry});
    using code_content::Target;
    // Follows the method first, so a terminal that can only be pasted into gets the Paste
    // cleaning, not the Terminal one.
    const Target target = plan.method == DeliveryMethod::Paste                  ? Target::Paste
                          : isTerminal(options, s.windowClass, s.terminalEntry) ? Target::Terminal
                                                                                : Target::Type;
    // The format first, on the code as decoded: it sees GS as the reader sent it.
    const std::optional<code_format::Kind> named = profileFormat ? profileFormat : s.readerFormat;
    if (s.readerSymbology)
        options.format.stripSymbology = true; // the identifier is the reader's, not the code's
    // The profile's format wins over the reader's, and the reader's over the one in the options.
    plan.format = code_format::apply(options.format, named.value_or(options.format.kind), code);
    if (plan.format.drop) {
        // Named as a rule is; the faults are the record's own.
        plan.delivery = CodeDelivery{QString(),
                                     {},
                                     0,
                                     true,
                                     plan.format.text,
                                     plan.format.personal ? QStringLiteral("a card that cannot be read")
                                                          : QStringLiteral("invalid=drop")};
    } else {
        // Without rules an empty set stands in, which leaves nothing out.
        plan.delivery = composeDelivery(form, plan.format.text, target, options.data,
                                        s.rules ? *s.rules : code_rules::RuleSet{});
    }
    plan.layoutOnly = plan.method == DeliveryMethod::Type && isViewer(options, s.windowClass);
    // Without keys the way is Clipboard whatever the method says; plan.method keeps the choice
    // made above.
    plan.way = !s.canSendKeys                        ? Scan::Way::Clipboard
               : plan.method == DeliveryMethod::Type ? Scan::Way::Type
                                                     : Scan::Way::Paste;
    return plan;
}

QString planText(const CodePlan& plan)
{
    QString out;
    const code_format::Outcome& f = plan.format;
    // The identifier is printed alone when it has no known name, without a trailing space.
    if (!f.symbology.isEmpty()) {
        const QString name = gs1::symbologyName(f.symbology);
        out += QStringLiteral("symbology: %1\n")
                   .arg(name.isEmpty() ? f.symbology : f.symbology + QLatin1Char(' ') + name);
    }
    for (const gs1::Field& field : f.fields)
        out +=
            QStringLiteral("field: (%1) %2 %3\n").arg(field.ai, field.value, gs1::title(field.ai)).trimmed() +
            QLatin1Char('\n');
    // Faults are listed even when the code still goes on, so they can stand above a "text:" line.
    for (const QString& fault : f.faults)
        out += QStringLiteral("fault: %1\n").arg(fault);
    return out + planText(plan.delivery);
}

QString planText(const CodeDelivery& d)
{
    // Tested before `nothing`, because a dropped code has both set and the reason says more.
    if (!d.leftOut.isEmpty())
        return QStringLiteral("left out: %1\n").arg(d.leftOut);
    if (d.nothing)
        return QStringLiteral("left out: nothing is left of it once cleaned\n");
    QString out = QStringLiteral("text: %1\n").arg(d.text);
    // An index without a key text, such as 0 for none, prints no line.
    for (int key : d.ends)
        if (!profiles::endKeyText(key).isEmpty())
            out += QStringLiteral("key: %1\n").arg(profiles::endKeyText(key));
    return out;
}
