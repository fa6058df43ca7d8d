#include "way_in/portal/desktop_layout.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace way_in
{
std::optional<uint32_t> kdeLayoutInUse()
{
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.kde.keyboard"), QStringLiteral("/Layouts"),
                                       QStringLiteral("org.kde.KeyboardLayouts"), QStringLiteral("getLayout"));
    ask.setAutoStartService(false); // asked, not started
    // Asked before each code: an answer that does not come at once counts as none.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const uint group = reply.arguments().first().toUInt(&ok);
    return ok ? std::optional<uint32_t>(group) : std::nullopt;
}
} // namespace way_in
