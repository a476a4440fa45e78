#!/usr/bin/python3
"""Stand-ins for a desktop's session-bus services and its side of the bus, for tests on a private
bus (the one in DBUS_SESSION_BUS_ADDRESS).

Services, each writing "ready" to LOG as a JSON line once it owns its name, then one JSON line per
call it answers:
  desktop_standins.py notifications LOG   owns org.freedesktop.Notifications; each Notify with its
                                          hints (image-data as its width and height, other
                                          byte arrays and structures as "<data>")
  desktop_standins.py watcher LOG         a StatusNotifierWatcher with a host: each item that
                                          registers, and each the watcher drops or takes back
  desktop_standins.py appindicator-watcher LOG
                                          the same, listing each item as GNOME's AppIndicator
                                          extension does: its owner's unique name, "@", its path
  desktop_standins.py screensaver LOG     owns org.freedesktop.ScreenSaver: each Inhibit (with its
                                          cookie, application and reason) and UnInhibit

Clients, printing what they read:
  desktop_standins.py call SERVICE METHOD [ARG...]
                            an item (Activate, ContextMenu: at 0, 0), or a media player
                            (org.mpris.MediaPlayer2.*: Raise on the root interface, any other on the
                            Player interface; integer arguments as int64, others as object paths)
  desktop_standins.py item SERVICE        the item's Status, IconName and AttentionIconName as JSON
  desktop_standins.py menu SERVICE        the item's menu path and its entries as JSON
  desktop_standins.py click SERVICE ID    sends the entry's "clicked" event
  desktop_standins.py drop SERVICE        the watcher forgets the item and says so, as a host that
                                          gave it up does (StatusNotifierItemUnregistered)
  desktop_standins.py take SERVICE        the watcher has the item again (StatusNotifierItemRegistered)
  desktop_standins.py players             the media players' bus names, one a line
  desktop_standins.py player NAME         the player's properties as JSON

Needs Debian's python3-dbus and python3-gi.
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
MPRIS = "org.mpris.MediaPlayer2"
MPRIS_PATH = "/org/mpris/MediaPlayer2"
# The stand-in watcher's own controls, for the tests.
CONTROL = "org.zolvue.tests.StandInWatcher"


WATCHER_XML = """<node>
 <interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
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


def plain(value):
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): picture(v) if str(k) in ("image-data", "image_data", "icon_data") else plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, list)) and getattr(value, "signature", None) == "y":
        return "<data>"
    if isinstance(value, dbus.Struct):
        return "<data>"
    if isinstance(value, (dbus.Array, list)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Int64, dbus.Int32, dbus.UInt32, dbus.UInt64, dbus.Int16, dbus.UInt16, dbus.Byte)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    return str(value)


def picture(value):
    width, height, stride, alpha, bits, channels, data = value
    return {"width": int(width), "height": int(height), "stride": int(stride), "alpha": bool(alpha), "bits": int(bits),
            "channels": int(channels), "bytes": len(data)}


