#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "platform/desktop.h"
#include "platform/desktop/status_notifier_wire.h"

namespace zolvue::platform {

// Where a StatusNotifierItem's menu lives on the bus; the item names it in its Menu property.
inline constexpr char kStatusNotifierMenuPath[] = "/MenuBar";

// The tray menu's entries as a com.canonical.dbusmenu menu, for hosts that show an item's own menu
// rather than asking the program for one. Entries are numbered from 1 in the menu's order; 0 is the
// menu itself. A click on an entry reaches `choose` with its number.
class StatusNotifierMenu final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
  Q_PROPERTY(uint Version READ Version)
  Q_PROPERTY(QString TextDirection READ TextDirection)
  Q_PROPERTY(QString Status READ Status)
  Q_PROPERTY(QStringList IconThemePath READ IconThemePath)

 public:
  // `menu` must outlive the adaptor, which `menuObject` owns.
  StatusNotifierMenu(QObject* menuObject, const Desktop::TrayMenu& menu, std::function<void(int)> choose);

  uint Version() const { return 3; }
  QString TextDirection() const { return QStringLiteral("ltr"); }
  QString Status() const { return QStringLiteral("normal"); }
  QStringList IconThemePath() const { return {}; }

 public slots:
  uint GetLayout(int parentId, int, const QStringList&, zolvue::platform::MenuLayout& layout);
  zolvue::platform::MenuPropertiesList GetGroupProperties(const QList<int>& ids, const QStringList&);
  QDBusVariant GetProperty(int id, const QString& name);
  void Event(int id, const QString& eventId, const QDBusVariant&, uint);
  bool AboutToShow(int) { return false; }

 signals:
  void LayoutUpdated(uint revision, int parent);

 private:
  static constexpr uint kRevision = 1;
  const Desktop::TrayMenu& menu_;
  std::function<void(int)> choose_;
};

}  // namespace zolvue::platform
