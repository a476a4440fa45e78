#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

namespace zolvue::platform {

// Tells the bus that properties of an object we export changed. Qt exports properties but says
// nothing when they change; desktop applets wait for this signal rather than polling.
void EmitPropertiesChanged(QDBusConnection& bus, const QString& path, const QString& interface, const QVariantMap& changed);

}  // namespace zolvue::platform
