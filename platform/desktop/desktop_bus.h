#pragma once

#include <QString>

namespace zolvue::platform {

// Shows a notification through the desktop's notification service on the session bus, as
// Zolvue with its icon, without waiting for the answer. False when there is no session bus.
bool SendDesktopNotification(const QString& title, const QString& text);

// Whether a tray host that shows StatusNotifierItems is on the session bus: Qt's tray icon then
// registers with it instead of embedding itself in an XEmbed tray.
bool StatusNotifierHostRegistered();

}  // namespace zolvue::platform