class Notifications(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.log = log
        self.last = 0

    @dbus.service.method("org.freedesktop.Notifications", in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.last += 1
        record(self.log, {"app": str(app), "replaces": int(replaces), "icon": str(icon), "summary": str(summary),
                          "body": str(body), "actions": [str(a) for a in actions], "hints": plain(hints),
                          "timeout": int(timeout)})
        return self.last

    @dbus.service.method("org.freedesktop.Notifications", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method("org.freedesktop.Notifications", out_signature="ssss")
    def GetServerInformation(self):
        return ("stand-in", "zolvue tests", "1", "1.2")


class Watcher(dbus.service.Object):
    def __init__(self, bus, log, by_connection=False):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.log = log
        self.bus = bus
        self.by_connection = by_connection
        self.items = []
        # What the watcher lists for each item, by the name the item is reached at.
        self.ids = {}

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # Qt names its item by its bus name; a path alone means the sender's name.
        name = sender if service.startswith("/") else str(service)
        if self.by_connection:
            owner = name if name.startswith(":") else self.bus.get_name_owner(name)
            self.ids[name] = f"{owner}@{service if service.startswith('/') else '/StatusNotifierItem'}"
        else:
            self.ids[name] = name
        if self.ids[name] not in self.items:
            self.items.append(self.ids[name])
        record(self.log, {"item": name, "listed": self.ids[name]})
        self.StatusNotifierItemRegistered(self.ids[name])

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, service):
        pass

    # What GNOME's AppIndicator extension was seen doing: the item taken, then dropped again.
    @dbus.service.method(CONTROL, in_signature="s")
    def Drop(self, service):
        listed = self.ids.get(str(service), str(service))
        if listed in self.items:
            self.items.remove(listed)
        record(self.log, {"dropped": str(service)})
        self.StatusNotifierItemUnregistered(listed)

    @dbus.service.method(CONTROL, in_signature="s")
    def Take(self, service):
        listed = self.ids.get(str(service), str(service))
        if listed not in self.items:
            self.items.append(listed)
        record(self.log, {"taken": str(service)})
        self.StatusNotifierItemRegistered(listed)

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


class ScreenSaver(dbus.service.Object):
    cookies = 0

    def __init__(self, name, path, log):
        super().__init__(name, path)
        self.log = log

    @dbus.service.method("org.freedesktop.ScreenSaver", in_signature="ss", out_signature="u")
    def Inhibit(self, application, reason):
        ScreenSaver.cookies += 1
        record(self.log, {"call": "Inhibit", "cookie": ScreenSaver.cookies, "application": str(application), "reason": str(reason)})
        return dbus.UInt32(ScreenSaver.cookies)

    @dbus.service.method("org.freedesktop.ScreenSaver", in_signature="u", out_signature="")
    def UnInhibit(self, cookie):
        record(self.log, {"call": "UnInhibit", "cookie": int(cookie)})


def serve(kind, log):
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    if kind == "notifications":
        keep = [dbus.service.BusName("org.freedesktop.Notifications", bus, do_not_queue=True)]
        keep.append(Notifications(bus, log))
    elif kind in ("watcher", "appindicator-watcher"):
        keep = [dbus.service.BusName(WATCHER, bus, do_not_queue=True)]
        keep.append(Watcher(bus, log, by_connection=kind == "appindicator-watcher"))
    else:
        name = dbus.service.BusName("org.freedesktop.ScreenSaver", bus, do_not_queue=True)
        keep = [name, ScreenSaver(name, "/org/freedesktop/ScreenSaver", log), ScreenSaver(name, "/ScreenSaver", log)]
    record(log, "ready")
    GLib.MainLoop().run()
    del keep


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


def call(service, method, args):
    if not service.startswith(MPRIS + "."):
        getattr(item(service), method)(0, 0, dbus_interface=ITEM)
        return
    player = dbus.SessionBus().get_object(service, MPRIS_PATH)
    interface = MPRIS if method in ("Raise", "Quit") else MPRIS + ".Player"
    values = [dbus.Int64(int(a)) if a.lstrip("-").isdigit() else dbus.ObjectPath(a) for a in args]
    getattr(dbus.Interface(player, interface), method)(*values)


def main(argv):
    command = argv[0] if argv else ""
    if command in ("notifications", "watcher", "appindicator-watcher", "screensaver") and len(argv) == 2:
        serve(command, argv[1])
    elif command == "call" and len(argv) >= 3:
        call(argv[1], argv[2], argv[3:])
    elif command == "item" and len(argv) == 2:
        properties = item(argv[1])
        print(json.dumps({name: str(properties.Get(ITEM, name, dbus_interface=dbus.PROPERTIES_IFACE))
                          for name in ("Status", "IconName", "AttentionIconName")}, ensure_ascii=False))
    elif command == "menu" and len(argv) == 2:
        path, entries = menu_entries(argv[1])
        print(json.dumps({"path": path, "entries": entries}, ensure_ascii=False))
    elif command == "click" and len(argv) == 3:
        path = item(argv[1]).Get(ITEM, "Menu", dbus_interface=dbus.PROPERTIES_IFACE)
        menu = dbus.SessionBus().get_object(argv[1], path)
        menu.Event(int(argv[2]), "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0), dbus_interface=MENU)
    elif command in ("drop", "take") and len(argv) == 2:
        watcher = dbus.SessionBus().get_object(WATCHER, "/StatusNotifierWatcher")
        getattr(watcher, command.capitalize())(argv[1], dbus_interface=CONTROL)
    elif command == "players":
        for name in dbus.SessionBus().list_names():
            if str(name).startswith(MPRIS + "."):
                print(name)
    elif command == "player" and len(argv) == 2:
        properties = dbus.Interface(dbus.SessionBus().get_object(argv[1], MPRIS_PATH), dbus.PROPERTIES_IFACE)
        print(json.dumps({"root": plain(properties.GetAll(MPRIS)), "player": plain(properties.GetAll(MPRIS + ".Player"))},
                         ensure_ascii=False))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
