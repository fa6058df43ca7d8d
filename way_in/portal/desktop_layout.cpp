#include "way_in/portal/desktop_layout.h"

#include <QDBusConnection>
#include <QDBusMessage>

// GLib names a struct member "signals", which Qt defines away.
#undef signals
#include <gio/gio.h>

namespace way_in
{
std::optional<uint32_t> kdeLayoutInUse()
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.keyboard"), QStringLiteral("/Layouts"),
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

std::optional<size_t> gnomeInputSources()
{
    // Looked up first: GSettings ends the program on a schema it does not have.
    GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        schemas ? g_settings_schema_source_lookup(schemas, "org.gnome.desktop.input-sources", TRUE) : nullptr;
    if (!schema)
        return std::nullopt;
    std::optional<size_t> count;
    if (g_settings_schema_has_key(schema, "sources")) {
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        GVariant* sources = g_settings_get_value(settings, "sources");
        if (g_variant_is_of_type(sources, G_VARIANT_TYPE("a(ss)")))
            count = g_variant_n_children(sources);
        g_variant_unref(sources);
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return count;
}
} // namespace way_in
