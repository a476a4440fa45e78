#pragma once

// The StatusNotifierItem's and dbusmenu's D-Bus wire types, as the item and its menu send them.

#include <QByteArray>
#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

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

QDBusArgument& operator<<(QDBusArgument& out, const SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& in, SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& out, const SniToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& in, SniToolTip& tip);
QDBusArgument& operator<<(QDBusArgument& out, const MenuLayout& layout);
const QDBusArgument& operator>>(const QDBusArgument& in, MenuLayout&);
QDBusArgument& operator<<(QDBusArgument& out, const MenuProperties& entry);
const QDBusArgument& operator>>(const QDBusArgument& in, MenuProperties& entry);

// Registers the types above with Qt D-Bus; once per process is enough, more does no harm.
void RegisterStatusNotifierWireTypes();

}  // namespace zolvue::platform

Q_DECLARE_METATYPE(zolvue::platform::SniPixmap)
Q_DECLARE_METATYPE(zolvue::platform::SniToolTip)
Q_DECLARE_METATYPE(zolvue::platform::MenuLayout)
Q_DECLARE_METATYPE(zolvue::platform::MenuProperties)
