#!/usr/bin/python3
"""A screen reader user and a keyboard user meet the built program, from outside.

On a private X server, session bus and accessibility bus, with assistive technology announced on
the bus as a screen reader does (nothing set in the program's environment), the program starts
against a service that is not there yet. The splash's words are read and its 重试 is pressed with
real keys once the service is up; the closed splash then leaves nothing in the tree, and its
关闭, pressed through AT-SPI, does nothing. The lobby is read (its title and links) and one of its
links pressed; About opens and closes and leaves the tree too; Tab walks from the page through the
title bar and the category bar, Enter on a category loads it, and Tab goes on into the page.
Exits 77 (skipped) where Debian's at-spi2-core, python3-pyatspi or xdotool is missing.

usage: keyboard_reader_test.py PROGRAM DEMO
"""
import os
import socket
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "sessions"))
from reader_desk import SKIP, clean_up, first_line, journey_arguments, load_pyatspi, start_desk, wait_for  # noqa: E402

TITLE_BAR = ["返回大厅", "搜索电影", "我的收藏", "关于程序", "后退", "刷新", "简洁模式", "前进", "最小化到系统托盘", "退出"]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def walk(node, found=None):
    """Every node under `node` that shows, depth first."""
    import pyatspi
    found = [] if found is None else found
    try:
        if not node.getState().contains(pyatspi.STATE_SHOWING) and node.getRoleName() != "application":
            return found
    except Exception:  # a node that went while it was read
        return found
    found.append(node)
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, found)
    return found


def named(app, role, name):
    for node in walk(app):
        if node.getRoleName() == role and node.name == name:
            return node
    return None


def focused_name(app):
    """The skin's control that has the keyboard's focus (the page is not searched)."""
    import pyatspi
    pending = [app]
    while pending:
        node = pending.pop()
        try:
            role = node.getRoleName()
            if role == "document web":
                continue
            if role in ("link", "push button") and node.getState().contains(pyatspi.STATE_FOCUSED):
                return node.name
            pending.extend(c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c is not None)
        except Exception:
            continue
    return None


