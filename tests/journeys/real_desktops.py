#!/usr/bin/env python3
"""Zolvue on the real desktops installed on this machine, each started headless with an X server,
session bus and home of its own, checked from outside as a user meets it.

Desktops (one at a time; one whose programs are missing is skipped):

  kde          KDE Plasma 5.27 on X11: Xvfb, kwin_x11, plasmashell (tray host, notifications,
               media controller) and xembedsniproxy (plasma-desktop gives plasmashell its shell)
  gnome        GNOME Shell 43, headless Wayland with XWayland, stock (no tray; gjs runs its
               notification service)
  gnome-ai     the same with the AppIndicator extension (a StatusNotifierItem host)
  tint2        Xvfb with openbox, tint2's XEmbed tray (24-pixel icons) and dunst

What is checked on each, where the desktop allows it:

  tray         the tray shows Zolvue: the StatusNotifierWatcher lists an item of the program's,
               or its icon is embedded in the XEmbed tray; where there is no tray, no item
  tray & back  the title bar's tray button, clicked with the pointer, hides the window only where
               something shows the icon (else it is minimised in the window manager's list), and
               the icon (its Activate, as a host's click, or a click on the XEmbed icon) or the
               taskbar (_NET_ACTIVE_WINDOW; on GNOME the shell's activation, as its dash does)
               brings it back on screen
  message      the download's tray message reaches the desktop's own notification daemon as one
               Notify from Zolvue, with its desktop-entry hint (zolvue), and the daemon shows it
               (a plasmashell popup, GNOME's message tray, dunst's count)
  player       while a film plays playerctl lists exactly one player of Zolvue's, Playing, and it
               stays so through a download started from the film's page (下载本片)
  title bar    the main window's title bar lies wholly in the screen's usable area (_NET_WORKAREA)

Usage: tests/journeys/real_desktops.py [--build DIR] [--desktops kde,gnome,gnome-ai,tint2]
                              [--screen 1280x1024] [--scale 1]
Run as root the engine's sandbox is switched off. Prints a table; exits 1 when a check failed.
"""

import argparse
import ctypes
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
from harness import MAIN_WINDOW, TRAY_BUTTON, DemoService, start_session_bus, start_xvfb, wait_for  # noqa: E402
CHECKS = ["tray", "tray & back", "message", "player", "title bar"]
DESKTOPS = {
    "kde": ("KDE Plasma 5.27, X11", ["Xvfb", "kwin_x11", "plasmashell", "xembedsniproxy", "/usr/share/plasma/shells/org.kde.plasma.desktop"]),
    "gnome": ("GNOME Shell 43, Wayland + XWayland", ["gnome-shell", "gjs", "gsettings"]),
    "gnome-ai": ("GNOME Shell 43 + AppIndicator", ["gnome-shell", "gjs", "gsettings", "/usr/share/gnome-shell/extensions/ubuntu-appindicators@ubuntu.com"]),
    "tint2": ("openbox + tint2 + dunst", ["Xvfb", "openbox", "tint2", "dunst", "dunstctl"]),
}
TOOLS = ["dbus-daemon", "dbus-monitor", "gdbus", "xdotool", "xprop", "xwininfo"]
# The main window at scale 1, its title bar's height, and places in it (window pixels): the
# title bar's tray button, the lobby's first film, and the player page's 下载本片.
TITLE_BAR = 104
FIRST_FILM = (117, 469)
DOWNLOAD_FILM = (512, 631)
PLAYER = "org.mpris.MediaPlayer2.zolvue"


def log(*parts):
    print("real-desktops:", *parts, file=sys.stderr, flush=True)


def found(program):
    return os.path.exists(program) if program.startswith("/") else shutil.which(program) is not None


# ---------------------------------------------------------------- processes

def children_of_all():
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError):
                pass
    return parents


def descendants(root):
    parents = children_of_all()
    tree, grew = set(), {root}
    while grew:
        grew = {pid for pid, parent in parents.items() if parent in grew} - tree
        tree |= grew
    return tree


def become_subreaper():
    """Daemons that detach (bus-activated services, kdeinit) stay this script's descendants, so
    that every process a desktop left behind can be ended by its id."""
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def end_tree(root_pids, grace=5):
    """Ends these processes and everything beneath them: TERM first, KILL what stays."""
    pids = set()
    for pid in root_pids:
        pids |= {pid} | descendants(pid)
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except OSError:
            pass
    wait_for(lambda: not any(os.path.exists(f"/proc/{pid}") and not zombie(pid) for pid in pids), grace)
    for pid in pids | {p for pid in pids for p in descendants(pid)}:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    reap()


