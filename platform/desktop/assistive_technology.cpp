#include "platform/desktop/assistive_technology.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

namespace zolvue::platform {
namespace {

// Long enough for a bus that answers at all; start-up never waits for more on a bus that hangs.
constexpr int kBusTimeoutMs = 250;

bool BusSaysActive() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  auto ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties"),
                                            QStringLiteral("GetAll"));
  ask << QStringLiteral("org.a11y.Status");
  ask.setAutoStartService(false);  // asking must not start the accessibility bus where nobody uses it
  const QDBusMessage reply = bus.call(ask, QDBus::Block, kBusTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  const QVariantMap status = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
  return status.value(QStringLiteral("IsEnabled")).toBool() || status.value(QStringLiteral("ScreenReaderEnabled")).toBool();
}

}  // namespace

bool AssistiveTechnologyActive() { return QAccessible::isActive() || qEnvironmentVariableIntValue("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") != 0 || BusSaysActive(); }

}  // namespace zolvue::platform
