/*
 * Converts the item's and menu's structs to and from D-Bus arguments and registers them with Qt.
 * The order of the fields in each operator is the wire format, so a reader has to mirror its
 * writer. Registration must come before the first value is sent or exported.
 */
#include "platform/desktop/status_notifier_wire.h"

#include <QDBusMetaType>
#include <QDBusVariant>

namespace zolvue::platform {

// Gives the signature (iiay): width, height, pixel bytes.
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
// Gives the signature (ia{sv}av). D-Bus signatures cannot be recursive, so each child travels
// inside a variant, and marshalling that variant comes back to this operator for the child.
QDBusArgument& operator<<(QDBusArgument& out, const MenuLayout& layout) {
  out.beginStructure();
  out << layout.id << layout.properties;
  // The element type is named so that an entry without children still writes a properly typed
  // empty array.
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

// The lists are registered beside their elements because Qt treats each as a type of its own.
void RegisterStatusNotifierWireTypes() {
  qDBusRegisterMetaType<SniPixmap>();
  qDBusRegisterMetaType<SniPixmaps>();
  qDBusRegisterMetaType<SniToolTip>();
  qDBusRegisterMetaType<MenuLayout>();
  qDBusRegisterMetaType<MenuProperties>();
  qDBusRegisterMetaType<MenuPropertiesList>();
}

}  // namespace zolvue::platform
