/*
 * Talks to two desktop services over the session bus: one function posts a notification, the other
 * asks whether a host is registered to show tray icons. Both give false when the session bus
 * cannot be reached.
 */
#include "platform/desktop_bus.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace zolvue::platform {

bool SendDesktopNotification(const QString& title, const QString& text) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage notify = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  constexpr uint kNewNotification = 0;
  constexpr int kServerDecidesTimeout = -1;
  // The icon is the installed theme icon's name, as the menu entry names it.
  notify << QStringLiteral("Zolvue") << kNewNotification << QStringLiteral("zolvue") << title << text << QStringList()
         << QVariantMap() << kServerDecidesTimeout;
  // True means only that the message was queued: send() awaits no reply, so a notification service
  // that is missing or refuses goes unnoticed.
  return bus.send(notify);
}

bool StatusNotifierHostRegistered() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                         QStringLiteral("org.kde.StatusNotifierWatcher"), bus);
  // A property that cannot be read comes back as an invalid QVariant, which counts as false.
  return watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
}

}  // namespace zolvue::platform
