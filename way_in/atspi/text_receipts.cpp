/*
 * Listens on the accessibility bus for text insertions and reports each as a process id with its
 * text. connect() finds the bus address, opens a named connection and hands it to the constructor,
 * which subscribes and registers for the event. After that textChanged() filters the incoming
 * signals and has pidOf() turn the sender into a pid. pidOf() also fills m_onBus, the set that
 * onBus() answers from.
 */
#include "way_in/atspi/text_receipts.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QStringList>

namespace
{
const char* const kConnectionName = "fyro-a11y";
constexpr int kCallTimeoutMs = 2000;
// How often the list of processes on the bus is asked again for one not in it.
constexpr int kRelistMs = 2000;

QString busAddress()
{
    const QByteArray fromEnv = qgetenv("AT_SPI_BUS_ADDRESS");
    if (!fromEnv.isEmpty())
        return QString::fromLocal8Bit(fromEnv);
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return {};
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> reply = session.call(call, QDBus::Block, kCallTimeoutMs);
    return reply.isValid() ? reply.value() : QString();
}
} // namespace

std::shared_ptr<TextReceipts> TextReceipts::connect()
{
    const QString address = busAddress();
    if (address.isEmpty())
        return nullptr;
    QDBusConnection bus = QDBusConnection::connectToBus(address, QString::fromLatin1(kConnectionName));
    if (!bus.isConnected()) {
        // Qt keeps a connection under its name even when it failed; left there, the next connect()
        // would get the dead one back.
        QDBusConnection::disconnectFromBus(QString::fromLatin1(kConnectionName));
        return nullptr;
    }
    return std::shared_ptr<TextReceipts>(new TextReceipts(bus));
}

TextReceipts::TextReceipts(const QDBusConnection& bus) : m_bus(bus)
{
    // Empty service and path match every sender and object. The slot is in place before the
    // registry is asked, so no event that the request brings is missed.
    m_bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                  QStringLiteral("TextChanged"), this, SLOT(textChanged(QDBusMessage)));
    QDBusMessage listen = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
    listen << QStringLiteral("object:text-changed:insert");
    m_bus.call(listen, QDBus::Block, kCallTimeoutMs);
}

TextReceipts::~TextReceipts()
{
    // Qt holds named connections itself, so letting m_bus go would not close this one.
    QDBusConnection::disconnectFromBus(QString::fromLatin1(kConnectionName));
}

unsigned TextReceipts::pidOf(const QString& sender)
{
    const auto known = m_pids.constFind(sender);
    if (known != m_pids.constEnd())
        return *known;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    call << sender;
    const QDBusReply<uint> reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    const unsigned pid = reply.isValid() ? reply.value() : 0;
    m_pids.insert(sender, pid);
    if (pid)
        m_onBus.insert(pid);
    return pid;
}

bool TextReceipts::onBus(unsigned pid)
{
    if (!pid)
        return false;
    if (m_onBus.contains(pid))
        return true;
    // An unknown pid asked about 500 ms after the last listing gets false at once, without another
    // blocking call; after 2000 ms the bus is asked again.
    if (m_sinceListed.isValid() && m_sinceListed.elapsed() < kRelistMs)
        return false;
    m_sinceListed.start();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    const QDBusReply<QStringList> names = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    // Unique names start with a colon, one per connection; well-known names only alias them.
    // pidOf() is called here for what it adds to m_onBus.
    if (names.isValid())
        for (const QString& name : names.value())
            if (name.startsWith(QLatin1Char(':')))
                pidOf(name);
    return m_onBus.contains(pid);
}

void TextReceipts::textChanged(const QDBusMessage& message)
{
    const QList<QVariant> args = message.arguments();
    // Argument 0 tells an insertion from a deletion and argument 3 carries the text in a variant,
    // hence at least four.
    if (args.size() < 4 || !args.at(0).toString().startsWith(QLatin1String("insert")))
        return;
    const QString text = args.at(3).value<QDBusVariant>().variant().toString();
    if (text.isEmpty())
        return;
    if (const unsigned pid = pidOf(message.service()))
        emit inserted(pid, text);
}
