/*
 * Sends the standard D-Bus property-change signal, new values included.
 */
#include "platform/media/dbus_properties.h"

#include <QDBusMessage>
#include <QStringList>

namespace zolvue::platform {

void EmitPropertiesChanged(QDBusConnection& bus, const QString& path, const QString& interface, const QVariantMap& changed) {
  QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
  // The empty list would name properties invalidated without their value; the signature sa{sv}as
  // requires it.
  signal << interface << changed << QStringList();
  bus.send(signal);
}

}  // namespace zolvue::platform
