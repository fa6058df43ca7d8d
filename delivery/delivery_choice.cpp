/*
 * Decides between typing and pasting by comparing the focused window's names with two lists, one
 * of terminals and one of session viewers, and by what the session allows. What the session cannot
 * do outweighs the lists, and the lists outweigh a setting of Paste. The list tests are also open
 * to planCode, which needs to know which kind of window it was and not just the method. The
 * deliver= word is read here too.
 */
#include "delivery/delivery_choice.h"

QStringList defaultTypeIn()
{
    // Entries are compared whole, not as prefixes, which is why "st" and "st-256color" both stand
    // here. DeliveryOptions starts with an empty typeIn; the queue's constructor fills it from
    // this list.
    return {QStringLiteral("xterm"),
            QStringLiteral("uxterm"),
            QStringLiteral("urxvt"),
            QStringLiteral("rxvt"),
            QStringLiteral("gnome-terminal"),
            QStringLiteral("gnome-terminal-server"),
            QStringLiteral("konsole"),
            QStringLiteral("xfce4-terminal"),
            QStringLiteral("tilix"),
            QStringLiteral("terminator"),
            QStringLiteral("alacritty"),
            QStringLiteral("kitty"),
            QStringLiteral("lxterminal"),
            QStringLiteral("mate-terminal"),
            QStringLiteral("qterminal"),
            QStringLiteral("terminology"),
            QStringLiteral("st"),
            QStringLiteral("st-256color"),
            QStringLiteral("wezterm"),
            QStringLiteral("org.wezfurlong.wezterm"),
            QStringLiteral("foot"),
            QStringLiteral("footclient"),
            QStringLiteral("kgx"),
            QStringLiteral("sakura"),
            QStringLiteral("guake"),
            QStringLiteral("tilda"),
            QStringLiteral("yakuake"),
            QStringLiteral("eterm"),
            QStringLiteral("cool-retro-term")};
}

// The initial value of DeliveryOptions::viewers, so options built without a word about viewers
// already know these.
QStringList defaultViewers()
{
    return {QStringLiteral("Xephyr"),
            QStringLiteral("Xnest"),
            QStringLiteral("vncviewer"),
            QStringLiteral("xtightvncviewer"),
            QStringLiteral("xvnc4viewer"),
            QStringLiteral("ssvncviewer"),
            QStringLiteral("xfreerdp"),
            QStringLiteral("wlfreerdp"),
            QStringLiteral("rdesktop"),
            QStringLiteral("org.remmina.Remmina"),
            QStringLiteral("remmina"),
            QStringLiteral("virt-viewer"),
            QStringLiteral("remote-viewer"),
            QStringLiteral("VirtualBox Machine"),
            QStringLiteral("VirtualBoxVM"),
            QStringLiteral("krdc"),
            QStringLiteral("org.kde.krdc"),
            QStringLiteral("vinagre"),
            QStringLiteral("org.gnome.Connections"),
            QStringLiteral("gnome-connections"),
            QStringLiteral("gnome-boxes"),
            QStringLiteral("org.gnome.Boxes"),
            QStringLiteral("qemu"),
            QStringLiteral("qemu-system-x86_64")};
}

namespace
{
// Whether the list names the window by its instance or its class, case aside.
bool names(const QStringList& list, const QStringList& windowClass)
{
    // One match is enough, be it the instance or the class name. A window with no known names is
    // in no list and gives false.
    for (const QString& name : windowClass)
        if (list.contains(name, Qt::CaseInsensitive))
            return true;
    return false;
}
} // namespace

bool isViewer(const DeliveryOptions& options, const QStringList& windowClass)
{
    return names(options.viewers, windowClass);
}

DeliveryMethod chooseDelivery(const DeliverySituation& s)
{
    // Comes first because typing is impossible here: even a terminal or a setting of Type ends in
    // Paste.
    if (!s.canType)
        return DeliveryMethod::Paste;
    // Any one of these is enough for typing. With the method set to Paste and a window named
    // "xterm" and "XTerm", the default list matches and the code is typed.
    if (s.options.method == DeliveryMethod::Type || !s.canPaste ||
        isTerminal(s.options, s.windowClass, s.terminalEntry) || isViewer(s.options, s.windowClass))
        return DeliveryMethod::Type;
    return DeliveryMethod::Paste;
}

bool isTerminal(const DeliveryOptions& options, const QStringList& windowClass, bool terminalEntry)
{
    // The desktop entry alone settles it, so a terminal missing from the list is still recognised;
    // without it the list decides.
    return terminalEntry || names(options.typeIn, windowClass);
}

std::optional<Destination> destinationOf(const QString& word)
{
    // Case and surrounding spaces do not count: " Keys " is read as keys.
    const QString w = word.trimmed().toLower();
    if (w == QLatin1String("both"))
        return Destination::Both;
    if (w == QLatin1String("keys"))
        return Destination::Keys;
    if (w == QLatin1String("forward"))
        return Destination::Forward;
    // An empty or unknown word gives no value instead of a default, so the caller can tell it from
    // a real choice; planCode takes Both when neither profile nor reader names a destination.
    return std::nullopt;
}
