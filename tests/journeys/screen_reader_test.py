#!/usr/bin/python3
"""A screen reader's view of the built program, from outside, over AT-SPI.

Starts a private X server, session bus and accessibility bus, the demo service and the program,
then reads the main window's tree as Orca would and presses one of its links. Exits 77 (skipped)
where Debian's at-spi2-core or python3-pyatspi is missing.

usage: screen_reader_test.py PROGRAM DEMO
"""
import os
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "sessions"))
from reader_desk import SKIP, clean_up, first_line, journey_arguments, load_pyatspi, start_desk, wait_for  # noqa: E402

# The title bar and the category bar as a screen reader should find them: (role, name).
EXPECTED = {("link", word) for word in (
    "返回大厅", "搜索电影", "我的收藏", "动作片", "喜剧片", "爱情片", "科幻片", "恐怖片", "剧情片", "电视剧", "儿童片", "综艺片",
    "原版动漫", "粤语动漫", "国语动漫", "粤语片", "高清片", "MTV", "直播")} | {("push button", word) for word in (
    "关于程序", "后退", "刷新", "前进", "简洁模式", "最小化到系统托盘", "退出")}


def main():
    arguments = journey_arguments(__doc__)
    if isinstance(arguments, int):
        return arguments
    program, demo = arguments

    root = tempfile.mkdtemp(prefix="zolvue-screen-reader-")
    started = []
    try:
        env = start_desk(root, program, started)
        # The program looks for the accessibility bus once, as it starts.
        ask = ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"]
        if not wait_for(lambda: subprocess.run(ask, env=env, capture_output=True).returncode == 0):
            print("FAIL: the accessibility bus never started")
            return 1
        service = subprocess.Popen([demo, "--port", "0"], stdout=subprocess.PIPE, env=env)
        started.append(service)
        site = first_line(service).split()[-1]
        requests = []
        threading.Thread(target=lambda: requests.extend(line.decode().strip() for line in service.stdout), daemon=True).start()
        os.environ.update({name: env[name] for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
        pyatspi = load_pyatspi()
        if pyatspi is None:
            print("skipped: python3-pyatspi is not installed")
            return SKIP
        # The registry is started on demand; started now, it is there when the program registers.
        print("before the program, the desktop holds", pyatspi.Registry.getDesktop(0).childCount, "applications")
        if geteuid_is_root():
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_QPA_PLATFORM"] = "xcb"
        with open(os.path.join(root, "program.log"), "wb") as log:
            started.append(subprocess.Popen([os.path.join(root, "app", "zolvue"), "--site-root", site], env=env,
                                            stdout=log, stderr=log))

        def application():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                if child is not None and child.name == "Zolvue":
                    return child
            return None

        def pressable(node, found):
            role = node.getRoleName()
            if role in ("link", "push button"):
                found[(role, node.name)] = node
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is not None:
                    pressable(child, found)
            return found

        app = wait_for(application)
        if app is None:
            desktop = pyatspi.Registry.getDesktop(0)
            names = [desktop.getChildAtIndex(i).name for i in range(desktop.childCount) if desktop.getChildAtIndex(i)]
            print("FAIL: the program never appeared on the accessibility bus; there are", names)
            return 1
        found = wait_for(lambda: (lambda f: f if EXPECTED <= set(f) else None)(pressable(app, {})))
        if not found:
            seen = sorted(pressable(app, {}))
            print("FAIL: the main window's controls are not all there:", sorted(EXPECTED - set(seen)), "seen:", seen)
            return 1
        print("found", len(found), "controls:", " ".join(name for _, name in sorted(found)))

        search = found[("link", "搜索电影")].queryAction()
        if search.getName(0).lower() != "press":
            print("FAIL: the link's action is", search.getName(0))
            return 1
        search.doAction(0)
        if not wait_for(lambda: any(line.startswith("GET /zvrom/ss.html ") for line in requests)):
            print("FAIL: pressing 搜索电影 did not open the search page; the service saw:", requests)
            return 1
        print("pressing 搜索电影 opened the search page")
        return 0
    finally:
        clean_up(root, started)


def geteuid_is_root():
    return os.geteuid() == 0


if __name__ == "__main__":
    sys.exit(main())
