#!/usr/bin/python3
"""The desktop's side of a private session bus, for the journeys.

  desktop_bus.py screensaver LOG   owns org.freedesktop.ScreenSaver and appends one line per call
                                   to LOG: "Inhibit <cookie> <application>\t<reason>", "UnInhibit <cookie>"
  desktop_bus.py players           prints the media players' bus names, one a line
  desktop_bus.py player NAME       prints the player's properties as JSON
  desktop_bus.py call NAME METHOD [ARG...]
                                   calls a method of the player (Raise on the root interface,
                                   any other on the Player interface); integer arguments as int64

The bus is the one in DBUS_SESSION_BUS_ADDRESS.
"""
import json
import sys

import dbus

MPRIS = "org.mpris.MediaPlayer2"
PATH = "/org/mpris/MediaPlayer2"


def plain(value):
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, list)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Int64, dbus.Int32, dbus.UInt32, dbus.UInt64, dbus.Int16, dbus.UInt16, dbus.Byte)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    return str(value)


def screensaver(log):
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()

    class ScreenSaver(dbus.service.Object):
        cookies = 0

        def write(self, line):
            with open(log, "a", encoding="utf-8") as out:
                out.write(line + "\n")

        @dbus.service.method("org.freedesktop.ScreenSaver", in_signature="ss", out_signature="u")
        def Inhibit(self, application, reason):
            ScreenSaver.cookies += 1
            self.write("Inhibit %d %s\t%s" % (ScreenSaver.cookies, application, reason))
            return dbus.UInt32(ScreenSaver.cookies)

        @dbus.service.method("org.freedesktop.ScreenSaver", in_signature="u", out_signature="")
        def UnInhibit(self, cookie):
            self.write("UnInhibit %d" % cookie)

    name = dbus.service.BusName("org.freedesktop.ScreenSaver", bus)
    keep = [ScreenSaver(name, "/org/freedesktop/ScreenSaver"), ScreenSaver(name, "/ScreenSaver")]
    with open(log, "a", encoding="utf-8") as out:
        out.write("ready\n")
    GLib.MainLoop().run()
    del keep


def main(argv):
    if len(argv) >= 2 and argv[0] == "screensaver":
        return screensaver(argv[1])
    bus = dbus.SessionBus()
    if argv[:1] == ["players"]:
        for name in bus.list_names():
            if str(name).startswith(MPRIS + "."):
                print(name)
        return 0
    if len(argv) == 2 and argv[0] == "player":
        player = bus.get_object(argv[1], PATH)
        properties = dbus.Interface(player, "org.freedesktop.DBus.Properties")
        answer = {"root": plain(properties.GetAll(MPRIS)), "player": plain(properties.GetAll(MPRIS + ".Player"))}
        print(json.dumps(answer, ensure_ascii=False))
        return 0
    if len(argv) >= 3 and argv[0] == "call":
        player = bus.get_object(argv[1], PATH)
        interface = MPRIS if argv[2] in ("Raise", "Quit") else MPRIS + ".Player"
        args = []
        for arg in argv[3:]:
            args.append(dbus.Int64(int(arg)) if arg.lstrip("-").isdigit() else dbus.ObjectPath(arg))
        getattr(dbus.Interface(player, interface), argv[2])(*args)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
