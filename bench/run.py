#!/usr/bin/env python3
"""Zolvue beside the engine alone and Chromium's app mode, measured the same way from outside.

Starts its own X server (with openbox and trayer), the demo service on 127.0.0.1 and a window
watcher, then runs the three programs in turn, several rounds each, every run from an empty
profile in a fresh home, and prints a table of medians, ranges and Zolvue's ratio to each peer:

  first window   launch to the first top-level window of the program mapped on the X server
  lobby shown    launch to the demo lobby's load event, as the service clocks its report, and for
                 Zolvue, which loads it unseen while the splash checks the version, no earlier
                 than its main window is mapped
  memory         PSS summed over the program's whole process tree, some seconds after the lobby;
                 beside it the tree's private memory (USS), which other programs sharing the same
                 libraries at the time cannot change
  processes      how many processes that tree holds then
  idle, shown    CPU time of the whole tree over an idle spell with the lobby shown, and its
                 wakeups: context switches a second, summed over every thread of the tree
  idle, tray     the same for Zolvue after it went to the tray through its title-bar button, as a
                 person would

With --playback it measures films instead, in each of three formats (VP9/Opus WebM, H.264/AAC MP4,
HLS of H.264 through hls.js), full HD at 30 frames a second, made once with demo/make_films.sh:

  first frame    the click on the lobby's first film to the film's first frame on screen
                 (requestVideoFrameCallback), as the service clocks the player's report
  frames         decoded and dropped (getVideoPlaybackQuality) after the playing spell
  stalls         waits for data while the film played
  CPU            cores busy over the playing spell: the program's whole process tree, and the
                 X server drawing what it sends
  memory         PSS of the tree at the end of the spell
  threads        where the spell's CPU went: cores by process (the program, the engine's renderer,
                 GPU and utility processes) and thread
  paused         then, the film paused with its pause button (Zolvue first in compact mode) and
                 the pointer moved away: CPU and wakeups of the tree over an idle spell

The engine alone runs twice there: left to Qt's default drawing ("engine alone"), and drawing into
images as Zolvue chooses on this kind of machine ("engine alone, images").

A fourth row, "danmaku", plays the MP4 film in ArtPlayer with 200 comments flying over it.

With --jit it measures what running pages' JavaScript without V8's optimizing compiler costs, each
program today and without it, the two in turn within every round: launch to the lobby shown and
the tree's memory; the lobby as a catalogue of 1000 cards drawn by Vue (launch to shown, and its
script's own time); CPU, frames and memory playing the HLS film (hls.js) and the danmaku film.

Usage: bench/run.py [--rounds N] [--build DIR] [--programs zolvue,engine,engine-images,chromium] ...
       bench/run.py --playback [--rounds N] [--play SECONDS] [--formats webm,mp4,hls,danmaku] ...
       bench/run.py --jit [--rounds N] [--play SECONDS] [--programs zolvue,...] ...
"""

