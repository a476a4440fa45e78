#include "platform/desktop/status_notifier_item.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <QtEndian>

#include <utility>

#include "core/program_name.h"
#include "core/geometry.h"
#include "core/window_flow.h"

namespace zolvue::platform {

// The icon as the item's pixmaps: ARGB32 in network byte order, one per size.
struct SniPixmap {
  int width = 0;
  int height = 0;
  QByteArray argb;
};
using SniPixmaps = QList<SniPixmap>;

struct SniToolTip {
  QString iconName;
  SniPixmaps pixmaps;
  QString title;
  QString text;
};

// One entry of the menu's layout, with its children, as dbusmenu lays them out.
struct MenuLayout {
  int id = 0;
  QVariantMap properties;
  QList<MenuLayout> children;
};

struct MenuProperties {
  int id = 0;
  QVariantMap properties;
};
using MenuPropertiesList = QList<MenuProperties>;

QDBusArgument& operator<<(QDBusArgument& out, const SniPixmap& pixmap) {
  out.beginStructure();
  out << pixmap.width << pixmap.height << pixmap.argb;
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, SniPixmap& pixmap) {
  in.beginStructure();
  in >> pixmap.width >> pixmap.height >> pixmap.argb;
  in.endStructure();
  return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const SniToolTip& tip) {
  out.beginStructure();
  out << tip.iconName << tip.pixmaps << tip.title << tip.text;
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, SniToolTip& tip) {
  in.beginStructure();
  in >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
  in.endStructure();
  return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const MenuLayout& layout) {
  out.beginStructure();
  out << layout.id << layout.properties;
  out.beginArray(QMetaType::fromType<QDBusVariant>());
  for (const MenuLayout& child : layout.children) out << QDBusVariant(QVariant::fromValue(child));
  out.endArray();
  out.endStructure();
  return out;
}
// Hosts only read the layout; the item never takes one in.
const QDBusArgument& operator>>(const QDBusArgument& in, MenuLayout&) { return in; }
QDBusArgument& operator<<(QDBusArgument& out, const MenuProperties& entry) {
  out.beginStructure();
  out << entry.id << entry.properties;
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, MenuProperties& entry) {
  in.beginStructure();
  in >> entry.id >> entry.properties;
  in.endStructure();
  return in;
}

}  // namespace zolvue::platform

Q_DECLARE_METATYPE(zolvue::platform::SniPixmap)
Q_DECLARE_METATYPE(zolvue::platform::SniToolTip)
Q_DECLARE_METATYPE(zolvue::platform::MenuLayout)
Q_DECLARE_METATYPE(zolvue::platform::MenuProperties)

namespace zolvue::platform {
namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
constexpr int kRootEntry = 0;

SniPixmaps Pixmaps(const QIcon& icon) {
  SniPixmaps pixmaps;
  for (const int side : {16, 22, 32, 48}) {
    const QImage image = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) continue;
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

// Entries are numbered from 1 in the menu's order; 0 is the menu itself.
MenuLayout EntryLayout(const Desktop::TrayMenu& menu, std::size_t index) {
  return {static_cast<int>(index) + 1, {{QStringLiteral("label"), menu[index].text}, {QStringLiteral("enabled"), true}, {QStringLiteral("visible"), true}}, {}};
}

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
  SniToolTip ToolTip() const { return {IconName(), {}, item_.ToolTip(), {}}; }
  // A click activates; the menu is for the right button.
  bool ItemIsMenu() const { return false; }
  QDBusObjectPath Menu() const { return QDBusObjectPath(kMenuPath); }

 public slots:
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

class MenuAdaptor final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
  Q_PROPERTY(uint Version READ Version)
  Q_PROPERTY(QString TextDirection READ TextDirection)
  Q_PROPERTY(QString Status READ Status)
  Q_PROPERTY(QStringList IconThemePath READ IconThemePath)

 public:
  MenuAdaptor(QObject* menuObject, StatusNotifierItem& item) : QDBusAbstractAdaptor(menuObject), item_(item) {}

  uint Version() const { return 3; }
  QString TextDirection() const { return QStringLiteral("ltr"); }
  QString Status() const { return QStringLiteral("normal"); }
  QStringList IconThemePath() const { return {}; }

 public slots:
  uint GetLayout(int parentId, int, const QStringList&, zolvue::platform::MenuLayout& layout) {
    const Desktop::TrayMenu& menu = item_.Menu();
    if (parentId == kRootEntry) {
      layout = {kRootEntry, {{QStringLiteral("children-display"), QStringLiteral("submenu")}}, {}};
      for (std::size_t i = 0; i < menu.size(); ++i) layout.children.append(EntryLayout(menu, i));
    } else if (parentId > 0 && static_cast<std::size_t>(parentId) <= menu.size()) {
      layout = EntryLayout(menu, static_cast<std::size_t>(parentId) - 1);
    }
    return kRevision;
  }
  zolvue::platform::MenuPropertiesList GetGroupProperties(const QList<int>& ids, const QStringList&) {
    MenuPropertiesList properties;
    const Desktop::TrayMenu& menu = item_.Menu();
    for (const int id : ids)
      if (id > 0 && static_cast<std::size_t>(id) <= menu.size()) properties.append({id, EntryLayout(menu, static_cast<std::size_t>(id) - 1).properties});
    return properties;
  }
  QDBusVariant GetProperty(int id, const QString& name) {
    const Desktop::TrayMenu& menu = item_.Menu();
    if (id <= 0 || static_cast<std::size_t>(id) > menu.size()) return QDBusVariant(QVariant());
    return QDBusVariant(EntryLayout(menu, static_cast<std::size_t>(id) - 1).properties.value(name));
  }
  void Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (eventId == QStringLiteral("clicked")) item_.Choose(id);
  }
  bool AboutToShow(int) { return false; }

