#!/usr/bin/python3
"""Stand-ins for a desktop's session-bus services, for tests on a private bus.

  desktop_standins.py notifications LOG   owns org.freedesktop.Notifications; each Notify is a
                                          JSON line in LOG
  desktop_standins.py watcher LOG         a StatusNotifierWatcher with a host: each item that
                                          registers is a JSON line in LOG
  desktop_standins.py call SERVICE METHOD calls Activate or ContextMenu on an item
  desktop_standins.py menu SERVICE        prints the item's menu path and its entries as JSON
  desktop_standins.py click SERVICE ID    sends the entry's "clicked" event

The services write "ready" to LOG once they own their name. Needs Debian's python3-dbus and
python3-gi.
"""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

ITEM = "org.kde.StatusNotifierItem"
WATCHER = "org.kde.StatusNotifierWatcher"
MENU = "com.canonical.dbusmenu"


WATCHER_XML = """<node>
 <interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
 </interface>
 <interface name="org.freedesktop.DBus.Properties">
  <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
 </interface>
 <interface name="org.freedesktop.DBus.Introspectable">
  <method name="Introspect"><arg type="s" direction="out"/></method>
 </interface>
</node>"""


def record(log, entry):
    with open(log, "a", encoding="utf-8") as out:
        out.write(json.dumps(entry, ensure_ascii=False) + "\n")


class Notifications(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.log = log
        self.last = 0

    @dbus.service.method("org.freedesktop.Notifications", in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.last += 1
        record(self.log, {"app": str(app), "replaces": int(replaces), "icon": str(icon), "summary": str(summary),
                          "body": str(body), "actions": [str(a) for a in actions], "timeout": int(timeout)})
        return self.last

    @dbus.service.method("org.freedesktop.Notifications", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method("org.freedesktop.Notifications", out_signature="ssss")
    def GetServerInformation(self):
        return ("stand-in", "zolvue tests", "1", "1.2")


class Watcher(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.log = log
        self.items = []

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # Qt names its item by its bus name; a path alone means the sender's name.
        name = sender if service.startswith("/") else str(service)
        self.items.append(name)
        record(self.log, {"item": name})
        self.StatusNotifierItemRegistered(name)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    # Qt reads the watcher's properties through its introspection, which must list them.
    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, out_signature="s")
    def Introspect(self):
        return WATCHER_XML

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        return self.GetAll(interface)[prop]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"IsStatusNotifierHostRegistered": dbus.Boolean(True), "ProtocolVersion": dbus.Int32(0),
                "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s")}


def serve(kind, log):
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = "org.freedesktop.Notifications" if kind == "notifications" else WATCHER
    keep = dbus.service.BusName(name, bus, do_not_queue=True)
    service = Notifications(bus, log) if kind == "notifications" else Watcher(bus, log)
    record(log, "ready")
    GLib.MainLoop().run()
    del keep, service


def item(service):
    return dbus.SessionBus().get_object(service, "/StatusNotifierItem")


def menu_entries(service):
    path = item(service).Get(ITEM, "Menu", dbus_interface=dbus.PROPERTIES_IFACE)
    if path == "/NO_DBUSMENU":
        return path, []
    menu = dbus.SessionBus().get_object(service, path)
    _, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"), dbus_interface=MENU)
    entries = []
    for child in layout[2]:
        ident, props = int(child[0]), child[1]
        if props.get("visible", True) and props.get("type", "standard") != "separator":
            entries.append({"id": ident, "label": str(props.get("label", "")), "enabled": bool(props.get("enabled", True))})
    return str(path), entries


def main():
    command = sys.argv[1]
    if command in ("notifications", "watcher"):
        serve(command, sys.argv[2])
    elif command == "call":
        getattr(item(sys.argv[2]), sys.argv[3])(0, 0, dbus_interface=ITEM)
    elif command == "menu":
        path, entries = menu_entries(sys.argv[2])
        print(json.dumps({"path": path, "entries": entries}, ensure_ascii=False))
    elif command == "click":
        _, entries = menu_entries(sys.argv[2])
        path = item(sys.argv[2]).Get(ITEM, "Menu", dbus_interface=dbus.PROPERTIES_IFACE)
        menu = dbus.SessionBus().get_object(sys.argv[2], path)
        menu.Event(int(sys.argv[3]), "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0), dbus_interface=MENU)
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
