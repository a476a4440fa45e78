"""What drives the built program from outside starts here: the demo service, a private X server,
a window manager and a session bus, each started one way and ended by its own process id.

The benchmark, the soak, the real-desktops check and the screen-reader journeys build their desks
from these pieces; each keeps only what is its own (a tray, a desktop shell, an accessibility bus).
"""
import os
import subprocess
import time
import urllib.request

# Zolvue's main window, and its plain tray button in the title bar; the pointer over it lights the
# button that takes the click.
MAIN_WINDOW = (1011, 665)
TRAY_BUTTON = (968, 22)


def wait_for(condition, timeout, step=0.01):
    """The condition's first true value within `timeout` seconds, else its last answer."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()


def end(processes, grace=5):
    """Ends these processes, the last started first: TERM, then KILL what is still there."""
    for process in reversed(processes):
        if process.poll() is None:
            process.terminate()
    for process in reversed(processes):
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def start_xvfb(screen="1280x1024", reset=False):
    """A private X server on a free display: (its process, the display's name). Without -noreset
    the server resets whenever its last client leaves, and a client connecting just then is turned
    away, so it is kept unless asked for."""
    read, write = os.pipe()
    argv = ["Xvfb", "-displayfd", str(write), "-screen", "0", screen + "x24", "-nolisten", "tcp"] + ([] if reset else ["-noreset"])
    process = subprocess.Popen(argv, pass_fds=[write], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        end([process])
        raise RuntimeError("Xvfb did not start")
    return process, ":" + number


def window_manager_running(env):
    """Whether a window manager has taken the screen (it sets _NET_SUPPORTING_WM_CHECK)."""
    done = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True, text=True)
    return done.returncode == 0 and "window id" in done.stdout


def start_openbox(env, timeout=20, **popen):
    """openbox on env's display, once it has taken the screen."""
    popen.setdefault("stdout", subprocess.DEVNULL)
    popen.setdefault("stderr", subprocess.DEVNULL)
    process = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdin=subprocess.DEVNULL, **popen)
    if not wait_for(lambda: window_manager_running(env), timeout, 0.05):
        end([process])
        raise RuntimeError("openbox did not take the screen")
    return process


def start_session_bus(env, socket, config=None):
    """A private bus listening on `socket` (a session bus unless another configuration is named):
    (its process, its address)."""
    argv = ["dbus-daemon", "--config-file=" + config if config else "--session", "--nofork", "--nopidfile", "--print-address=1",
            "--address=unix:path=" + socket]
    process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    address = process.stdout.readline().decode().strip()
    if not address:
        end([process])
        raise RuntimeError("the bus did not start")
    return process, address


LISTENING = "zolvue-demo listening on "


def listening_address(line):
    """The service's root address from the first line it prints, or None."""
    return line.split()[-1] if line.startswith(LISTENING) else None


class DemoService:
    """The demo service on a free loopback port, its output in `log_path`; `root` is its address."""

    def __init__(self, program, log_path, *arguments, timeout=20):
        self.log_path = log_path
        self.log = open(log_path, "w")
        self.process = subprocess.Popen([program, "--port", "0", *arguments], stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT)

        def address():
            with open(log_path) as f:
                return listening_address(f.readline())

        self.root = wait_for(lambda: address() or self.process.poll() is not None, timeout, 0.02)
        if not isinstance(self.root, str):
            self.close()
            raise RuntimeError("the demo service did not start")

    def get(self, path):
        with urllib.request.urlopen(self.root + path, timeout=5) as answer:
            return answer.read().decode()

    def close(self):
        end([self.process], 10)
        self.log.close()
