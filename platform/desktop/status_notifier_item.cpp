/*
 * Puts a tray icon on the session bus as a StatusNotifierItem and keeps it registered with the
 * watcher. The constructor exports the item and its menu, claims a bus name and calls Register,
 * which runs again whenever the watcher's name appears. Calls from hosts come in through
 * ItemAdaptor, which reads the item's current state and passes clicks on to it; menu picks arrive
 * in Choose. Whether a host has the item is read from the watch object, not from the answer to the
 * registration. Without a bus connection the tooltip is still stored, but nothing is sent.
 */
#include "platform/desktop/status_notifier_item.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QtEndian>

#include <utility>

#include "core/program_name.h"
#include "core/tray_message.h"
#include "platform/desktop/status_notifier_host.h"
#include "platform/desktop/status_notifier_menu.h"
#include "platform/desktop/status_notifier_wire.h"

namespace zolvue::platform {
namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
// Registration sends only the service name, so hosts look for the object at this path, which the
// protocol fixes.
const QString kItemPath = QStringLiteral("/StatusNotifierItem");

// Renders the icon at several sizes and packs each pixel as the bytes A, R, G, B whatever the
// machine's byte order: 0x80FF0000 goes out as 80 FF 00 00. A 16 by 16 image takes 16 * 16 * 4 =
// 1024 bytes.
SniPixmaps Pixmaps(const QIcon& icon) {
  SniPixmaps pixmaps;
  for (const int side : {16, 22, 24, 32, 48}) {
    const QImage image = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) continue;
    // The image's own size counts, since an icon can give a smaller pixmap than the one asked for.
    SniPixmap pixmap{image.width(), image.height(), {}};
    pixmap.argb.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
    auto* out = reinterpret_cast<quint32*>(pixmap.argb.data());
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) *out++ = qToBigEndian(line[x]);
    }
    pixmaps.append(pixmap);
  }
  return pixmaps;
}

// The item's face on the bus. Properties are computed on each read, so after a change a host only
// needs a signal to come and ask again. As a child of the item it is exported with the item's
// object and deleted with it.
class ItemAdaptor final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
  Q_PROPERTY(QString Category READ Category)
  Q_PROPERTY(QString Id READ Id)
  Q_PROPERTY(QString Title READ Title)
  Q_PROPERTY(QString Status READ Status)
  Q_PROPERTY(int WindowId READ WindowId)
  Q_PROPERTY(QString IconName READ IconName)
  Q_PROPERTY(zolvue::platform::SniPixmaps IconPixmap READ IconPixmap)
  Q_PROPERTY(QString OverlayIconName READ Empty)
  Q_PROPERTY(zolvue::platform::SniPixmaps OverlayIconPixmap READ NoPixmaps)
  Q_PROPERTY(QString AttentionIconName READ Empty)
  Q_PROPERTY(zolvue::platform::SniPixmaps AttentionIconPixmap READ NoPixmaps)
  Q_PROPERTY(QString AttentionMovieName READ Empty)
  Q_PROPERTY(QString IconThemePath READ Empty)
  Q_PROPERTY(zolvue::platform::SniToolTip ToolTip READ ToolTip)
  Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
  Q_PROPERTY(QDBusObjectPath Menu READ Menu)

 public:
  explicit ItemAdaptor(StatusNotifierItem& item) : QDBusAbstractAdaptor(&item), item_(item) {}

  QString Category() const { return QStringLiteral("ApplicationStatus"); }
  QString Id() const { return QString::fromLatin1(core::kDesktopEntry); }
  QString Title() const { return QString::fromLatin1(core::kProgramName); }
  QString Status() const { return QStringLiteral("Active"); }
  int WindowId() const { return 0; }
  // The installed theme icon's name, as the menu entry names it; the pixmaps stand in without it.
  QString IconName() const { return QString::fromLatin1(core::kDesktopEntry); }
  SniPixmaps IconPixmap() const { return Pixmaps(item_.Icon()); }
  SniPixmaps NoPixmaps() const { return {}; }
  QString Empty() const { return {}; }
  // The item's text goes out as the tooltip's title; the body and the pixmaps stay empty.
  SniToolTip ToolTip() const { return {IconName(), {}, item_.ToolTip(), {}}; }
  // A click activates; the menu is for the right button.
  bool ItemIsMenu() const { return false; }
  QDBusObjectPath Menu() const { return QDBusObjectPath(QString::fromLatin1(kStatusNotifierMenuPath)); }

 public slots:
  // The click's screen position is dropped, as the item's handlers take none.
  void Activate(int, int) { item_.Activate(); }
  void SecondaryActivate(int, int) {}
  void ContextMenu(int, int) { item_.ContextMenu(); }
  void Scroll(int, const QString&) {}

 signals:
  void NewTitle();
  void NewIcon();
  void NewAttentionIcon();
  void NewOverlayIcon();
  void NewToolTip();
  void NewStatus(const QString& status);

 private:
  StatusNotifierItem& item_;
};

}  // namespace

