/*
 * Answers a tray host's dbusmenu calls from the program's list of tray entries. The menu is flat,
 * and an entry's id is its index plus one, which leaves 0 for the root. The layout and property
 * calls all build their answers through EntryLayout, so they agree with each other; clicks go out
 * through choose_.
 */
#include "platform/desktop/status_notifier_menu.h"

#include <QVariantMap>

#include <utility>

namespace zolvue::platform {
namespace {

constexpr int kRootEntry = 0;

MenuLayout EntryLayout(const Desktop::TrayMenu& menu, std::size_t index) {
  return {static_cast<int>(index) + 1, {{QStringLiteral("label"), menu[index].text}, {QStringLiteral("enabled"), true}, {QStringLiteral("visible"), true}}, {}};
}

}  // namespace

StatusNotifierMenu::StatusNotifierMenu(QObject* menuObject, const Desktop::TrayMenu& menu, std::function<void(int)> choose)
    : QDBusAbstractAdaptor(menuObject), menu_(menu), choose_(std::move(choose)) {}

// The depth and the property filter are ignored, and an unknown parentId leaves the layout as it
// was passed in.
uint StatusNotifierMenu::GetLayout(int parentId, int, const QStringList&, MenuLayout& layout) {
  if (parentId == kRootEntry) {
    layout = {kRootEntry, {{QStringLiteral("children-display"), QStringLiteral("submenu")}}, {}};
    for (std::size_t i = 0; i < menu_.size(); ++i) layout.children.append(EntryLayout(menu_, i));
  } else if (parentId > 0 && static_cast<std::size_t>(parentId) <= menu_.size()) {
    layout = EntryLayout(menu_, static_cast<std::size_t>(parentId) - 1);
  }
  return kRevision;
}

// Ids without an entry are left out, the root included: with two entries, a request for 0, 2 and 5
// is answered for 2 alone.
MenuPropertiesList StatusNotifierMenu::GetGroupProperties(const QList<int>& ids, const QStringList&) {
  MenuPropertiesList properties;
  for (const int id : ids)
    if (id > 0 && static_cast<std::size_t>(id) <= menu_.size()) properties.append({id, EntryLayout(menu_, static_cast<std::size_t>(id) - 1).properties});
  return properties;
}

QDBusVariant StatusNotifierMenu::GetProperty(int id, const QString& name) {
  if (id <= 0 || static_cast<std::size_t>(id) > menu_.size()) return QDBusVariant(QVariant());
  return QDBusVariant(EntryLayout(menu_, static_cast<std::size_t>(id) - 1).properties.value(name));
}

// The id is passed on unchecked; the receiver checks its range, as StatusNotifierItem::Choose
// does.
void StatusNotifierMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
  if (eventId == QStringLiteral("clicked") && choose_) choose_(id);
}

}  // namespace zolvue::platform