def zombie(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def reap():
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


# ---------------------------------------------------------------- the service

class Service(DemoService):
    def __init__(self, build, workdir):
        # Films long enough to play on through the checks on a slow desktop; small, made once.
        films = os.path.join(build, "bench/films-real-desktops")
        if not os.path.exists(os.path.join(films, "film.webm")):
            log("making three-minute films with ffmpeg")
            subprocess.run(["sh", os.path.join(ROOT, "demo/make_films.sh"), films, "320x180", "180", "30", "200k"], check=True)
        super().__init__(os.path.join(build, "demo/zolvue-demo"), os.path.join(workdir, "demo.log"), "--films", films)

    def loads(self):
        return [line for line in self.get("/_demo/loaded").splitlines() if line.split()[1:] == ["lobby"]]

    def reports(self):
        """The player page's reports: (event, playing, film clock)."""
        rows = []
        for line in self.get("/_demo/playback").splitlines():
            parts = line.split()
            rows.append((parts[2], parts[3] == "playing", float(parts[4])))
        return rows

    def hits(self, path):
        return int(self.get("/_demo/hits?path=" + path).strip() or 0)


# ---------------------------------------------------------------- desktops

class Desk:
    """A desktop of its own: its X display, its session bus, its home, the processes it runs."""

    name = ""
    has_sni_host = False
    has_xembed_tray = False

    def __init__(self, workdir, screen, scale):
        self.workdir = tempfile.mkdtemp(prefix=self.name + "-", dir=workdir)
        self.screen, self.scale = screen, scale
        self.processes = []
        self.home = os.path.join(self.workdir, "home")
        self.runtime = os.path.join(self.workdir, "runtime")
        for sub in ("home/.config", "home/.local/share", "home/.cache", "runtime"):
            os.makedirs(os.path.join(self.workdir, sub))
        os.chmod(self.runtime, 0o700)
        self.env = {key: value for key, value in os.environ.items()
                    if not key.startswith(("XDG_", "QT_", "QTWEBENGINE_", "DBUS_", "WAYLAND_", "DISPLAY", "XAUTHORITY", "KDE_", "GNOME_", "DESKTOP_"))}
        self.env.update(HOME=self.home, XDG_CONFIG_HOME=self.home + "/.config", XDG_DATA_HOME=self.home + "/.local/share",
                        XDG_CACHE_HOME=self.home + "/.cache", XDG_RUNTIME_DIR=self.runtime, LANG="C.UTF-8", LC_ALL="C.UTF-8")

    def spawn(self, argv, log_name=None, **kwargs):
        out = open(os.path.join(self.workdir, log_name or os.path.basename(argv[0]) + ".log"), "w")
        process = subprocess.Popen(argv, env=kwargs.pop("env", self.env), stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, **kwargs)
        self.processes.append(process)
        return process

    def tool(self, *argv, timeout=20):
        try:
            done = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return ""
        return done.stdout if done.returncode == 0 else ""

    def start_xvfb(self):
        xvfb, self.env["DISPLAY"] = start_xvfb(self.screen)
        self.processes.append(xvfb)

    def start_bus(self, kind="session", variable="DBUS_SESSION_BUS_ADDRESS"):
        # The system bus too runs with the session's rules: a private one needs no policy of its own.
        bus, self.env[variable] = start_session_bus(self.env, os.path.join(self.runtime, kind + "-bus"), "/usr/share/dbus-1/session.conf")
        self.processes.append(bus)

    # The bus, through gdbus.
    def call(self, dest, path, method, *args, timeout=10):
        return self.tool("gdbus", "call", "--session", "--dest", dest, "--object-path", path, "--method", method, *args, timeout=timeout)

    def name_owner(self, name):
        answer = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.GetNameOwner", name)
        match = re.search(r"'([^']+)'", answer)
        return match.group(1) if match else None

    def name_pid(self, name):
        answer = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID", name)
        match = re.search(r"uint32 (\d+)", answer)
        return int(match.group(1)) if match else None

    def registered_items(self):
        """The items the StatusNotifierWatcher lists, or None when there is no watcher."""
        if not self.name_owner("org.kde.StatusNotifierWatcher"):
            return None
        answer = self.call("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                           "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems")
        return re.findall(r"'([^']+)'", answer)

    # The X server, through xprop, xwininfo and xdotool.
    def root_property(self, name):
        return self.tool("xprop", "-root", name)

    def work_area(self):
        numbers = [int(n) for n in re.findall(r"\d+", self.root_property("_NET_WORKAREA").split("=", 1)[-1])]
        if len(numbers) >= 4:
            return tuple(numbers[:4])
        w, h = (int(n) for n in self.screen.split("x"))
        return 0, 0, w, h

    def windows_of(self, pids):
        """(id, x, y, width, height, viewable) of every top-level window of these processes."""
        windows = []
        for pid in pids:
            for wid in self.tool("xdotool", "search", "--all", "--pid", str(pid)).split():
                info = self.tool("xwininfo", "-id", wid)
                values = dict(re.findall(r"^\s*([A-Za-z -]+):\s+(.*)$", info, re.M))
                try:
                    windows.append((wid, int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]), int(values["Width"]),
                                    int(values["Height"]), values.get("Map State") == "IsViewable"))
                except (KeyError, ValueError):
                    pass
        return windows

    def listed(self, wid):
        return any(int(entry, 16) == int(wid) for entry in re.findall(r"0x[0-9a-f]+", self.root_property("_NET_CLIENT_LIST")))

    def iconic(self, wid):
        return "Iconic" in self.tool("xprop", "-id", wid, "WM_STATE")

    def xembed_icon(self, pids):
        """Where the program's icon sits in the XEmbed tray, or None."""
        return None

    def activate(self, wid):
        """Brings a minimised window back as a taskbar does (_NET_ACTIVE_WINDOW)."""
        self.tool("xdotool", "windowactivate", wid)

    def notification_marks(self):
        """Something that changes when the daemon shows a notification; None where it cannot be asked."""
        return None

    def notification_shown(self, before, summary):
        """Whether the daemon shows (or keeps) this notification now; None where it cannot be asked."""
        return None

    def start(self):
        raise NotImplementedError

    def program_environment(self):
        return dict(self.env)

    def close(self, keep=()):
        end_tree([p.pid for p in reversed(self.processes)])
        # What the desktop's bus started and let go (kded5, dconf-service...) became ours.
        end_tree(descendants(os.getpid()) - {os.getpid()} - set(keep) - {p for k in keep for p in descendants(k)})
        for process in self.processes:
            try:
                process.wait(1)
            except subprocess.TimeoutExpired:
                pass


