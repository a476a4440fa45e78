#include "platform/desktop/status_notifier_host.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace zolvue::platform {
namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

QDBusMessage ListRequest() {
  QDBusMessage get = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << kWatcherService << QStringLiteral("RegisteredStatusNotifierItems");
  return get;
}

QStringList Items(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toStringList();
}

}  // namespace

StatusNotifierHostWatch::StatusNotifierHostWatch(QObject* parent) : QObject(parent), bus_(QDBusConnection::sessionBus()) {
  if (!bus_.isConnected()) return;
  for (const char* signal : {"StatusNotifierItemRegistered", "StatusNotifierItemUnregistered"})
    bus_.connect(kWatcherService, kWatcherPath, kWatcherService, QString::fromLatin1(signal), this, SLOT(Recheck()));
  auto* watcher = new QDBusServiceWatcher(kWatcherService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &StatusNotifierHostWatch::Recheck);
  Recheck();
}

bool StatusNotifierHostWatch::Listed() {
  // Asked each time: a word from the watcher may still be on its way, and a window hidden on an
  // old answer could be left with no icon to bring it back.
  if (bus_.isConnected()) {
    const std::uint64_t read = ++reads_;
    Apply(read, OursAmong(Items(bus_.call(ListRequest(), QDBus::Block, 2000))));
  }
  return listed_;
}

void StatusNotifierHostWatch::Recheck() {
  if (!bus_.isConnected()) return;
  const std::uint64_t read = ++reads_;
  auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(ListRequest()), this);
  connect(call, &QDBusPendingCallWatcher::finished, this, [this, read](QDBusPendingCallWatcher* answered) {
    answered->deleteLater();
    Apply(read, OursAmong(Items(answered->reply())));
  });
}

void StatusNotifierHostWatch::Apply(std::uint64_t read, bool listed) {
  // An answer to an older read says nothing a newer one has not.
  if (read <= answered_) return;
  answered_ = read;
  if (listed == listed_) return;
  listed_ = listed;
  emit ListedChanged(listed);
}

// Watchers name an item by the bus name it registered or by its connection's unique name, each
// with or without the item's path ("name/path", or "name@/path" from GNOME's AppIndicator
// extension); either way the name's owner is this process. No bus name holds '/' or '@'.
bool StatusNotifierHostWatch::OursAmong(const QStringList& items) const {
  const auto self = static_cast<uint>(QCoreApplication::applicationPid());
  for (const QString& item : items) {
    const auto end = std::find_if(item.begin(), item.end(), [](QChar c) { return c == u'/' || c == u'@'; });
    const QString service = item.left(end - item.begin());
    if (service.isEmpty()) continue;
    const QDBusReply<uint> pid = bus_.interface()->servicePid(service);
    if (pid.isValid() && pid.value() == self) return true;
  }
  return false;
}

}  // namespace zolvue::platform
