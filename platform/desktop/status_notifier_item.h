#pragma once

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QString>

#include "platform/desktop.h"

namespace zolvue::platform {

class StatusNotifierHostWatch;

// The program's own StatusNotifierItem, with its entries as the item's menu (com.canonical.dbusmenu),
// for a tray host that comes to the session bus after the tray icon was made: Qt chooses between
// an XEmbed icon and an item once per process, at its first icon, and never looks for a host
// again. This item registers with the watcher as soon as there is one, and again whenever one
// comes back (a panel restarted). Activate and ContextMenu reach the form as the left and right
// button's tray messages.
class StatusNotifierItem final : public QObject {
  Q_OBJECT

 public:
  StatusNotifierItem(const QIcon& icon, const QString& toolTip, Desktop::FormMouseMove onEvent, Desktop::TrayMenu menu);
  ~StatusNotifierItem() override;

  // Whether a host has the item now: the watcher lists it.
  bool IsRegistered() const;
  void SetToolTip(const QString& text);

  // What the bus asks of the item and its menu.
  void Activate();
  void ContextMenu();
  void Choose(int entry);
  const Desktop::TrayMenu& Menu() const { return menu_; }
  const QIcon& Icon() const { return icon_; }
  const QString& ToolTip() const { return toolTip_; }

 signals:
  // A host took the item, or gave it up or went away (a panel ended or restarting).
  void HostChanged(bool hosted);

 private:
  void Register();

  QIcon icon_;
  QString toolTip_;
  Desktop::FormMouseMove onEvent_;
  Desktop::TrayMenu menu_;
  QDBusConnection bus_;
  QString name_;
  StatusNotifierHostWatch* hostWatch_ = nullptr;
};

}  // namespace zolvue::platform