class KdeDesk(Desk):
    name = "kde"
    has_sni_host = True

    def start(self):
        self.start_xvfb()
        self.env.update(XDG_CURRENT_DESKTOP="KDE", KDE_FULL_SESSION="true", KDE_SESSION_VERSION="5", XDG_SESSION_TYPE="x11",
                        XDG_SESSION_DESKTOP="KDE", DESKTOP_SESSION="plasma")
        self.start_bus()
        self.spawn(["kwin_x11"])
        if not wait_for(lambda: "window id" in self.root_property("_NET_SUPPORTING_WM_CHECK"), 60, 0.2):
            raise RuntimeError("kwin_x11 did not take the screen")
        self.spawn(["plasmashell", "--no-respawn"])
        self.spawn(["xembedsniproxy"])
        for name in ("org.kde.StatusNotifierWatcher", "org.freedesktop.Notifications"):
            if not wait_for(lambda: self.name_owner(name), 90, 0.5):
                raise RuntimeError(f"plasmashell gave no {name}")
        # The host has registered with the watcher.
        if not wait_for(lambda: "true" in self.call("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                                                    "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"), 60, 0.5):
            raise RuntimeError("no StatusNotifierItem host registered")


    def plasma_popups(self):
        shell = [p.pid for p in self.processes if os.path.basename(p.args[0]) == "plasmashell"]
        return {w[0] for w in self.windows_of(shell) if w[5]}

    def notification_marks(self):
        return self.plasma_popups()

    def notification_shown(self, before, summary):
        # plasmashell shows each notification in a popup window of its own.
        return bool(self.plasma_popups() - before)


class GnomeDesk(Desk):
    name = "gnome"
    extension = None

    def start(self):
        self.env.update(XDG_CURRENT_DESKTOP="GNOME", XDG_SESSION_TYPE="wayland", XDG_SESSION_DESKTOP="gnome", DESKTOP_SESSION="gnome")
        self.start_bus("system", "DBUS_SYSTEM_BUS_ADDRESS")
        self.start_bus()
        if self.extension:
            self.tool("gsettings", "set", "org.gnome.shell", "enabled-extensions", f"['{self.extension}']")
            if self.extension not in self.tool("gsettings", "get", "org.gnome.shell", "enabled-extensions"):
                raise RuntimeError("could not switch the extension on")
        wayland = "zolvue-" + self.name
        self.shell = shell = self.spawn(["gnome-shell", "--headless", "--wayland", "--wayland-display=" + wayland, "--virtual-monitor", self.screen, "--unsafe-mode"])

        def xwayland():
            for lock in sorted(glob.glob("/tmp/.X*-lock")):
                try:
                    with open(lock) as f:
                        pid = int(f.read().strip())
                except (OSError, ValueError):
                    continue
                if pid == shell.pid or pid in descendants(shell.pid):
                    return ":" + re.search(r"\.X(\d+)-lock", lock).group(1)
            return None

        display = wait_for(xwayland, 90, 0.2)
        if not display:
            raise RuntimeError("gnome-shell started no XWayland")
        self.env.update(DISPLAY=display, WAYLAND_DISPLAY=wayland)
        auth = wait_for(lambda: glob.glob(os.path.join(self.runtime, ".mutter-Xwaylandauth.*")), 30, 0.2)
        if auth:
            self.env["XAUTHORITY"] = auth[0]
        if not wait_for(lambda: self.name_owner("org.freedesktop.Notifications"), 90, 0.5):
            raise RuntimeError("gnome-shell gave no notification service")
        if not wait_for(lambda: "window id" in self.root_property("_NET_SUPPORTING_WM_CHECK"), 60, 0.2):
            raise RuntimeError("mutter does not manage XWayland's windows")
        if self.extension and not wait_for(lambda: self.name_owner("org.kde.StatusNotifierWatcher"), 60, 0.5):
            raise RuntimeError("the AppIndicator extension gave no StatusNotifierWatcher")


    def close(self, keep=()):
        super().close(keep)
        # Mutter leaves its X displays' locks behind when it is ended: they name its pid.
        for lock in glob.glob("/tmp/.X*-lock"):
            try:
                with open(lock) as f:
                    mine = int(f.read().strip()) == self.shell.pid
            except (OSError, ValueError, AttributeError):
                continue
            if mine:
                number = re.search(r"\.X(\d+)-lock", lock).group(1)
                for path in (lock, f"/tmp/.X11-unix/X{number}"):
                    try:
                        os.remove(path)
                    except OSError:
                        pass

    def activate(self, wid):
        # Mutter leaves a minimised window minimised on an X client's _NET_ACTIVE_WINDOW; the dash
        # and the overview activate it through the shell, as this does.
        script = f"global.get_window_actors().map(a => a.meta_window).filter(w => w.get_description() == '{hex(int(wid))}')" \
                 ".map(w => (w.activate(global.get_current_time()), 'activated')).join()"
        self.call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Eval", script)

    def notification_marks(self):
        return ""

    def notification_shown(self, before, summary):
        script = "Main.messageTray.getSources().map(s => s.title + ': ' + s.notifications.map(n => n.title).join(', ')).join('; ')"
        answer = self.call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Eval", script)
        self.shell_sources = answer.strip()
        return summary in answer


class GnomeAppIndicatorDesk(GnomeDesk):
    name = "gnome-ai"
    has_sni_host = True
    extension = "ubuntu-appindicators@ubuntu.com"


class Tint2Desk(Desk):
    name = "tint2"
    has_xembed_tray = True

    def start(self):
        self.start_xvfb()
        self.env.update(XDG_SESSION_TYPE="x11")
        self.start_bus()
        self.spawn(["openbox", "--sm-disable"])
        if not wait_for(lambda: "window id" in self.root_property("_NET_SUPPORTING_WM_CHECK"), 30, 0.1):
            raise RuntimeError("openbox did not take the screen")
        # tint2's own panel with a 24-pixel systray and nothing that needs more.
        config = os.path.join(self.workdir, "tint2rc")
        with open(config, "w") as f:
            f.write("panel_items = S\npanel_position = top right horizontal\npanel_size = 200 32\n"
                    "systray_icon_size = 24\nsystray_padding = 4 4 4\n")
        self.spawn(["tint2", "-c", config])
        if not wait_for(lambda: "window id" in self.root_property("_NET_SYSTEM_TRAY_S0") or self.tray_owner(), 30, 0.1):
            raise RuntimeError("tint2 took no tray")
        self.spawn(["dunst"])
        if not wait_for(lambda: self.name_owner("org.freedesktop.Notifications"), 30, 0.1):
            raise RuntimeError("dunst gave no notification service")

    def notification_marks(self):
        return self.tool("dunstctl", "count")

    def notification_shown(self, before, summary):
        counts = lambda text: sum(int(n) for n in re.findall(r"(\d+)", text))
        return counts(self.tool("dunstctl", "count")) > counts(before)

    def tray_owner(self):
        return self.tool("xdotool", "search", "--class", "tint2").split()

    def xembed_icon(self, pids):
        """The program's window inside tint2's tray (XEmbed): (x, y, width, height) on the screen."""
        ours = {int(w[0]) for w in self.windows_of(pids)}
        for panel in self.tray_owner():
            tree = self.tool("xwininfo", "-tree", "-id", panel)
            for match in re.finditer(r"(0x[0-9a-f]+) .*?(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)", tree):
                if int(match.group(1), 16) in ours:
                    return int(match.group(4)), int(match.group(5)), int(match.group(2)), int(match.group(3))
        return None


DESKS = {"kde": KdeDesk, "gnome": GnomeDesk, "gnome-ai": GnomeAppIndicatorDesk, "tint2": Tint2Desk}


# ---------------------------------------------------------------- the notification watch

class NotifyWatch:
    """dbus-monitor on the desk's bus: every Notify call and the daemon's answers to them."""

    def __init__(self, desk):
        self.lines = []
        self.lock = threading.Lock()
        rules = ["type='method_call',interface='org.freedesktop.Notifications',member='Notify'",
                 "type='method_return'", "type='error'"]
        self.process = desk.spawn(["dbus-monitor", "--session", *rules], log_name="dbus-monitor.log")
        self.path = os.path.join(desk.workdir, "dbus-monitor.log")

    def notifies(self):
        """Each Notify: (sender, serial, its text, whether the daemon answered it with a return)."""
        with open(self.path, errors="replace") as f:
            text = f.read()
        blocks = re.split(r"\n(?=(?:method call|method return|error|signal) )", text)
        calls, answered = [], {}
        for block in blocks:
            head = block.split("\n", 1)[0]
            if head.startswith("method call") and "member=Notify" in head:
                sender = re.search(r"sender=(\S+)", head).group(1)
                calls.append((sender, re.search(r"serial=(\d+)", head).group(1), block))
            elif head.startswith(("method return", "error")):
                reply = re.search(r"reply_serial=(\d+)", head)
                if reply:
                    answered[(re.search(r"destination=(\S+)", head).group(1), reply.group(1))] = head.startswith("method return")
        return [(sender, serial, block, answered.get((sender, serial))) for sender, serial, block in calls]


# ---------------------------------------------------------------- the program on a desk

class Zolvue:
    def __init__(self, args, desk, service):
        self.desk = desk
        app = os.path.join(desk.workdir, "app")
        os.makedirs(app)
        shutil.copy2(args.zolvue, os.path.join(app, "zolvue"))
        # The tray tip was dismissed long ago, so no window waits for a person.
        with open(os.path.join(app, "data.dat"), "wb") as f:
            f.write(b"on\r\n")
        env = desk.program_environment()
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        if args.scale != 1:
            env["QT_SCALE_FACTOR"] = str(args.scale)
        self.process = desk.spawn([os.path.join(app, "zolvue"), "--site-root", service.root], log_name="zolvue.log", env=env)
        self.size = (round(MAIN_WINDOW[0] * args.scale), round(MAIN_WINDOW[1] * args.scale))
        self.scale = args.scale

    def pids(self):
        return {self.process.pid} | descendants(self.process.pid)

    def main_window(self):
        for window in self.desk.windows_of([self.process.pid]):
            if (window[3], window[4]) == self.size:
                return window
        return None

    def at(self, window, point):
        return window[1] + round(point[0] * self.scale), window[2] + round(point[1] * self.scale)

    def click(self, window, point):
        x, y = self.at(window, point)
        self.desk.tool("xdotool", "mousemove", str(x - 3), str(y - 3))
        self.desk.tool("xdotool", "mousemove", str(x), str(y))
        self.desk.tool("xdotool", "click", "1")

    def connections(self):
        """The program's own unique names on the session bus."""
        answer = self.desk.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames")
        pids = self.pids()
        return {name for name in re.findall(r"'(:[^']+)'", answer) if self.desk.name_pid(name) in pids}

    def items(self):
        """The watcher's entries that are the program's items; None without a watcher."""
        entries = self.desk.registered_items()
        if entries is None:
            return None
        pids = self.pids()
        # KDE lists "name/path", GNOME's AppIndicator extension "unique-name@/path".
        return [e for e in entries if self.desk.name_pid(re.split("[/@]", e, 1)[0]) in pids]

    def close(self):
        end_tree([self.process.pid])


# ---------------------------------------------------------------- the checks

def _process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except (OSError, TypeError):
        return "?"


def check_desk(args, desk, service, results):

    def note(check, passed, why=""):
        results[check] = ("pass" if passed else "FAIL", why)
        log(f"{desk.name}: {check}: {'pass' if passed else 'FAIL'} {why}")

    service.get("/_demo/player?format=webm&autoplay=1")
    loads_before = len(service.loads())
    # Every item the tray host's watcher takes or drops while the program runs (GNOME's
    # AppIndicator extension was seen dropping an item a second after taking it).
    if desk.has_sni_host:
        desk.spawn(["dbus-monitor", "--session", "type='signal',interface='org.kde.StatusNotifierWatcher'"], log_name="watcher-signals.log")
    program = Zolvue(args, desk, service)
    try:
        main = wait_for(lambda: (w := program.main_window()) and w[5] and w, 90, 0.3)
        if not main:
            raise RuntimeError("no main window within 90 s")
        # Its place once the window manager has settled it: the same in two looks in a row.
        last = [None]

        def settled():
            now = program.main_window()
            previous, last[0] = last[0], now
            return now if now and now == previous else None

        main = wait_for(settled, 10, 0.5) or program.main_window()
        area = desk.work_area()
        inside = (area[0] <= main[1] and main[1] + main[3] <= area[0] + area[2] and area[1] <= main[2] and main[2] + TITLE_BAR * program.scale <= area[1] + area[3])
        note("title bar", inside, f"window {main[3]}x{main[4]}+{main[1]}+{main[2]}, usable area {area[2]}x{area[3]}+{area[0]}+{area[1]}")

        # The tray.
        if desk.has_sni_host:
            items = wait_for(program.items, 30, 0.5)
            note("tray", bool(items), f"watcher lists {items}" if items else f"watcher lists {desk.registered_items()}")
        elif desk.has_xembed_tray:
            icon = wait_for(lambda: desk.xembed_icon(program.pids()), 30, 0.3)
            note("tray", bool(icon), f"XEmbed icon {icon[2]}x{icon[3]} at {icon[0]},{icon[1]}" if icon else "no icon in the tray")
        else:
            items = desk.registered_items()
            note("tray", not items, "no tray; no watcher" if items is None else f"watcher lists {items}")

        def film_and_download():
            # A film from the lobby, and a download during it.
            if not wait_for(lambda: len(service.loads()) > loads_before, 60, 0.3):
                raise RuntimeError("the lobby did not load")
            reports_before = len(service.reports())

            def started():
                program.click(main, FIRST_FILM)
                return wait_for(lambda: any(r[0] == "firstframe" for r in service.reports()[reports_before:]), 5, 0.2)

            if not wait_for(started, 60, 0):
                raise RuntimeError("the first film did not start")
            playing = lambda: any(r[1] for r in service.reports()[-1:])
            if not wait_for(playing, 30, 0.3):
                raise RuntimeError("the film did not play")

            daemon = desk.name_owner("org.freedesktop.Notifications")
            watch = NotifyWatch(desk) if daemon else None
            marks = desk.notification_marks()
            daemon_pid_name = _process_name(desk.name_pid(daemon)) if daemon else None
            if watch:
                time.sleep(0.5)  # dbus-monitor has its match rules once it has printed its NameAcquired
                wait_for(lambda: "NameAcquired" in open(watch.path, errors="replace").read(), 10)

            playerctl = shutil.which("playerctl")

            def players():
                names = desk.tool("playerctl", "--list-all").split()
                return names, names

            before = None
            if playerctl:
                before = wait_for(lambda: players()[0] == ["zolvue"] and "Playing" in desk.tool("playerctl", "-p", "zolvue", "status") and players(), 30, 0.5)
            download = "/zvrom/download/zolvue-101.webm"
            link = program.at(main, DOWNLOAD_FILM)
            if link[1] >= int(args.screen.split("x")[1]):
                reason = f"下载本片 lies below the screen's edge (y {link[1]}), so no download"
                if playerctl:
                    results["player"] = ("n/a", f"while the film plays {before[1] if before else players()[1]}; {reason}")
                results["message"] = ("n/a", reason)
                return
            program.click(main, DOWNLOAD_FILM)
            saved = wait_for(lambda: service.hits(download) >= 1 and glob.glob(desk.home + "/**/zolvue-101.webm", recursive=True), 60, 0.3)
            if not saved:
                raise RuntimeError("下载本片 saved nothing")
            at_download = len(service.reports())
            clock = service.reports()[-1][2]
            film_on = wait_for(lambda: any(r[1] and r[2] > clock + 1 for r in service.reports()[at_download:]), 20, 0.3)
            if playerctl:
                after = wait_for(lambda: players()[0] == ["zolvue"] and "Playing" in desk.tool("playerctl", "-p", "zolvue", "status") and players(), 10, 0.5)
                status = desk.tool("playerctl", "-p", "zolvue", "status").strip()
                note("player", bool(before and after and film_on),
                     f"before the download {before[1] if before else players()[1]}, after it {after[1] if after else players()[1]} {status or 'no player'}"
                     + ("" if film_on else ", the film stopped"))
            else:
                results["player"] = ("n/a", "playerctl missing")

            if watch:
                ours = program.connections()
                mine = lambda: [n for n in watch.notifies() if n[0] in ours]
                got = wait_for(mine, 20, 0.3)
                if not got:
                    note("message", False, "no Notify from Zolvue")
                else:
                    block = got[0][2]
                    entry = re.search(r'string "desktop-entry"\s*variant\s*string "([^"]*)"', block)
                    strings = re.findall(r'^   string "([^"]*)"', block, re.M)
                    app, icon, summary = (strings + ["?"] * 3)[:3]
                    shown = wait_for(lambda: desk.notification_shown(marks, summary), 10, 0.3)
                    # The tray icon stays as it is for the message (Qt's own item would ask for attention).
                    status = ""
                    for item in (program.items() or []) if desk.has_sni_host else []:
                        service_name, path = re.match(r"([^/@]+)@?(/.*)?$", item).groups()
                        status = desk.call(service_name, path or "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
                                           "org.kde.StatusNotifierItem", "Status")
                        status = (re.search(r"'([^']*)'", status) or re.search("()", "")).group(1)
                    note("message", len(got) == 1 and entry and entry.group(1) == "zolvue" and shown is not False and status in ("", "Active"),
                         f"{len(got)} Notify to {daemon_pid_name}: app {app}, icon {icon}, desktop-entry {entry.group(1) if entry else 'missing'}, "
                         + {True: "shown", False: "not shown", None: "shown or not: the daemon cannot be asked"}[shown]
                         + (f"; the tray item's Status {status}" if status else ""))
            else:
                results["message"] = ("n/a", "no notification service")


        try:
            film_and_download()
        except RuntimeError as error:
            for check in ("player", "message"):
                if results[check][0] == "–":
                    results[check] = ("error", str(error))
            log(f"{desk.name}: {error}")

        # Minimise to the tray and back.
        def hidden_or_iconic():
            window = program.main_window()
            return window and (not window[5] or desk.iconic(window[0])) and window

        gone = None
        for _ in range(10):
            program.click(main, TRAY_BUTTON)
            gone = wait_for(hidden_or_iconic, 3, 0.2)
            if gone:
                break
        if not gone:
            note("tray & back", False, "the tray button did nothing")
        else:
            wid = gone[0]
            if desk.iconic(wid) and desk.listed(wid):
                desk.activate(wid)
                how = "minimised in the window list; activated as a taskbar does"
            else:
                # Hidden: only an icon can bring it back.
                items = program.items() if desk.registered_items() is not None else None
                icon = desk.xembed_icon(program.pids()) if desk.has_xembed_tray else None
                if items:
                    service_name, path = re.match(r"([^/@]+)@?(/.*)?$", items[0]).groups()
                    desk.call(service_name, path or "/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", "0", "0")
                    how = "hidden, its item listed; the item's Activate"
                elif icon:
                    desk.tool("xdotool", "mousemove", str(icon[0] + icon[2] // 2), str(icon[1] + icon[3] // 2))
                    desk.tool("xdotool", "click", "1")
                    how = "hidden, its icon in the tray; a click on the icon"
                else:
                    how = "hidden with no icon anywhere"
            back = wait_for(lambda: (w := program.main_window()) and w[5] and not desk.iconic(w[0]) and w, 20, 0.3)
            note("tray & back", bool(back) and "no icon" not in how, how + (", back on screen" if back else ", not back"))

        if desk.has_sni_host and results["tray"][0] == "pass":
            ours = program.connections() | {f"org.kde.StatusNotifierItem-{program.process.pid}-"}
            with open(os.path.join(desk.workdir, "watcher-signals.log"), errors="replace") as f:
                signals = re.findall(r"member=StatusNotifierItem(Registered|Unregistered)\n\s*string \"([^\"]*)\"", f.read())
            mine = [(kind, item) for kind, item in signals if any(item.startswith(name) for name in ours)]
            taken = [item for kind, item in mine if kind == "Registered"]
            dropped = [item for kind, item in mine if kind == "Unregistered"]
            results["tray"] = ("pass", results["tray"][1] + f"; while the program ran the watcher took {taken} and dropped {dropped}")
    finally:
        program.close()
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="the build directory (default build/)")
    parser.add_argument("--zolvue", help="the Zolvue executable (default BUILD/app/zolvue)")
    parser.add_argument("--desktops", default=",".join(DESKTOPS), help="which desktops, of " + ", ".join(DESKTOPS))
    parser.add_argument("--screen", default="1280x1024", help="the screen's size (default 1280x1024)")
    parser.add_argument("--scale", type=float, default=1, help="the program's scale (QT_SCALE_FACTOR; default 1)")
    parser.add_argument("--keep", action="store_true", help="keep the desks' folders (logs) in /tmp")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    args.zolvue = os.path.abspath(args.zolvue or os.path.join(args.build, "app/zolvue"))
    chosen = [d for d in args.desktops.split(",") if d]
    if any(d not in DESKTOPS for d in chosen):
        parser.error("--desktops takes " + ", ".join(DESKTOPS))
    for needed in (args.zolvue, os.path.join(args.build, "demo/zolvue-demo")):
        if not os.access(needed, os.X_OK):
            parser.error(f"{needed} is missing: build the project first")
    missing_tools = [t for t in TOOLS if not found(t)]
    if missing_tools:
        parser.error("missing " + ", ".join(missing_tools))

    become_subreaper()
    workdir = tempfile.mkdtemp(prefix="zolvue-real-desktops-")
    rows = {}
    service = None
    missing = {name: [p for p in DESKTOPS[name][1] if not found(p)] for name in chosen}
    try:
        # Nothing to start where no desktop is installed.
        service = Service(args.build, workdir) if any(not m for m in missing.values()) else None
        for name in chosen:
            title = DESKTOPS[name][0]
            if missing[name]:
                log(f"{name}: skipped, missing {' '.join(missing[name])}")
                rows[name] = None
                continue
            log(f"{name}: starting {title}, load {os.getloadavg()[0]:.2f}")
            desk = DESKS[name](workdir, args.screen, args.scale)
            rows[name] = {check: ("–", "") for check in CHECKS}
            try:
                desk.start()
                check_desk(args, desk, service, rows[name])
            except Exception as error:  # noqa: BLE001 - one desktop's trouble is its row
                log(f"{name}: {error}")
                rows[name] = {c: v if v[0] != "–" else ("error", str(error)) for c, v in rows[name].items()}
            finally:
                desk.close(keep=[service.process.pid])
    finally:
        if service:
            service.close()
        end_tree(descendants(os.getpid()) - {os.getpid()})
        if args.keep:
            log(f"logs kept in {workdir}")
        else:
            shutil.rmtree(workdir, ignore_errors=True)

    print(f"Zolvue on real desktops, headless, screen {args.screen}, scale {args.scale:g}\n")
    print("| desktop | " + " | ".join(CHECKS) + " |")
    print("|---|" + "---|" * len(CHECKS))
    failed = False
    for name in chosen:
        row = rows.get(name)
        if row is None:
            print(f"| {DESKTOPS[name][0]} | " + " | ".join(["skipped"] * len(CHECKS)) + " |")
            continue
        failed |= any(row[c][0] in ("FAIL", "error") for c in CHECKS)
        print(f"| {DESKTOPS[name][0]} | " + " | ".join(row[c][0] for c in CHECKS) + " |")
    print()
    for name in chosen:
        row = rows.get(name)
        if row:
            for check in CHECKS:
                if row[check][1]:
                    print(f"- {name}, {check}: {row[check][1]}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