StatusNotifierItem::StatusNotifierItem(const QIcon& icon, const QString& toolTip, Desktop::FormMouseMove onEvent, Desktop::TrayMenu menu)
    : icon_(icon),
      toolTip_(toolTip),
      onEvent_(std::move(onEvent)),
      menu_(std::move(menu)),
      // A connection of its own, so its objects and name never meet Qt's own tray icon's.
      bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("zolvue-status-notifier"))) {
  RegisterStatusNotifierWireTypes();
  if (!bus_.isConnected()) return;
  // A host has the item while the watcher lists it, whatever it answered to the registration.
  hostWatch_ = new StatusNotifierHostWatch(this);
  connect(hostWatch_, &StatusNotifierHostWatch::ListedChanged, this, &StatusNotifierItem::HostChanged);
  // registerObject exports an object's adaptors by default, not its own slots and signals, so the
  // adaptor is what hosts see at kItemPath.
  new ItemAdaptor(*this);
  // The menu gets an object of its own because all adaptors of an object appear at its path;
  // sharing one would mix the two interfaces.
  auto* menuObject = new QObject(this);
  // This must be the member menu_: the parameter has been moved from, and the adaptor keeps a
  // reference.
  new StatusNotifierMenu(menuObject, menu_, [this](int entry) { Choose(entry); });
  // Both objects are in place before the name is claimed and registered, since a host may read
  // them as soon as it hears of the item.
  bus_.registerObject(kItemPath, this);
  bus_.registerObject(QString::fromLatin1(kStatusNotifierMenuPath), menuObject);
  // Process 4321 gets org.kde.StatusNotifierItem-4321-1.
  name_ = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
  bus_.registerService(name_);
  auto* watcher = new QDBusServiceWatcher(kWatcherService, bus_, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
  connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { Register(); });
  // The service watcher reports only changes, so a tray watcher that is already running has to be
  // tried here. Connecting first leaves no gap in which one could start unnoticed.
  Register();
}

// The objects leave the bus before the members their adaptors refer to are destroyed.
StatusNotifierItem::~StatusNotifierItem() {
  if (!bus_.isConnected()) return;
  bus_.unregisterObject(kItemPath);
  bus_.unregisterObject(QString::fromLatin1(kStatusNotifierMenuPath));
  if (!name_.isEmpty()) bus_.unregisterService(name_);
  QDBusConnection::disconnectFromBus(bus_.name());
}

void StatusNotifierItem::SetToolTip(const QString& text) {
  // The text is stored before the signal goes out: the signal carries no text, and hosts answer it
  // by reading the ToolTip property.
  toolTip_ = text;
  if (!bus_.isConnected()) return;
  bus_.send(QDBusMessage::createSignal(kItemPath, QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("NewToolTip")));
}

// False without a bus, where no watch object was made. Otherwise this can block as long as Listed
// does.
bool StatusNotifierItem::IsRegistered() const { return hostWatch_ && hostWatch_->Listed(); }

// Only the button-up message is passed on, with no button-down before it.
void StatusNotifierItem::Activate() {
  if (onEvent_) onEvent_(core::TrayMessageTwips(core::kTrayLeftButtonUp));
}

void StatusNotifierItem::ContextMenu() {
  if (onEvent_) onEvent_(core::TrayMessageTwips(core::kTrayRightButtonUp));
}

// Takes the menu's 1-based number as it came from the bus. With two entries, 1 and 2 pick indexes
// 0 and 1, while 0 and 3 are ignored. The action is copied into the queued call, which Qt drops if
// the item is destroyed first.
void StatusNotifierItem::Choose(int entry) {
  if (entry <= 0 || static_cast<std::size_t>(entry) > menu_.size()) return;
  // The entry's action can end the program; it runs once the bus call has been answered.
  QMetaObject::invokeMethod(
      this,
      [action = menu_[static_cast<std::size_t>(entry) - 1].action] {
        if (action) action();
      },
      Qt::QueuedConnection);
}

// Asks the watcher to take the item, without waiting. An error is dropped, as the watcher's next
// appearance brings another try. hostWatch_ must exist by now, which the constructor's order
// ensures.
void StatusNotifierItem::Register() {
  QDBusMessage registration =
      QDBusMessage::createMethodCall(kWatcherService, QStringLiteral("/StatusNotifierWatcher"), kWatcherService, QStringLiteral("RegisterStatusNotifierItem"));
  registration << name_;
  auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(registration), this);
  connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
    answered->deleteLater();
    if (!answered->isError()) hostWatch_->Recheck();
  });
}

}  // namespace zolvue::platform

#include "status_notifier_item.moc"
