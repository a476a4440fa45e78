#!/usr/bin/env python3
"""An evening with Zolvue, scripted: does anything grow?

Runs Zolvue on its own X server (openbox, trayer) against the demo service, driven only by the
pointer and the keyboard, through the lobby, the sixteen categories, search, favourites and the
players: 300 page loads in all, 10 of them films played for a while each (full screen in and out,
compact mode in and out and two pop-ups opened and closed on each), and two renderers killed on
the way. At the start, after every 100 loads and at the end, on the lobby once it has settled,
it reads the PSS of the program's process tree, the main process's open files and threads, and
the number of processes; at the end it also checks that every process and window of a closed
pop-up is gone.

Usage: bench/soak.py [--build DIR] [--loads 300] [--films 10] [--play SECONDS] [--json FILE]
"""

import argparse
import json
import os
import re
import shutil
import signal
import statistics
import sys
import tempfile
import time
from types import SimpleNamespace

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402  the benchmark's desk, service and process readings

# Places in Zolvue's main window (pixels), from its layout in twips.
CATEGORIES = [(left // 15 + 25, 1200 // 15 + 13) for left in
              (1560, 2400, 3240, 4080, 4920, 5760, 6600, 7440, 8280, 9120, 9960, 10800, 11640, 12480, 13320, 14160)]
WORDS = {"lobby": (2760 // 15 + 62, 405 // 15 + 17), "search": (5280 // 15 + 62, 400 // 15 + 17),
         "favourites": (7800 // 15 + 62, 400 // 15 + 17)}
NORMAL_BUTTON = (9840 // 15 + 8, 120 // 15 + 8)   # on the compact toolbar
COMPACT_SIZE = [str(n) for n in run.COMPACT_WINDOW]  # as wmctrl lists it
FIRST_FILM = (117, 469)
# On a player page scrolled down three wheel steps: its full-screen and pop-up buttons.
FULL_SCREEN_BUTTON = (80, 465)
POPUP_BUTTON = (404, 465)
PAGE_POINT = (600, 330)
POPUP_TITLE = "影片详情"
# Before each reading: the lobby settles this long, then this many readings a second apart.
SETTLE_S = 10
READINGS = 5
PAGE_PATHS = re.compile(r"^GET (/|/zvrom/[^ ]*\.html|/tv/index\.asp) 200")


class Evening:
    def __init__(self, args):
        self.args = args
        self.workdir = tempfile.mkdtemp(prefix="zolvue-soak-")
        self.desk = run.Desk(args.build)
        self.service = run.Service(args.build, self.workdir)
        self.service.get("/_demo/player?format=webm&autoplay=1")
        options = SimpleNamespace(zolvue=args.zolvue, build=args.build)
        self.process, self.home, since, self.output, _ = run.start_program("zolvue", options, self.desk, self.service, self.workdir)
        self.seen = {self.process.pid}
        window = run.wait_for(lambda: self.desk.first_event(since, "map", lambda e: e[4] == "%dx%d" % run.MAIN_WINDOW and self.mine(e)), 60)
        if not window or not run.wait_for(lambda: self.service.loads(), 60):
            raise RuntimeError("Zolvue did not open its lobby")
        self.window = window
        self.x, self.y, _, _ = run.window_place(self.desk, window)
        self.loads = 0
        self.samples = []
        self.due = []
        self.popup_pids = set()

    def mine(self, event):
        return int(event[3]) in self.seen or int(event[3]) in run.process_tree(self.process.pid)

    def close(self):
        run.stop_program(self.process, self.seen, self.home, self.output)
        self.service.close()
        self.desk.close()
        shutil.rmtree(self.workdir, ignore_errors=True)

    # ------------------------------------------------------------ doing

    def click(self, point, origin=None, double=False):
        x, y = origin or (self.x, self.y)
        self.desk.tool("xdotool", "mousemove", str(x + point[0]), str(y + point[1]))
        time.sleep(0.3)  # the skin lights what the pointer is over before it takes the click
        self.desk.tool("xdotool", "click", *(["--repeat", "2"] if double else []), "1")

    def pages_served(self):
        with open(self.service.log_path) as log:
            return sum(1 for line in log if PAGE_PATHS.match(line))

    def load(self, action):
        """Does something that loads a page, and waits for the page."""
        before = self.pages_served()
        action()
        if not run.wait_for(lambda: self.pages_served() > before, 30, 0.05):
            raise RuntimeError(f"no page came after load {self.loads + 1}")
        self.loads += 1
        time.sleep(0.3)  # the page's own requests and scripts
        if self.loads % 100 == 0:
            # Read between steps, not in the middle of a film's.
            self.due.append(f"{self.loads} loads")

    def windows(self):
        rows = [line.split(None, 8) for line in self.desk.tool("wmctrl", "-lpG").splitlines()]
        return [row for row in rows if len(row) >= 7 and int(row[2]) in run.process_tree(self.process.pid) | {self.process.pid}]

    def wait_for_windows(self, test, what):
        if not run.wait_for(lambda: test(self.windows()), 20, 0.1):
            picture = os.path.join(tempfile.gettempdir(), "zolvue-soak-failure.png")
            self.desk.tool("ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size", "1280x1024", "-i", self.desk.display,
                           "-frames:v", "1", picture)
            raise RuntimeError(f"{what} (screen in {picture}); windows: {self.windows()}")

    def film(self):
        reports = len(self.service.reports())
        self.load(lambda: self.click(WORDS["lobby"]))
        self.load(lambda: self.click(FIRST_FILM))
        playing = lambda: [r for r in self.service.reports()[reports:] if r[1] == "progress" and r[2] and r[3] >= self.args.play]
        if not run.wait_for(playing, self.args.play * 3 + 30, 0.1):
            raise RuntimeError("the film did not play")
        self.scroll_to_buttons()
        self.click(FULL_SCREEN_BUTTON)
        self.wait_for_windows(lambda ws: any(w[5:7] == ["1280", "1024"] for w in ws), "no full screen")
        self.desk.tool("xdotool", "key", "Escape")
        self.wait_for_windows(lambda ws: not any(w[5:7] == ["1280", "1024"] for w in ws), "full screen stayed")
        for _ in range(2):
            tree_before = run.process_tree(self.process.pid)
            self.scroll_to_buttons()
            self.click(POPUP_BUTTON)
            self.wait_for_windows(lambda ws: self.popups(ws), "no pop-up")
            popup = self.popups(self.windows())[0]
            time.sleep(0.5)
            self.popup_pids |= run.process_tree(self.process.pid) - tree_before
            self.desk.tool("wmctrl", "-ic", popup)
            self.wait_for_windows(lambda ws: not self.popups(ws), "the pop-up stayed")
        self.click(run.COMPACT_BUTTON)
        self.wait_for_windows(lambda ws: any(w[5:7] == COMPACT_SIZE for w in ws), "no compact mode")
        compact = next(w for w in self.windows() if w[5:7] == COMPACT_SIZE)
        self.click(NORMAL_BUTTON, (int(compact[3]), int(compact[4])))
        self.wait_for_windows(lambda ws: any(w[5:7] == ["1011", "665"] for w in ws), "compact mode stayed")

    @staticmethod
    def popups(windows):
        """The pop-up windows among these, known by the page they show (the film's details)."""
        return [w[0] for w in windows if len(w) > 8 and POPUP_TITLE in w[8]]

    def scroll_to_buttons(self):
        """Scrolls the player page to its top, then three wheel steps down to the buttons under the film."""
        self.desk.tool("xdotool", "mousemove", str(self.x + PAGE_POINT[0]), str(self.y + PAGE_POINT[1]))
        self.desk.tool("xdotool", "click", "--repeat", "10", "4")
        time.sleep(1)  # the page scrolls smoothly
        self.desk.tool("xdotool", "click", "--repeat", "3", "5")
        time.sleep(1)

    def kill_renderer(self):
        renderers = [pid for pid in run.process_tree(self.process.pid) if b"--type=renderer" in open(f"/proc/{pid}/cmdline", "rb").read()]
        for pid in renderers:
            os.kill(pid, signal.SIGKILL)
        # The main window loads its page again by itself.
        self.load(lambda: None)

    # ------------------------------------------------------------ reading

    def sample(self, when):
        """Reads the figures on the same page each time, the lobby, once it has settled: what was on
        screen just before (a film's buffers, a renderer just restarted) would otherwise swing the
        memory by half. Each figure is the median of READINGS readings a second apart."""
        before = self.pages_served()
        self.click(WORDS["lobby"])
        if not run.wait_for(lambda: self.pages_served() > before, 30, 0.05):
            raise RuntimeError(f"the lobby did not come for the reading at {when}")
        time.sleep(SETTLE_S)
        pid = self.process.pid
        readings = []
        for i in range(READINGS):
            if i:
                time.sleep(1)
            tree = run.process_tree(pid)
            self.seen |= tree
            with open(f"/proc/{pid}/status") as status:
                threads = next(int(line.split()[1]) for line in status if line.startswith("Threads:"))
            readings.append({"pss_mib": run.memory_kb(tree, {"Pss"}) / 1024, "main_pss_mib": run.memory_kb({pid}, {"Pss"}) / 1024,
                             "uss_mib": run.memory_kb(tree, {"Private_Clean", "Private_Dirty"}) / 1024,
                             "files": len(os.listdir(f"/proc/{pid}/fd")), "threads": threads, "processes": len(tree)})
        row = {"when": when, "loads": self.loads}
        for key in readings[0]:
            row[key] = statistics.median(r[key] for r in readings)
        self.samples.append(row)
        run.log(f"soak: {when}: {row['pss_mib']:.0f} MiB PSS ({row['uss_mib']:.0f} private, {row['main_pss_mib']:.0f} in the main process), {row['files']:.0f} files, "
                f"{row['threads']:.0f} threads, {row['processes']:.0f} processes")

    def evening(self):
        self.sample("start")
        films, deaths, turn = 0, 0, 0
        steps = [lambda: self.click(c) for c in CATEGORIES]
        steps += [lambda: self.click(WORDS["search"]), lambda: self.click(WORDS["favourites"]), lambda: self.click(WORDS["lobby"]),
                  lambda: self.desk.tool("xdotool", "key", "F5")]
        # Films and deaths spread over the evening.
        film_every = max(1, self.args.loads // max(1, self.args.films))
        death_at = {self.args.loads * (i + 1) // (self.args.deaths + 1) for i in range(self.args.deaths)}
        while self.loads < self.args.loads:
            while self.due:
                self.sample(self.due.pop(0))
            if films < self.args.films and self.loads >= films * film_every and self.loads + 2 <= self.args.loads:
                self.film()
                films += 1
            elif deaths < self.args.deaths and self.loads >= min(death_at):
                death_at.discard(min(death_at))
                self.kill_renderer()
                deaths += 1
            else:
                self.load(steps[turn % len(steps)])
                turn += 1
        self.due = [d for d in self.due if d != f"{self.loads} loads"]
        for when in self.due:
            self.sample(when)
        self.sample("end")
        time.sleep(2)
        alive = [pid for pid in self.popup_pids if run.read_stat(pid)]
        return {"samples": self.samples, "films": films, "deaths": deaths, "popups": 2 * films, "popup_processes_left": len(alive),
                "popup_windows_left": len(self.windows()) - 1}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(run.ROOT, "build"))
    parser.add_argument("--zolvue", help="the Zolvue executable (default BUILD/app/zolvue)")
    parser.add_argument("--loads", type=int, default=300)
    parser.add_argument("--films", type=int, default=10)
    parser.add_argument("--deaths", type=int, default=2)
    parser.add_argument("--play", type=float, default=8, help="seconds of each film to watch (default 8)")
    parser.add_argument("--json", help="also write the figures to this file")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    args.zolvue = os.path.abspath(args.zolvue or os.path.join(args.build, "app/zolvue"))
    for tool in ("Xvfb", "openbox", "trayer", "xdotool", "wmctrl"):
        if not shutil.which(tool):
            parser.error(f"{tool} is missing (scripts/setup.sh installs it)")
    run.log(f"soak: load {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f} at start")
    evening = Evening(args)
    try:
        result = evening.evening()
    finally:
        evening.close()
    run.log(f"soak: load {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f} at end")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(result, f, indent=1)
    samples = result["samples"]
    base = next((s for s in samples if s["loads"] >= 100), samples[0])
    print(f"{result['films']} films, {result['popups']} pop-ups, {result['deaths']} renderer deaths; "
          f"after the pop-ups closed: {result['popup_processes_left']} of their processes and {result['popup_windows_left']} windows left\n")
    print("| | PSS of the tree (MiB) | private (MiB) | PSS of the main process (MiB) | open files | threads | processes |")
    print("|---|---|---|---|---|---|---|")
    for s in samples:
        print(f"| {s['when']} | {s['pss_mib']:.0f} | {s['uss_mib']:.0f} | {s['main_pss_mib']:.0f} | {s['files']:.0f} | {s['threads']:.0f} | {s['processes']:.0f} |")
    end = samples[-1]

    def growth(key):
        return f"{100 * (end[key] / base[key] - 1):+.1f} %"

    print(f"| growth from 100 loads to the end | {growth('pss_mib')} | {growth('uss_mib')} | {growth('main_pss_mib')} | "
          f"{end['files'] - base['files']:+.0f} | {end['threads'] - base['threads']:+.0f} | {end['processes'] - base['processes']:+.0f} |")


if __name__ == "__main__":
    main()
