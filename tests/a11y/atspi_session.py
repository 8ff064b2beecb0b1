"""What the accessibility tests share: the screen reader's view of a running program.

The tests run inside a private session bus (dbus-run-session) and start a private X server;
the accessibility bus starts on that session bus the way it does on a desktop. Programs are
found and read through AT-SPI with pyatspi, as Orca reads them.
"""
import atexit
import os
import subprocess
import tempfile
import time
import warnings

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402
import pyatspi  # noqa: E402

# pyatspi calls parts of libatspi that libatspi itself calls old; nothing to act on here.
warnings.filterwarnings("ignore", category=DeprecationWarning)

BIN = os.environ.get("CLATTERBOX_BIN", "")


def start_display():
    """Starts a private X server for the test's programs and points DISPLAY at it; the
    server picks a free display number itself, so tests running side by side never meet."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp", "-noreset"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        raise RuntimeError("Xvfb did not start")

    def stop():
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()

    atexit.register(stop)
    os.environ["DISPLAY"] = ":" + number.decode()


def announce_screen_reader():
    """Says on the session bus that a screen reader runs, as Orca does when it starts:
    toolkits then expose their windows on the accessibility bus."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    for name in ("IsEnabled", "ScreenReaderEnabled"):
        bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", name, GLib.Variant("b", True))),
                      None, Gio.DBusCallFlags.NONE, 5000, None)


def wait_for(find, what, timeout=20.0):
    """Polls find() until it gives something other than None or False."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            found = find()
        except GLib.GError:
            # An object went away while it was being read (a message box closing): look again.
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            raise AssertionError(f"not found within {timeout} s: {what}")
        time.sleep(0.1)


def application(name):
    """The running application of that name on the accessibility bus, or None."""
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == name and app.childCount > 0:
            return app
    return None


def descendants(accessible):
    """Every object below accessible, depth first, in the order a screen reader walks them."""
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find(accessible, role, name=None):
    """The first object below accessible with that role (and name), or None."""
    for child in descendants(accessible):
        if child.getRole() == role and (name is None or child.name == name):
            return child
    return None


def is_focused(accessible):
    return accessible.getState().contains(pyatspi.STATE_FOCUSED)


def press(accessible):
    """Presses a button through its accessible action, as a screen reader's user would."""
    action = accessible.queryAction()
    for index in range(action.nActions):
        if action.getName(index) in ("Press", "press", "click"):
            action.doAction(index)
            return
    action.doAction(0)


def shown_text(dialog):
    """The texts a screen reader reads in a message window: every label's name."""
    return [child.name for child in descendants(dialog) if child.getRole() == pyatspi.ROLE_LABEL and child.name]


class SpokenLog:
    """What the private speech-dispatcher (tests/support/with-speechd) was asked to say
    from now on; its module writes a text in chunks, one a line."""

    def __init__(self):
        self.path = os.environ["WITH_SPEECHD_SPOKEN"]
        self.start = os.path.getsize(self.path)

    def text(self):
        with open(self.path, encoding="utf-8", errors="replace") as file:
            file.seek(self.start)
            return " ".join(line.strip() for line in file.read().splitlines() if line.strip())


def temp_folder(test):
    folder = tempfile.TemporaryDirectory(prefix="clatterbox-a11y-")
    test.addCleanup(folder.cleanup)
    return folder.name


def start(test, command, env, stderr_path):
    """Starts a program and makes sure it is gone when the test ends."""
    stderr = open(stderr_path, "wb")
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=stderr)
    stderr.close()

    def stop():
        if process.poll() is None:
            process.kill()
        process.wait(timeout=10)

    test.addCleanup(stop)
    return process
