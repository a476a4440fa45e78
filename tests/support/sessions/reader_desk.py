"""The desk the screen-reader journeys share: a home with the program in a folder of its own, a
private X server, session bus and accessibility bus, and waits that keep the accessibility
library's picture of the desktop current."""
import importlib
import importlib.util
import os
import shutil
import subprocess
import sys

from harness import end, start_session_bus, start_xvfb, wait_for as wait_until

SKIP = 77
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def wait_for(condition, seconds=60.0):
    """The condition's first true value within `seconds`, taking in the accessibility events
    between tries; a node that goes while it is read counts as not there yet."""
    def attempt():
        pump()
        try:
            return condition()
        except Exception as error:  # a node that went while it was read: look again
            if type(error).__name__ != "GError":
                raise
            return None

    return wait_until(attempt, seconds, 0.2)


def pump():
    """Lets the accessibility library take in the events that keep its picture of the desktop
    current (an application arriving, a window's children changing)."""
    if "gi.repository.GLib" in sys.modules:
        context = sys.modules["gi.repository.GLib"].MainContext.default()
        while context.iteration(False):
            pass


def have_gi():
    """Whether python3-gi is there (pyatspi needs it); nothing of it is loaded before the bus is chosen."""
    return importlib.util.find_spec("gi") is not None


def journey_arguments(usage, tools=()):
    """(program, demo) from the command line; or the exit code, once said why, when the command
    line is wrong (2) or something the journey needs is missing (SKIP): at-spi2-core, python3-gi or
    one of `tools`."""
    if len(sys.argv) != 3:
        print(usage)
        return 2
    missing = [name for name in tools if not shutil.which(name)] + ([] if os.path.exists(LAUNCHER) else ["at-spi2-core"])
    if not have_gi():
        missing.append("python3-gi")
    if missing:
        print("skipped:", ", ".join(missing), "not installed")
        return SKIP
    return sys.argv[1], sys.argv[2]


def load_pyatspi():
    """pyatspi, with GLib loaded for pump(); None where python3-pyatspi is missing. Call it once
    the environment names the private buses."""
    try:
        importlib.import_module("gi.repository.GLib")
        return importlib.import_module("pyatspi")
    except ImportError:
        return None


def first_line(process):
    return process.stdout.readline().decode().strip()


def lay_out_home(root, program):
    """A home, a runtime folder and the program in a folder of its own, its tip already read, so no
    first-run box stands in the way."""
    for folder in ("app", "home", "runtime"):
        os.makedirs(os.path.join(root, folder), mode=0o700)
    shutil.copy(program, os.path.join(root, "app", "zolvue"))
    with open(os.path.join(root, "app", "data.dat"), "wb") as tip:
        tip.write(b"on\r\n")


def start_desk(root, program, started):
    """Lays out the home, then starts a private X server, session bus and accessibility bus for it;
    the environment that reaches them. What it starts goes into `started`."""
    lay_out_home(root, program)
    env = dict(os.environ, HOME=os.path.join(root, "home"), XDG_RUNTIME_DIR=os.path.join(root, "runtime"),
               XDG_DATA_HOME=os.path.join(root, "home", "data"), XDG_CACHE_HOME=os.path.join(root, "home", "cache"),
               XDG_CONFIG_HOME=os.path.join(root, "home", "config"))
    xvfb, env["DISPLAY"] = start_xvfb()
    started.append(xvfb)
    bus, env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(env, os.path.join(root, "runtime", "bus"))
    started.append(bus)
    started.append(subprocess.Popen([LAUNCHER, "--launch-immediately"], env=env, stderr=subprocess.DEVNULL))
    return env


def clean_up(root, started):
    """Shows the end of the program's output, ends what the journey started and removes its folder."""
    log = os.path.join(root, "program.log")
    if os.path.exists(log):
        with open(log, errors="replace") as tail:
            print("--- program output (end):", "".join(tail.readlines()[-15:]))
    end(started, 10)
    if not os.environ.get("ZOLVUE_JOURNEY_KEEP"):
        shutil.rmtree(root, ignore_errors=True)
