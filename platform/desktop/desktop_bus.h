#pragma once

#include <QString>

namespace zolvue::platform {

// Shows a notification through the desktop's notification service on the session bus, as
// Zolvue: its name, its icon (by name, and as a picture for where it is not installed) and its
// desktop entry, by which GNOME and KDE group and name it. Does not wait for the answer. False
// when there is no session bus.
bool SendDesktopNotification(const QString& title, const QString& text);

// Whether the session bus has a notification service, running or ready to be started by the bus.
bool NotificationServiceAvailable();

// Whether a tray host that shows StatusNotifierItems is on the session bus: Qt's tray icon then
// registers with it instead of embedding itself in an XEmbed tray.
bool StatusNotifierHostRegistered();

}  // namespace zolvue::platform
