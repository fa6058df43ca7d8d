#include "delivery/delivery_choice.h"

QStringList defaultTypeIn()
{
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

bool isViewer(const DeliveryOptions& options, const QStringList& windowClass)
{
    for (const QString& name : windowClass)
        if (options.viewers.contains(name, Qt::CaseInsensitive))
            return true;
    return false;
}

DeliveryMethod chooseDelivery(const DeliverySituation& s)
{
    if (!s.canType)
        return DeliveryMethod::Paste;
    if (s.options.method == DeliveryMethod::Type || !s.canPaste ||
        isTerminal(s.options, s.windowClass, s.terminalEntry) || isViewer(s.options, s.windowClass))
        return DeliveryMethod::Type;
    return DeliveryMethod::Paste;
}

bool isTerminal(const DeliveryOptions& options, const QStringList& windowClass, bool terminalEntry)
{
    if (terminalEntry)
        return true;
    for (const QString& name : windowClass)
        if (options.typeIn.contains(name, Qt::CaseInsensitive))
            return true;
    return false;
}