 signals:
  void LayoutUpdated(uint revision, int parent);

 private:
  static constexpr uint kRevision = 1;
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
  qDBusRegisterMetaType<SniPixmap>();
  qDBusRegisterMetaType<SniPixmaps>();
  qDBusRegisterMetaType<SniToolTip>();
  qDBusRegisterMetaType<MenuLayout>();
  qDBusRegisterMetaType<MenuProperties>();
  qDBusRegisterMetaType<MenuPropertiesList>();
  if (!bus_.isConnected()) return;
  new ItemAdaptor(*this);
  auto* menuObject = new QObject(this);
  new MenuAdaptor(menuObject, *this);
  bus_.registerObject(kItemPath, this);
  bus_.registerObject(kMenuPath, menuObject);
  name_ = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
  bus_.registerService(name_);
  auto* watcher = new QDBusServiceWatcher(kWatcherService, bus_, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
  connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { Register(); });
  connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { SetHosted(false); });
  Register();
}

StatusNotifierItem::~StatusNotifierItem() {
  if (!bus_.isConnected()) return;
  bus_.unregisterObject(kItemPath);
  bus_.unregisterObject(kMenuPath);
  if (!name_.isEmpty()) bus_.unregisterService(name_);
  QDBusConnection::disconnectFromBus(bus_.name());
}

void StatusNotifierItem::SetToolTip(const QString& text) {
  toolTip_ = text;
  if (!bus_.isConnected()) return;
  bus_.send(QDBusMessage::createSignal(kItemPath, QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("NewToolTip")));
}

void StatusNotifierItem::SetHosted(bool hosted) {
  hosted_ = hosted;
  emit HostChanged(hosted);
}

void StatusNotifierItem::Activate() {
  if (onEvent_) onEvent_(core::kTrayLeftButtonUp * core::kTwipsPerPixel);
}

void StatusNotifierItem::ContextMenu() {
  if (onEvent_) onEvent_(core::kTrayRightButtonUp * core::kTwipsPerPixel);
}

void StatusNotifierItem::Choose(int entry) {
  if (entry <= 0 || static_cast<std::size_t>(entry) > menu_.size()) return;
  // The entry's action can end the program; it runs once the bus call has been answered.
  QMetaObject::invokeMethod(this, [action = menu_[static_cast<std::size_t>(entry) - 1].action] { if (action) action(); },
                            Qt::QueuedConnection);
}

void StatusNotifierItem::Register() {
  QDBusMessage registration = QDBusMessage::createMethodCall(kWatcherService, QStringLiteral("/StatusNotifierWatcher"), kWatcherService,
                                                             QStringLiteral("RegisterStatusNotifierItem"));
  registration << name_;
  auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(registration), this);
  connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
    answered->deleteLater();
    if (!answered->isError()) SetHosted(true);
  });
}

}  // namespace zolvue::platform

#include "status_notifier_item.moc"