import argparse
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
from harness import MAIN_WINDOW, TRAY_BUTTON, DemoService, end, start_openbox, start_xvfb, wait_for  # noqa: E402
TICKS = os.sysconf("SC_CLK_TCK")
# For the peers, the size of Zolvue's page area.
PAGE_AREA = (1013, 540)
NAMES = {"zolvue": "Zolvue", "engine": "engine alone", "engine-images": "engine alone, images", "chromium": "Chromium app mode"}
# Where Zolvue's page starts in its main window, and the lobby's first film in the page.
ZOLVUE_PAGE = (0, 104)
FIRST_FILM = (117, 365)
# Compact mode: the title bar's button that starts it, the window's size then and where its page
# starts; and the pause button of the player page's film, shown while the pointer is over it.
COMPACT_BUTTON = (14040 // 15 + 8, 210 // 15 + 8)
COMPACT_WINDOW = (751, 560)
COMPACT_PAGE = (0, 400 // 15)
PAUSE_BUTTON = (55, 435)
# After the pause, the player's controls fade and the engine settles before the spell.
PAUSE_SETTLE_S = 5


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


# ---------------------------------------------------------------- processes

def read_stat(pid):
    """(ppid, session, cpu seconds) of a live process, or None."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return int(fields[1]), int(fields[3]), (int(fields[11]) + int(fields[12])) / TICKS


def process_tree(root):
    """The live processes started by `root`: its descendants and anything left in its session."""
    parents, sessions = {}, {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            stat = read_stat(int(entry))
            if stat:
                parents[int(entry)], sessions[int(entry)] = stat[0], stat[1]
    if root not in parents:
        return set()
    tree = {pid for pid, session in sessions.items() if session == root} | {root}
    grew = True
    while grew:
        more = {pid for pid, parent in parents.items() if parent in tree} - tree
        tree |= more
        grew = bool(more)
    return tree


def memory_kb(pids, fields):
    """The sum of these smaps_rollup fields over the processes."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                total += sum(int(line.split()[1]) for line in f if line.split(":")[0] in fields)
        except OSError:
            pass
    return total


def cpu_seconds(pids):
    return {pid: stat[2] for pid in pids if (stat := read_stat(pid))}


def process_kind(pid):
    """What a process of the tree is: the program itself, or the engine's renderer, GPU or utility
    process (with the service it runs)."""
    try:
        with open(f"/proc/{pid}/cmdline") as f:
            # The engine's processes rewrite their title: one string, spaces between the arguments.
            argv = f.read().replace("\0", " ").split()
    except OSError:
        return "?"
    kind = next((a.split("=", 1)[1] for a in argv if a.startswith("--type=")), "main")
    service = next((a.split("=", 1)[1] for a in argv if a.startswith("--utility-sub-type=")), "")
    return kind + (" " + service.split(".")[0] if service else "")


def thread_files(pids, name):
    """(pid, thread, the text of its /proc file `name`) for every live thread of the processes."""
    for pid in pids:
        try:
            tasks = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for task in tasks:
            try:
                with open(f"/proc/{pid}/task/{task}/{name}") as f:
                    yield pid, task, f.read()
            except OSError:
                pass


def thread_cpu(pids):
    """CPU seconds of every thread of the processes: by thread, (process kind, thread name, seconds)."""
    kinds = {pid: process_kind(pid) for pid in pids}
    threads = {}
    for pid, task, stat in thread_files(pids, "stat"):
        head, tail = stat.rsplit(")", 1)
        fields = tail.split()
        # Numbered workers ("llvmpipe-0", "llvmpipe-1") are one kind of thread.
        name = re.sub(r"\d+", "N", head.split("(", 1)[1])
        threads[(pid, task)] = (kinds[pid], name, (int(fields[11]) + int(fields[12])) / TICKS)
    return threads


def cores_by_thread(before, after, wall):
    """Cores each kind of thread kept busy between two readings of thread_cpu, by "process kind: thread"."""
    cores = {}
    for thread, (kind, name, seconds) in after.items():
        spent = seconds - before.get(thread, (kind, name, 0.0))[2]
        if spent > 0:
            cores[f"{kind}: {name}"] = cores.get(f"{kind}: {name}", 0.0) + spent / wall
    return cores


def context_switches(pids):
    """Voluntary and involuntary context switches of every thread of the processes, by thread."""
    return {(pid, task): sum(int(line.split()[1]) for line in status.splitlines() if line.startswith(("voluntary_ctxt", "nonvoluntary_ctxt")))
            for pid, task, status in thread_files(pids, "status")}


def idle_spell(process, seen, seconds):
    """CPU seconds and wakeups a second of the program's tree over an idle spell."""
    tree = process_tree(process.pid)
    seen |= tree
    cpu_before, switches_before = cpu_seconds(tree), context_switches(tree)
    time.sleep(seconds)
    tree = process_tree(process.pid)
    seen |= tree
    cpu_after, switches_after = cpu_seconds(tree), context_switches(tree)
    cpu = sum(after - cpu_before.get(pid, 0.0) for pid, after in cpu_after.items())
    # By thread: a thread that ends during the spell (the engine retires idle workers) takes its
    # count with it, and must not make the others' look smaller.
    switches = sum(after - switches_before.get(thread, 0) for thread, after in switches_after.items())
    return cpu, switches / seconds


# ---------------------------------------------------------------- the desk

class Desk:
    """A private X server with a window manager, a tray and a watcher of top-level windows."""

    def __init__(self, build):
        self.xvfb, self.display = start_xvfb()
        self.processes = [self.xvfb]
        self.env = dict(os.environ, DISPLAY=self.display)
        self.processes.append(start_openbox(self.env))
        self.spawn(["trayer", "--edge", "top", "--align", "right", "--SetDockType", "false", "--height", "32", "--widthtype", "pixel", "--width", "96"])
        if not wait_for(lambda: self.tool("xdotool", "search", "--class", "trayer"), 20, 0.05):
            raise RuntimeError("trayer did not start")
        self.events = []
        self.lock = threading.Lock()
        self.watcher = self.spawn([os.path.join(build, "bench/zolvue-window-watch")], stdout=subprocess.PIPE)
        if self.watcher.stdout.readline().strip() != b"ready":
            raise RuntimeError("the window watcher did not start")
        threading.Thread(target=self.collect, daemon=True).start()

    def spawn(self, argv, **kwargs):
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        process = subprocess.Popen(argv, env=self.env, stderr=subprocess.DEVNULL, **kwargs)
        self.processes.append(process)
        return process

    def tool(self, *argv):
        done = subprocess.run(argv, env=self.env, capture_output=True, text=True)
        return done.stdout if done.returncode == 0 else ""

    def collect(self):
        for line in self.watcher.stdout:
            parts = line.decode().split()
            with self.lock:
                self.events.append(parts)

    def mark(self):
        with self.lock:
            return len(self.events)

    def first_event(self, since, kind, accept):
        with self.lock:
            for parts in self.events[since:]:
                if parts[0] == kind and accept(parts):
                    return parts
        return None

    def close(self):
        end(self.processes)


# ---------------------------------------------------------------- the service

class Service(DemoService):
    def __init__(self, build, workdir, films=None):
        super().__init__(os.path.join(build, "demo/zolvue-demo"), os.path.join(workdir, "demo.log"), *(["--films", films] if films else []))

    def loads(self):
        """Microseconds on the monotonic clock of every lobby load reported so far."""
        with urllib.request.urlopen(self.root + "/_demo/loaded", timeout=5) as answer:
            lines = answer.read().decode().splitlines()
        return [int(line.split()[0]) for line in lines if line.split()[1:] == ["lobby"]]

    def reports(self):
        """The player's reports: (seconds on the monotonic clock, event, playing, film clock, decoded, dropped, stalls)."""
        rows = []
        for line in self.get("/_demo/playback").splitlines():
            at, _film, event, state, clock, decoded, dropped, stalls = line.split()
            rows.append((int(at) / 1e6, event, state == "playing", float(clock), int(decoded), int(dropped), int(stalls)))
        return rows


# ---------------------------------------------------------------- the programs

def command(program, args, home, url):
    if program == "zolvue":
        app = os.path.join(home, "app")
        os.makedirs(app)
        shutil.copy2(args.zolvue, os.path.join(app, "zolvue"))
        # The tray tip was dismissed long ago, so no window waits for a person.
        with open(os.path.join(app, "data.dat"), "wb") as f:
            f.write(b"on\r\n")
        return [os.path.join(app, "zolvue"), "--site-root", url]
    if program in ("engine", "engine-images"):
        return [os.path.join(args.build, "bench/zolvue-engine-alone"), url + "/zvrom/zvplay.html"]
    argv = ["chromium", "--app=" + url + "/zvrom/zvplay.html", "--user-data-dir=" + os.path.join(home, "chromium"), "--no-first-run",
            "--no-default-browser-check", "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-default-apps", "--password-store=basic", "--window-size=%d,%d" % PAGE_AREA]
    if os.geteuid() == 0:
        argv.append("--no-sandbox")
    return argv


def environment(desk, home, program=None):
    env = {key: value for key, value in desk.env.items() if not key.startswith(("XDG_", "QT_", "QTWEBENGINE_", "DBUS_"))}
    env.update(HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local/share", XDG_CACHE_HOME=home + "/.cache",
               XDG_RUNTIME_DIR=home + "/runtime", QT_QPA_PLATFORM="xcb",
               # No session bus: the tray icon is the XEmbed one inside trayer, as on a plain X desktop.
               DBUS_SESSION_BUS_ADDRESS="unix:path=" + home + "/runtime/no-bus")
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    if program == "engine-images":
        env["QT_QUICK_BACKEND"] = "software"
    return env


def minimise_to_tray(desk, pid, main_window):
    """Clicks Zolvue's tray button as a hand would; true once the main window is gone."""
    def gone(since):
        return desk.first_event(since, "unmap", lambda e: e[2] == main_window[2])

    geometry = desk.tool("xdotool", "getwindowgeometry", "--shell", main_window[6])
    place = dict(line.split("=", 1) for line in geometry.split())
    x, y = int(place.get("X", 0)), int(place.get("Y", 0))
    for _ in range(10):
        since = desk.mark()
        desk.tool("xdotool", "mousemove", str(x + TRAY_BUTTON[0] - 3), str(y + TRAY_BUTTON[1] - 3))
        desk.tool("xdotool", "mousemove", str(x + TRAY_BUTTON[0]), str(y + TRAY_BUTTON[1]))
        desk.tool("xdotool", "click", "1")
        if wait_for(lambda: gone(since), 2):
            return True
    return False


def run_once(program, args, desk, service, workdir):
    loads_before = len(service.loads())
    process, home, since, output, start = start_program(program, args, desk, service, workdir)
    seen = {process.pid}
    result = {"program": program}
    try:
        def mine(event):
            return int(event[3]) in seen or int(event[3]) in process_tree(process.pid)

        first = wait_for(lambda: desk.first_event(since, "map", lambda e: e[5] == "0" and mine(e)), 60)
        if not first:
            raise RuntimeError(f"{program}: no window within a minute")
        result["first_window_s"] = int(first[1]) / 1e6 - start
        loaded = wait_for(lambda: service.loads()[loads_before:], 60, 0.02)
        if not loaded:
            raise RuntimeError(f"{program}: the lobby did not load within a minute")
        loaded_at = loaded[0] / 1e6
        # Zolvue loads the lobby unseen while its splash checks the version: the lobby is there for
        # the user only once the main window that shows it is on the screen too.
        if program == "zolvue":
            shown = wait_for(lambda: desk.first_event(since, "map", lambda e: e[4] == "%dx%d" % MAIN_WINDOW and mine(e)), 60, 0.02)
            if not shown:
                raise RuntimeError("zolvue: no main window within a minute")
            loaded_at = max(loaded_at, int(shown[1]) / 1e6)
        result["lobby_s"] = loaded_at - start

        time.sleep(max(0.0, loaded_at + args.settle - time.monotonic()))
        tree = process_tree(process.pid)
        seen |= tree
        result["pss_mib"] = memory_kb(tree, {"Pss"}) / 1024
        result["uss_mib"] = memory_kb(tree, {"Private_Clean", "Private_Dirty"}) / 1024
        result["processes"] = len(tree)

        result["idle_cpu_s"], result["idle_wakeups"] = idle_spell(process, seen, args.idle)
        if program == "zolvue":
            main_window = desk.first_event(since, "map", lambda e: e[4] == "%dx%d" % MAIN_WINDOW and mine(e))
            if not main_window or not minimise_to_tray(desk, process.pid, main_window):
                raise RuntimeError("zolvue: the tray button did not hide the main window")
            result["tray_cpu_s"], result["tray_wakeups"] = idle_spell(process, seen, args.idle)
        return result
    finally:
        stop_program(process, seen, home, output)


# ---------------------------------------------------------------- playback

def make_films(build, size="1920x1080", seconds=60):
    """Full-HD films for the playback runs, made once and kept in the build."""
    films = os.path.join(build, "bench/films-" + size)
    if not os.path.exists(os.path.join(films, "hls/film.m3u8")):
        log(f"bench: making {size} films of {seconds} s with ffmpeg")
        subprocess.run(["sh", os.path.join(ROOT, "demo/make_films.sh"), films, size, str(seconds), "30", "6000k"], check=True)
    return films


def start_program(program, args, desk, service, workdir):
    """Starts a program on the lobby in a fresh home; (process, home, the mark before it, output, when it started)."""
    home = tempfile.mkdtemp(prefix=program + "-", dir=workdir)
    for sub in (".config", ".local/share", ".cache", "runtime"):
        os.makedirs(os.path.join(home, sub))
    os.chmod(os.path.join(home, "runtime"), 0o700)
    argv = command(program, args, home, service.root)
    output = open(os.path.join(home, "output.log"), "w")
    env = environment(desk, home, program)
    if getattr(args, "no_opt", False):
        without_optimizer(program, argv, env)
    since = desk.mark()
    started = time.monotonic()
    process = subprocess.Popen(argv, env=env, stdout=output, stderr=subprocess.STDOUT, start_new_session=True)
    return process, home, since, output, started


def stop_program(process, seen, home, output):
    seen |= process_tree(process.pid)
    process.terminate()
    try:
        process.wait(3)
    except subprocess.TimeoutExpired:
        pass
    for pid in seen:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    process.wait()
    wait_for(lambda: not any(read_stat(pid) for pid in seen), 10, 0.05)
    output.close()
    shutil.rmtree(home, ignore_errors=True)


def window_place(desk, window):
    geometry = desk.tool("xdotool", "getwindowgeometry", "--shell", window[6])
    place = dict(line.split("=", 1) for line in geometry.split())
    return int(place.get("X", 0)), int(place.get("Y", 0)), int(place.get("WIDTH", 0)), int(place.get("HEIGHT", 0))


def page_origin(program, desk, since, mine):
    """Where the program shows the page's top-left corner on the screen."""
    if program == "zolvue":
        window = wait_for(lambda: desk.first_event(since, "map", lambda e: e[4] == "%dx%d" % MAIN_WINDOW and mine(e)), 60)
        x, y, _, _ = window_place(desk, window)
        return x + ZOLVUE_PAGE[0], y + ZOLVUE_PAGE[1]
    window = desk.first_event(since, "map", lambda e: e[5] == "0" and mine(e))
    x, y, width, height = window_place(desk, window)
    # Chromium draws its own title bar above the page in app mode.
    return x, y + (height - PAGE_AREA[1] if program == "chromium" and height > PAGE_AREA[1] else 0)


# The danmaku row: the H.264 film in ArtPlayer with 200 comments flying over it.
DANMAKU = ("mp4", 200)


def player_setting(film_format):
    """The demo service's player setting that plays this row's film."""
    film, comments = DANMAKU if film_format == "danmaku" else (film_format, 0)
    return f"/_demo/player?format={film}&autoplay=1&danmaku={comments}"


def play_once(program, film_format, args, desk, service, workdir, xserver):
    service.get(player_setting(film_format))
    loads_before = len(service.loads())
    process, home, since, output, _ = start_program(program, args, desk, service, workdir)
    seen = {process.pid}
    result = {"program": program, "format": film_format}
    try:
        def mine(event):
            return int(event[3]) in seen or int(event[3]) in process_tree(process.pid)

        if not wait_for(lambda: desk.first_event(since, "map", lambda e: e[5] == "0" and mine(e)), 60):
            raise RuntimeError(f"{program}: no window within a minute")
        if not wait_for(lambda: service.loads()[loads_before:], 60, 0.02):
            raise RuntimeError(f"{program}: the lobby did not load within a minute")
        x, y = page_origin(program, desk, since, mine)
        time.sleep(args.settle)
        reports_before = len(service.reports())
        desk.tool("xdotool", "mousemove", str(x + FIRST_FILM[0]), str(y + FIRST_FILM[1]))
        clicked = time.monotonic()
        desk.tool("xdotool", "click", "1")

        def new_reports():
            return service.reports()[reports_before:]

        def reached(clock):
            return next((r for r in new_reports() if r[1] == "progress" and r[2] and r[3] >= clock), None)

        first = wait_for(lambda: next((r for r in new_reports() if r[1] == "firstframe"), None), 60, 0.02)
        if not first or not wait_for(lambda: next((r for r in new_reports() if r[2]), None), 30, 0.02):
            raise RuntimeError(f"{program}: the film did not start ({film_format})")
        result["first_frame_s"] = first[0] - clicked
        # The spell starts two seconds in, once the film runs steadily.
        if not wait_for(lambda: reached(2.0), 30, 0.05):
            raise RuntimeError(f"{program}: the film did not play on ({film_format})")
        tree = process_tree(process.pid)
        seen |= tree
        before, threads_before, x_before, started = cpu_seconds(tree), thread_cpu(tree), read_stat(xserver)[2], time.monotonic()
        end = wait_for(lambda: reached(2.0 + args.play), args.play * 3 + 30, 0.05)
        if not end:
            raise RuntimeError(f"{program}: the film stopped ({film_format})")
        tree = process_tree(process.pid)
        seen |= tree
        after, threads_after, x_after, wall = cpu_seconds(tree), thread_cpu(tree), read_stat(xserver)[2], time.monotonic() - started
        result["cpu_cores"] = sum(after[pid] - before.get(pid, 0.0) for pid in after) / wall
        result["x_cpu_cores"] = (x_after - x_before) / wall
        result["threads"] = cores_by_thread(threads_before, threads_after, wall)
        result["pss_mib"] = memory_kb(tree, {"Pss"}) / 1024
        result["decoded"], result["dropped"], result["stalls"] = end[4], end[5], end[6]
        # ArtPlayer has pause buttons of its own, elsewhere: the danmaku row has no paused spell.
        if args.paused and film_format != "danmaku":
            pause(program, desk, since, mine, new_reports)
            time.sleep(PAUSE_SETTLE_S)
            tree = process_tree(process.pid)
            threads_before, started = thread_cpu(tree), time.monotonic()
            result["paused_cpu_s"], result["paused_wakeups"] = idle_spell(process, seen, args.paused)
            result["paused_threads"] = cores_by_thread(threads_before, thread_cpu(process_tree(process.pid)), time.monotonic() - started)
        return result
    finally:
        stop_program(process, seen, home, output)


def pause(program, desk, since, mine, new_reports):
    """Pauses the film as a person would, with the player's pause button: Zolvue first goes to
    compact mode, in which it shows little more than the film."""
    x, y = page_origin(program, desk, since, mine)
    if program == "zolvue":
        window = desk.first_event(since, "map", lambda e: e[4] == "%dx%d" % MAIN_WINDOW and mine(e))
        desk.tool("xdotool", "mousemove", str(x - ZOLVUE_PAGE[0] + COMPACT_BUTTON[0]), str(y - ZOLVUE_PAGE[1] + COMPACT_BUTTON[1]))
        time.sleep(0.3)  # the skin lights the button under the pointer before it takes the click
        desk.tool("xdotool", "click", "1")
        if not wait_for(lambda: window_place(desk, window)[2:] == COMPACT_WINDOW, 20, 0.05):
            raise RuntimeError("zolvue: the compact button did not shrink the window")
        wx, wy, _, _ = window_place(desk, window)
        x, y = wx + COMPACT_PAGE[0], wy + COMPACT_PAGE[1]
    desk.tool("xdotool", "mousemove", str(x + PAUSE_BUTTON[0]), str(y + PAUSE_BUTTON[1]))
    time.sleep(0.3)  # the player's controls show as the pointer comes over the film
    desk.tool("xdotool", "click", "1")
    if not wait_for(lambda: next((r for r in new_reports() if r[1] == "pause"), None), 20, 0.05):
        raise RuntimeError(f"{program}: the film did not pause")
    # Away from the film, so its controls fade as they would for a person watching.
    desk.tool("xdotool", "mousemove", "1270", "1010")


PLAYBACK_METRICS = [
    ("first_frame_s", "click → first frame (s)", "{:.3f}"),
    ("decoded", "frames decoded", "{:.0f}"),
    ("dropped", "frames dropped", "{:.0f}"),
    ("stalls", "stalls", "{:.0f}"),
    ("cpu_cores", "CPU of the tree (cores)", "{:.2f}"),
    ("x_cpu_cores", "CPU of the X server (cores)", "{:.2f}"),
    ("pss_mib", "PSS of the tree (MiB)", "{:.0f}"),
    ("paused_cpu_s", "film paused, Zolvue in compact mode: CPU over {paused:g} s (s)", "{:.2f}"),
    ("paused_wakeups", "film paused, Zolvue in compact mode: wakeups (/s)", "{:.1f}"),
]


def playback(args, programs):
    formats = [f for f in args.formats.split(",") if f]

    def round_of(round_number, order, desk, service, workdir):
        for film_format in formats:
            for program in order:
                result = play_once(program, film_format, args, desk, service, workdir, desk.xvfb.pid)
                log(f"bench: round {round_number} {film_format:4} {program:13} first frame {result['first_frame_s']:.3f} s, "
                    f"{result['decoded']} decoded, {result['dropped']} dropped, {result['stalls']} stalls, "
                    f"{result['cpu_cores']:.2f} cores + X {result['x_cpu_cores']:.2f}, {result['pss_mib']:.0f} MiB")
                yield result

    results = measure(args, programs, make_films(args.build), round_of)
    print(f"{args.rounds} rounds of {args.play:g} s of playback; medians, (min–max)\n")
    metrics = [(key, title.format(paused=args.paused), form) for key, title, form in PLAYBACK_METRICS if args.paused or not key.startswith("paused")]
    print(table(results, programs, metrics, [(f, f) for f in formats]))
    for film_format in formats:
        print(f"\n{film_format}: where the playing spell's CPU goes, cores by process and thread; medians\n")
        print(thread_table(results, programs, film_format, "threads"))
        if args.paused and film_format != "danmaku":
            print(f"\n{film_format}: the same with the film paused\n")
            print(thread_table(results, programs, film_format, "paused_threads", least=0.001))


def measure(args, programs, films, round_of):
    """Brings up the desk and the service, runs the rounds, each starting with the next program so
    that none always goes first, and takes everything down again; every run's figures."""
    args.load = [os.getloadavg()[0]]
    log(f"bench: load {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f} at start")
    workdir = tempfile.mkdtemp(prefix="zolvue-bench-")
    desk = service = None
    results = []
    try:
        desk = Desk(args.build)
        service = Service(args.build, workdir, films)
        for round_number in range(args.rounds):
            order = programs[round_number % len(programs):] + programs[:round_number % len(programs)]
            for result in round_of(round_number + 1, order, desk, service, workdir):
                result["round"] = round_number + 1
                results.append(result)
    finally:
        if service:
            service.close()
        if desk:
            desk.close()
        shutil.rmtree(workdir, ignore_errors=True)
    args.load.append(os.getloadavg()[0])
    log(f"bench: load {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f} at end")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    return results


# ---------------------------------------------------------------- the table

METRICS = [
    ("first_window_s", "launch → first window (s)", "{:.3f}"),
    ("lobby_s", "launch → lobby shown (s)", "{:.3f}"),
    ("pss_mib", "memory, PSS of the process tree (MiB)", "{:.0f}"),
    ("uss_mib", "memory, private to the tree (MiB)", "{:.0f}"),
    ("processes", "processes", "{:.0f}"),
    ("idle_cpu_s", "CPU while idle with the lobby shown, {idle:g} s (s)", "{:.2f}"),
    ("idle_wakeups", "wakeups while idle with the lobby shown (/s)", "{:.1f}"),
    ("tray_cpu_s", "CPU while idle in the tray, {idle:g} s (s)", "{:.2f}"),
    ("tray_wakeups", "wakeups while idle in the tray (/s)", "{:.1f}"),
]


def table(results, programs, metrics, groups=((None, None),)):
    """A Markdown table of medians and ranges, a column for each program and Zolvue's ratio to each
    peer; a block of rows for each group (label, its runs' "format")."""
    header = ["", *(NAMES[p] for p in programs)]
    peers = [p for p in programs if p != "zolvue"] if "zolvue" in programs else []
    header += [f"Zolvue ÷ {NAMES[p]}" for p in peers]
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for label, wanted in groups:
        for key, title, form in metrics:
            row = [f"{label}: {title}" if label else title]
            medians = {}
            for program in programs:
                values = [r[key] for r in results if r["program"] == program and r.get("format") == wanted and key in r]
                if not values:
                    row.append("–")
                    continue
                medians[program] = statistics.median(values)
                row.append(f"{form.format(medians[program])} ({form.format(min(values))}–{form.format(max(values))})")
            for peer in peers:
                ok = "zolvue" in medians and medians.get(peer, 0) > 0
                row.append(f"{medians['zolvue'] / medians[peer]:.2f}" if ok else "–")
            lines.append("| " + " | ".join(row) + " |")
    return "\n".join(lines)


def thread_table(results, programs, wanted, spell, least=0.01):
    """A Markdown table of the cores each kind of thread kept busy over a spell, a column for each
    program; kinds that reach `least` in some program, busiest first."""
    medians = {}
    for program in programs:
        runs = [r[spell] for r in results if r["program"] == program and r.get("format") == wanted and spell in r]
        for kind in {kind for run in runs for kind in run}:
            medians.setdefault(kind, {})[program] = statistics.median(run.get(kind, 0.0) for run in runs)
    kinds = sorted((k for k, by in medians.items() if max(by.values()) >= least), key=lambda k: -max(medians[k].values()))
    lines = ["| process: thread | " + " | ".join(NAMES[p] for p in programs) + " |", "|" + "---|" * (len(programs) + 1)]
    for kind in kinds:
        lines.append(f"| {kind} | " + " | ".join(f"{medians[kind].get(p, 0.0):.{3 if least < 0.01 else 2}f}" for p in programs) + " |")
    return "\n".join(lines)


# ---------------------------------------------------------------- JavaScript without the optimizer

# V8's flags that keep JavaScript out of its optimizing compiler, as Zolvue's --no-js-optimizer gives them.
NO_OPT_FLAGS = ["--no-opt", "--no-validate-asm"]
JIT_CONFIGS = {"today": "today", "no-opt": "without the optimizer"}
JIT_METRICS = [
    ("lobby", "lobby_s", "launch → lobby shown (s)", "{:.3f}"),
    ("lobby", "pss_mib", "memory, PSS of the tree with the lobby shown (MiB)", "{:.0f}"),
    ("catalogue", "lobby_s", "catalogue of 1000 cards (Vue): launch → shown (s)", "{:.3f}"),
    ("catalogue", "script_ms", "catalogue of 1000 cards (Vue): its script (ms)", "{:.0f}"),
    ("hls", "cpu_cores", "hls (hls.js): CPU of the tree (cores)", "{:.2f}"),
    ("hls", "dropped", "hls (hls.js): frames dropped", "{:.0f}"),
    ("hls", "decoded", "hls (hls.js): frames decoded", "{:.0f}"),
    ("hls", "pss_mib", "hls (hls.js): PSS of the tree (MiB)", "{:.0f}"),
    ("danmaku", "cpu_cores", "danmaku (200 comments): CPU of the tree (cores)", "{:.2f}"),
    ("danmaku", "dropped", "danmaku (200 comments): frames dropped", "{:.0f}"),
    ("danmaku", "decoded", "danmaku (200 comments): frames decoded", "{:.0f}"),
]


def without_optimizer(program, argv, env):
    """Has the program run pages' JavaScript without V8's optimizing compiler: Zolvue through its own
    option, the engine alone through the engine's variable, Chromium through its switch."""
    if program == "zolvue":
        argv.append("--no-js-optimizer")
    elif program in ("engine", "engine-images"):
        env["QTWEBENGINE_CHROMIUM_FLAGS"] = "--js-flags=" + "\t".join(NO_OPT_FLAGS)
    else:
        argv.append("--js-flags=" + " ".join(NO_OPT_FLAGS))


def script_times(service):
    """Milliseconds the catalogue's script took, as it reported each load."""
    lines = service.get("/_demo/loaded").splitlines()
    return [float(line.split()[2]) for line in lines if line.split()[1:2] == ["catalogue"] and len(line.split()) == 3]


def jit_cost(args, programs):
    """Each program today and without the optimizer, run by run: the plain lobby, the catalogue drawn by
    Vue, the HLS film and the danmaku film; the two configurations take turns within every round, each
    round starting with the other, so that the machine's other work falls on both alike."""
    # No idle or paused spells: a second of idle only, which run_once clocks anyway.
    args.idle = 1
    args.paused = 0

    def round_of(round_number, order, desk, service, workdir):
        for kind in ("lobby", "catalogue", "hls", "danmaku"):
            for program in programs:
                for config in order:
                    args.no_opt = config == "no-opt"
                    service.get("/_demo/lobby?catalogue=" + ("1" if kind == "catalogue" else "0"))
                    if kind in ("lobby", "catalogue"):
                        before = len(script_times(service))
                        result = run_once(program, args, desk, service, workdir)
                        took = script_times(service)[before:]
                        if kind == "catalogue":
                            if not took:
                                raise RuntimeError(f"{program}: the catalogue did not report its script's time")
                            result["script_ms"] = took[0]
                    else:
                        result = play_once(program, kind, args, desk, service, workdir, desk.xvfb.pid)
                    result.update(kind=kind, config=config)
                    log(f"bench: round {round_number} {kind:9} {program:13} {config:7} " +
                        ", ".join(f"{key} {result[key]:.3f}" for k, key, _, _ in JIT_METRICS if k == kind and key in result))
                    yield result

    results = measure(args, list(JIT_CONFIGS), make_films(args.build), round_of)
    print(f"{args.rounds} rounds, the configurations in turn; medians, (min–max), and the median of each round's ratio\n")
    print(jit_table(results, programs))


def jit_table(results, programs):
    """A Markdown table: for each program, both configurations and their ratio, as the ratio of the
    medians and as the median of the rounds' own ratios (which the machine's load moves least)."""
    header = [""]
    for program in programs:
        header += [f"{NAMES[program]}, {name}" for name in JIT_CONFIGS.values()]
        header += [f"{NAMES[program]}: ratio of medians", f"{NAMES[program]}: median of rounds' ratios"]
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for kind, key, title, form in JIT_METRICS:
        row = [title]
        for program in programs:
            runs = {config: {r["round"]: r[key] for r in results if r["program"] == program and r["kind"] == kind and r["config"] == config and key in r}
                    for config in JIT_CONFIGS}
            medians = {}
            for config in JIT_CONFIGS:
                values = list(runs[config].values())
                if values:
                    medians[config] = statistics.median(values)
                    row.append(f"{form.format(medians[config])} ({form.format(min(values))}–{form.format(max(values))})")
                else:
                    row.append("–")
            row.append(f"{medians['no-opt'] / medians['today']:.2f}" if medians.get("today") and "no-opt" in medians else "–")
            ratios = [runs["no-opt"][n] / runs["today"][n] for n in runs["today"] if runs["today"][n] and n in runs["no-opt"]]
            row.append(f"{statistics.median(ratios):.2f}" if ratios else "–")
        lines.append("| " + " | ".join(row) + " |")
    return "\n".join(lines)


def ensure_chromium():
    if shutil.which("chromium"):
        return
    log("bench: installing chromium")
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends", "chromium"], env=env, check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=5, help="runs of each program (default 5)")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="the build directory (default build/)")
    parser.add_argument("--zolvue", help="the Zolvue executable to measure (default BUILD/app/zolvue)")
    parser.add_argument("--programs", default="zolvue,engine,engine-images,chromium",
                        help="which to run, of zolvue, engine, engine-images and chromium")
    parser.add_argument("--settle", type=float, default=10, help="seconds after the lobby loaded to read memory (default 10)")
    parser.add_argument("--idle", type=float, default=30, help="seconds of idle to clock (default 30)")
    parser.add_argument("--json", help="also write every run's figures to this file")
    parser.add_argument("--playback", action="store_true", help="measure films instead of start-up and idle")
    parser.add_argument("--play", type=float, default=20, help="seconds of playback to clock (default 20)")
    parser.add_argument("--formats", default="webm,mp4,hls,danmaku",
                        help="film formats, of webm, mp4, hls and danmaku (the MP4 film in ArtPlayer with 200 comments flying over it)")
    parser.add_argument("--paused", type=float, default=20,
                        help="seconds of idle to clock after each film's spell, paused, Zolvue in compact mode (default 20; 0 skips it)")
    parser.add_argument("--jit", action="store_true",
                        help="measure the cost of pages' JavaScript without V8's optimizing compiler instead (default programs: zolvue)")
    args = parser.parse_args()
    if args.jit and args.programs == parser.get_default("programs"):
        args.programs = "zolvue"
    if args.playback or args.jit:
        args.settle = min(args.settle, 3)
    args.build = os.path.abspath(args.build)
    args.zolvue = os.path.abspath(args.zolvue or os.path.join(args.build, "app/zolvue"))
    programs = [p for p in args.programs.split(",") if p]
    if not programs or any(p not in NAMES for p in programs):
        parser.error("--programs takes zolvue, engine, engine-images and chromium, separated by commas")
    for tool in ("Xvfb", "openbox", "trayer", "xdotool", "xprop"):
        if not shutil.which(tool):
            parser.error(f"{tool} is missing (scripts/setup.sh installs it)")
    for needed in (args.zolvue, os.path.join(args.build, "bench/zolvue-engine-alone"), os.path.join(args.build, "bench/zolvue-window-watch"),
                   os.path.join(args.build, "demo/zolvue-demo")):
        if not os.access(needed, os.X_OK):
            parser.error(f"{needed} is missing: build the project first")
    if "chromium" in programs:
        ensure_chromium()
    if args.jit:
        jit_cost(args, programs)
        return
    if args.playback:
        playback(args, programs)
        return

    def round_of(round_number, order, desk, service, workdir):
        for program in order:
            result = run_once(program, args, desk, service, workdir)
            log(f"bench: round {round_number} {program:8} window {result['first_window_s']:.3f} s, lobby {result['lobby_s']:.3f} s, "
                f"{result['pss_mib']:.0f} MiB in {result['processes']} processes, idle {result['idle_cpu_s']:.2f} s "
                f"{result['idle_wakeups']:.1f}/s" + (f", tray {result['tray_cpu_s']:.2f} s {result['tray_wakeups']:.1f}/s" if "tray_cpu_s" in result else ""))
            yield result

    results = measure(args, programs, None, round_of)
    # Start-up times stretch with whatever else the machine runs; the ratios, from rounds run side
    # by side, far less.
    print(f"{args.rounds} rounds; medians, (min–max); load average {args.load[0]:.2f} at the start, {args.load[1]:.2f} at the end\n")
    print(table(results, programs, [(key, title.format(idle=args.idle), form) for key, title, form in METRICS]))


if __name__ == "__main__":
    main()
