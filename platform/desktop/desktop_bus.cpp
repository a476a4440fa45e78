/*
 * Talks to the session bus about notifications and the tray host. Each entry point takes the
 * shared session connection afresh and gives false when it is not connected, so no state is kept
 * between calls and no order is needed. Sending only queues its message, while the two questions
 * block the calling thread until the bus or the watcher answers.
 */
#include "platform/desktop/desktop_bus.h"

#include "assets/pictures.h"
#include "core/program_name.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QIcon>
#include <QImage>
#include <QStringList>
#include <QVariantMap>

namespace zolvue::platform {
namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

// The icon as the notification's picture (image-data: width, height, row stride, alpha, bits per
// sample, channels, RGBA bytes).
QDBusArgument IconPicture() {
  constexpr int kSide = 48;
  // A pixmap can come back in another size than asked, so what is sent below is measured on the
  // image itself. A 48 by 48 image in RGBA8888 has a stride of 192 and 9216 bytes.
  const QImage image = zolvue::assets::WindowIcon().pixmap(kSide, kSide).toImage().convertToFormat(QImage::Format_RGBA8888);
  QDBusArgument picture;
  picture.beginStructure();
  // The order and C++ types here make the D-Bus signature (iiibiiay); a changed type, such as an
  // uncast qsizetype stride, would no longer match it.
  picture << image.width() << image.height() << static_cast<int>(image.bytesPerLine()) << true << 8 << 4
          << QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
  picture.endStructure();
  return picture;
}

}  // namespace

bool SendDesktopNotification(const QString& title, const QString& text) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage notify =
      QDBusMessage::createMethodCall(kNotifications, QStringLiteral("/org/freedesktop/Notifications"), kNotifications, QStringLiteral("Notify"));
  constexpr uint kNewNotification = 0;
  constexpr int kServerDecidesTimeout = -1;
  const QString desktopEntry = QString::fromLatin1(core::kDesktopEntry);
  const QVariantMap hints{{QStringLiteral("desktop-entry"), desktopEntry}, {QStringLiteral("image-data"), QVariant::fromValue(IconPicture())}};
  // The icon is the installed theme icon's name, as the menu entry names it.
  notify << QString::fromLatin1(core::kProgramName) << kNewNotification << desktopEntry << title << text << QStringList() << hints << kServerDecidesTimeout;
  // True means the message was queued, not that a notification was shown.
  return bus.send(notify);
}

bool NotificationServiceAvailable() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  if (bus.interface()->isServiceRegistered(kNotifications)) return true;
  // A service not running yet still counts if the bus can start it on the first message.
  const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
  return activatable.isValid() && activatable.value().contains(kNotifications);
}

bool StatusNotifierHostRegistered() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
  if (!bus.isConnected() || !bus.interface()->isServiceRegistered(watcher)) return false;
  // A plain property read: an interface object would first ask the watcher to describe itself.
  QDBusMessage get = QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
  // Waits two seconds at most; a timeout comes back as an error message and so reads as no host.
  const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
         qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

}  // namespace zolvue::platform