def main():
    arguments = journey_arguments(__doc__, tools=["xdotool"])
    if isinstance(arguments, int):
        return arguments
    program, demo = arguments

    root = tempfile.mkdtemp(prefix="zolvue-keyboard-reader-")
    started = []
    try:
        env = start_desk(root, program, started)
        # Set on the bus, as a screen reader does, never in the program's environment.
        env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        env.pop("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", None)
        announce = ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"]
        if not wait_for(lambda: subprocess.run(announce, env=env, capture_output=True).returncode == 0):
            print("FAIL: the accessibility bus never started")
            return 1
        os.environ.update({name: env[name] for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
        pyatspi = load_pyatspi()
        if pyatspi is None:
            print("skipped: python3-pyatspi is not installed")
            return SKIP
        pyatspi.Registry.getDesktop(0)
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        env["QT_QPA_PLATFORM"] = "xcb"
        port = free_port()
        zolvue = subprocess.Popen([os.path.join(root, "app", "zolvue"), "--site-root", "http://127.0.0.1:%d" % port], env=env,
                                  stdout=open(os.path.join(root, "program.log"), "wb"), stderr=subprocess.STDOUT)
        started.append(zolvue)

        def application():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                if child is not None and child.name == "Zolvue":
                    return child
            return None

        def key(*keys):
            subprocess.run(["xdotool", "key", "--delay", "0"] + list(keys), env=env, check=True)

        app = wait_for(application)
        if app is None:
            print("FAIL: the program never appeared on the accessibility bus")
            return 1
        # The splash, with no service to answer: its message is read and its two words are buttons.
        if not wait_for(lambda: named(app, "push button", "重试")):
            print("FAIL: the splash's 重试 never came:", [(n.getRoleName(), n.name) for n in walk(app)])
            return 1
        message = [n.name for n in walk(app) if n.name == "服务器连接失败"]
        if not message:
            print("FAIL: the splash's message is not read:", [(n.getRoleName(), n.name) for n in walk(app)])
            return 1
        close = named(app, "push button", "关闭")
        print("the splash reads", message[0], "and offers 重试 and 关闭")

        service = subprocess.Popen([demo, "--port", str(port)], stdout=subprocess.PIPE, env=env)
        started.append(service)
        first_line(service)
        requests = []
        threading.Thread(target=lambda: requests.extend(line.decode().strip() for line in service.stdout), daemon=True).start()
        # 关闭 comes before 重试, left to right: Tab, Tab, Enter.
        key("Tab")
        if not wait_for(lambda: focused_name(app) == "关闭", 20):
            print("FAIL: Tab on the splash did not reach 关闭; focused:", focused_name(app))
            return 1
        key("Tab")
        if not wait_for(lambda: focused_name(app) == "重试", 20):
            print("FAIL: Tab on the splash did not reach 重试; focused:", focused_name(app))
            return 1
        key("Return")
        title = wait_for(lambda: next((n for n in walk(app) if n.getRoleName() == "document web" and n.name.startswith("影片大厅")), None))
        if title is None:
            print("FAIL: the lobby is not read:", sorted({(n.getRoleName(), n.name) for n in walk(app)})[:80])
            return 1
        print("the lobby is read as", title.name)

        # Nothing of the closed splash is left, and its 关闭 does nothing now.
        frames = [(app.getChildAtIndex(i).getRoleName(), app.getChildAtIndex(i).name) for i in range(app.childCount)]
        if frames != [("frame", "Zolvue")]:
            print("FAIL: the program lists", frames, "with only its main window on screen")
            return 1
        if any(n.name in ("服务器连接失败", "重试") for n in walk(app)):
            print("FAIL: the closed splash's words are still in the tree")
            return 1
        try:
            close.queryAction().doAction(0)
        except Exception as refused:  # a node that is gone may refuse outright
            print("the closed splash's 关闭 was refused:", type(refused).__name__)

        links = {n.name: n for n in walk(title) if n.getRoleName() == "link"}
        if "影片搜索" not in links:
            print("FAIL: the lobby's links are not read:", sorted(links))
            return 1
        print("the lobby's links:", " ".join(sorted(links)[:12]), "...")
        # The engine offers a link focus, as screen readers use it: focus the link, then Enter follows it.
        link = links["影片搜索"]
        action = link.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("press") if "press" in names else names.index("SetFocus"))
        if "press" not in names:
            if not wait_for(lambda: link.getState().contains(pyatspi.STATE_FOCUSED), 20):
                print("FAIL: the page's link never took the focus it was given")
                return 1
            key("Return")
        if not wait_for(lambda: any(line.startswith("GET /zvrom/ss.html ") for line in requests)):
            print("FAIL: pressing the lobby's 影片搜索 link did not load its page; the service saw:", requests)
            return 1
        if zolvue.poll() is not None:
            print("FAIL: the program ended after the closed splash's 关闭 was pressed")
            return 1
        print("a link pressed in the page loaded its page, and the closed splash's 关闭 did nothing")

        # About: its words are read; once closed, nothing of it is left and its 确定 does nothing.
        named(app, "push button", "关于程序").queryAction().doAction(0)
        if not wait_for(lambda: any(n.name == "Zolvue V1.1" for n in walk(app))):
            print("FAIL: About's words are not read")
            return 1
        ok = named(app, "push button", "确定")
        key("Escape")
        if not wait_for(lambda: app.childCount == 1 and not any(n.name == "Zolvue V1.1" for n in walk(app))):
            print("FAIL: Esc did not close About, or About is still in the tree")
            return 1
        try:
            ok.queryAction().doAction(0)
        except Exception:
            pass
        print("Esc closed About and it left the tree")

        # The keyboard from the page: Tab runs through the page's links, out onto the title bar, along
        # it and the category bar, and Enter opens a category.
        if not wait_for(lambda: focused_name(app) == TITLE_BAR[0] or (key("Tab") and False), 120):
            print("FAIL: Tab never left the page for the title bar")
            return 1
        walked = [focused_name(app)]
        for _ in TITLE_BAR[1:] + ["动作片"]:
            before = walked[-1]
            key("Tab")
            walked.append(wait_for(lambda: (lambda now: now if now != before else None)(focused_name(app)), 20))
        if walked != TITLE_BAR + ["动作片"]:
            print("FAIL: Tab walked", walked)
            return 1
        key("Return")
        if not wait_for(lambda: any(line.startswith("GET /zvrom/ty01.html ") for line in requests)):
            print("FAIL: Enter on 动作片 did not load it; the service saw:", requests[-5:])
            return 1
        for _ in range(15):
            key("Tab")
        if not wait_for(lambda: focused_name(app) == "直播", 20):
            print("FAIL: Tab did not reach the category bar's end:", focused_name(app))
            return 1
        key("Tab")
        if not wait_for(lambda: focused_name(app) not in TITLE_BAR + ["直播"], 20):
            print("FAIL: Tab did not go on into the page")
            return 1
        key("shift+Tab")
        if not wait_for(lambda: focused_name(app) == "直播", 20):
            print("FAIL: Shift+Tab did not come back from the page to the category bar:", focused_name(app))
            return 1
        print("Tab walked", " ".join(walked), "then into the page and back; Enter opened 动作片")
        return 0
    finally:
        clean_up(root, started)


if __name__ == "__main__":
    sys.exit(main())
