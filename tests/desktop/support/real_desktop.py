"""Real desktop parts from Debian on the test's own display and session bus, each
started by the test with the test's own environment and configured by files the
test writes: openbox as the window manager, xfce4-panel with its Status Tray
plugin (the StatusNotifierItem host, which owns org.kde.StatusNotifierWatcher),
dunst for notifications and, when asked, xcompmgr as the compositor.

RealDesktop is the whole desktop: under it all lies a plain coloured backdrop
window that reports the clicks it gets, so a test can tell a transparent or
click-through area from one that is not. XfcePanel and Dunst are single parts,
for tests that start, stop and restart them one by one.

Also the screenshots the tests read, as a person would look at the screen.

Run on a display with a session bus of its own (tests/desktop/on-display).
"""

import json
import os
import queue
import subprocess
import sys
import threading
import time

from desktop import eventually

BACKDROP = (74, 123, 183)

# Where the panel's strip lies, in the panel's own position code, and its mode
# (0: a horizontal strip, 1: a vertical one).
PANEL_POSITIONS = {"top": "p=6;x=0;y=0", "bottom": "p=8;x=0;y=0", "left": "p=5;x=0;y=0",
                   "right": "p=1;x=0;y=0"}
PANEL_MODES = {"left": 1, "right": 1}
# The panel's plugins in order: the status tray alone at the start of a top or
# bottom strip; along a side, after an empty stretch, so the icon sits at the
# strip's lower end, where the panel beside it is held up by the screen's bottom.
PANEL_PLUGINS = {"left": [2, 1], "right": [2, 1]}
PANEL_SIZE = 32

XFCONFD = "/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd"
WATCHER = "org.kde.StatusNotifierWatcher"

# The plugins a panel may hold, by id.
SYSTRAY = ("systray", [("icon-size", "uint", 24)])
SQUARE_SYSTRAY = ("systray", [("square-icons", "bool", "true")])
STRETCH = ("separator", [("expand", "bool", "true"), ("style", "uint", 0)])


def xfconf_property(name, kind, value, indent):
    pad = " " * indent
    if kind == "array":
        values = "".join(f'{pad}  <value type="double" value="{v}"/>\n' for v in value)
        return f'{pad}<property name="{name}" type="array">\n{values}{pad}</property>\n'
    return f'{pad}<property name="{name}" type="{kind}" value="{value}"/>\n'


def panel_config(position, plugins, order, mode=0, size=PANEL_SIZE, settings=(), dark=None):
    """The xfce4-panel channel of one panel locked along one edge: `position`
    in the panel's own code, `plugins` the (name, properties) of ids 1, 2 ...,
    shown in `order`, more (name, type, value) settings of the panel, and
    whether the panels take the dark theme (None: as the theme has it)."""
    shared = "" if dark is None else xfconf_property("dark-mode", "bool", "true" if dark else "false", 4)
    panel = "".join(xfconf_property(*p, 6) for p in [
        ("position", "string", position), ("mode", "uint", mode), ("length", "uint", 100),
        ("position-locked", "bool", "true"), ("size", "uint", size), *settings])
    ids = "".join(f'        <value type="int" value="{i}"/>\n' for i in order)
    kinds = ""
    for number, (name, properties) in enumerate(plugins, 1):
        inner = "".join(xfconf_property(*p, 6) for p in properties)
        kinds += f'    <property name="plugin-{number}" type="string" value="{name}">\n{inner}    </property>\n'
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<channel name="xfce4-panel" version="1.0">\n'
            '  <property name="configver" type="int" value="2"/>\n'
            '  <property name="panels" type="array">\n'
            '    <value type="int" value="1"/>\n'
            f'{shared}'
            '    <property name="panel-1" type="empty">\n'
            f'{panel}'
            '      <property name="plugin-ids" type="array">\n'
            f'{ids}'
            '      </property>\n'
            '    </property>\n'
            '  </property>\n'
            '  <property name="plugins" type="empty">\n'
            f'{kinds}'
            '  </property>\n'
            '</channel>\n')


def write_panel_config(env, config):
    """Puts `config` where a panel started with `env` reads it."""
    channel = os.path.join(env["XDG_CONFIG_HOME"], "xfce4", "xfconf", "xfce-perchannel-xml")
    os.makedirs(channel, exist_ok=True)
    with open(os.path.join(channel, "xfce4-panel.xml"), "w") as f:
        f.write(config)


DUNSTRC = """[global]
    monitor = 0
    follow = none
    width = 300
    height = 100
    origin = top-right
    offset = 10x50
    font = Monospace 9
    icon_position = left
    min_icon_size = 32
    max_icon_size = 48
    # Icon names are looked up here; a path is read as it is.
    icon_path = {icon_path}

[urgency_low]
    timeout = 0
[urgency_normal]
    timeout = 0
[urgency_critical]
    timeout = 0
"""

BACKDROP_SCRIPT = """
import sys
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk

window = Gtk.Window(title="backdrop")
window.set_type_hint(Gdk.WindowTypeHint.DESKTOP)
geometry = Gdk.Display.get_default().get_monitor(0).get_geometry()
window.set_default_size(geometry.width, geometry.height)
window.move(0, 0)
window.override_background_color(Gtk.StateFlags.NORMAL, Gdk.RGBA({r}, {g}, {b}, 1))
box = Gtk.EventBox()
window.add(box)

def pressed(_, event):
    print("press %d %d" % (event.x_root, event.y_root), flush=True)

box.connect("button-press-event", pressed)
window.connect("map-event", lambda *_: print("ready", flush=True))
window.show_all()
Gtk.main()
"""


def run(*command):
    return subprocess.run(command, capture_output=True, text=True)


def root_property(name):
    return run("xprop", "-root", name).stdout


def session_env(root):
    """The environment the parts run in: their home and configuration under `root`."""
    env = dict(os.environ, HOME=root, XDG_CONFIG_HOME=os.path.join(root, "config"),
               XDG_CACHE_HOME=os.path.join(root, "cache"), XDG_DATA_HOME=os.path.join(root, "share"))
    env.pop("XDG_DATA_DIRS", None)
    return env


def stop_process(process):
    """Ends `process`, killing it when it does not end in 10 s."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def bus_has(name):
    found = run("gdbus", "call", "--session", "-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus",
                "-m", "org.freedesktop.DBus.NameHasOwner", name)
    return found.returncode == 0 and "true" in found.stdout


def registered_items():
    """The items the tray host's watcher lists, as the bus gives them."""
    found = run("gdbus", "call", "--session", "--dest", WATCHER, "--object-path", "/StatusNotifierWatcher",
                "--method", "org.freedesktop.DBus.Properties.Get", WATCHER, "RegisteredStatusNotifierItems")
    return found.stdout if found.returncode == 0 else ""


def work_area():
    """(x, y, width, height) of the first desktop's work area."""
    text = root_property("_NET_WORKAREA")
    if "=" not in text:
        return None
    values = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()]
    return tuple(values[:4]) if len(values) >= 4 else None


def screen_size():
    for line in run("xwininfo", "-root").stdout.splitlines():
        line = line.strip()
        if line.startswith("-geometry"):
            size = line.split()[1].split("+")[0]
            width, height = size.split("x")
            return int(width), int(height)
    raise AssertionError("no root window geometry")


class Shot:
    """One screenshot of the whole screen: pixels as (r, g, b)."""

    def __init__(self, path=None):
        data = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "ppm:-"], capture_output=True,
                              check=True).stdout
        self.width, self.height, self.pixels = parse_ppm(data)
        if path:
            subprocess.run(["convert", "ppm:-", path], input=data, check=True)

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def region(self, x, y, width, height):
        """The pixels of a rectangle, row by row, clipped to the screen."""
        out = []
        for row in range(max(0, y), min(self.height, y + height)):
            for col in range(max(0, x), min(self.width, x + width)):
                out.append(self.at(col, row))
        return out


def parse_ppm(data):
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    return int(fields[1]), int(fields[2]), data[pos:]


class RealDesktop:
    """The desktop's parts, each started here and stopped by `stop`."""

    def __init__(self, root, tray="top", compositor=False, icon_in_middle=False):
        """`icon_in_middle`: the status tray halfway along a top or bottom strip,
        between two empty stretches, instead of at its start."""
        self.root = root
        self.tray = tray
        self.icon_in_middle = icon_in_middle
        self.processes = []
        self.logs = []
        self.env = session_env(root)
        plugins, order = [SYSTRAY, STRETCH], PANEL_PLUGINS.get(tray, [1])
        if icon_in_middle:
            plugins, order = [SYSTRAY, STRETCH, STRETCH], [2, 1, 3]
        write_panel_config(self.env, panel_config(PANEL_POSITIONS[tray], plugins, order,
                                                  mode=PANEL_MODES.get(tray, 0)))
        # Services the bus starts (the panel's settings store) get the test's
        # own home and settings, not the real ones.
        subprocess.run(["dbus-update-activation-environment", "HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                        "XDG_DATA_HOME"], env=self.env, check=True, capture_output=True)
        try:
            self.width, self.height = screen_size()
            self.backdrop = self.start("backdrop", "/usr/bin/python3", "-u", "-c",
                                       BACKDROP_SCRIPT.format(r=BACKDROP[0] / 255, g=BACKDROP[1] / 255,
                                                              b=BACKDROP[2] / 255),
                                       stdout=subprocess.PIPE)
            assert self.backdrop.stdout.readline().strip() == "ready"
            self.pressed = queue.Queue()
            threading.Thread(target=self._read_backdrop, daemon=True).start()
            self.start("openbox", "openbox", "--sm-disable")
            eventually(lambda: "window id" in root_property("_NET_SUPPORTING_WM_CHECK"), 60, "openbox")
            if compositor:
                self.start("xcompmgr", "xcompmgr")
                eventually(lambda: "window id" in run("xprop", "-root", "-notype", "_NET_WM_CM_S0").stdout
                           or self.composited(), 30, "the compositor")
            self.start("dunst", "dunst")
            self.start("xfce4-panel", "xfce4-panel", "--disable-wm-check")
            eventually(lambda: bus_has(WATCHER), 60, "the panel's status tray")
            eventually(self.panel_reserved, 60, "the panel's room in the work area")
        except BaseException:
            self.stop()
            raise

    def start(self, name, *command, stdout=None):
        log = open(os.path.join(self.root, f"{name}.log"), "w")
        self.logs.append(log)
        process = subprocess.Popen(list(command), env=self.env, stdout=stdout or log, stderr=log, text=True)
        self.processes.append(process)
        return process

    def composited(self):
        probe = ("import gi\ngi.require_version('Gdk', '3.0')\nfrom gi.repository import Gdk\n"
                 "print(Gdk.Screen.get_default().is_composited())")
        return run("/usr/bin/python3", "-c", probe).stdout.strip() == "True"

    def panel_reserved(self):
        area = work_area()
        if not area:
            return False
        x, y, width, height = area
        if self.tray == "top":
            return y >= PANEL_SIZE - 4 and height <= self.height - PANEL_SIZE + 4
        if self.tray == "bottom":
            return y == 0 and height <= self.height - PANEL_SIZE + 4
        if self.tray == "left":
            return x >= PANEL_SIZE - 4 and width <= self.width - PANEL_SIZE + 4
        return x == 0 and width <= self.width - PANEL_SIZE + 4

    def strip(self):
        """The panel's strip outside the work area: (left, top, right, bottom)."""
        ax, ay, aw, ah = work_area()
        return {"top": (0, 0, self.width, ay), "bottom": (0, ay + ah, self.width, self.height),
                "left": (0, 0, ax, self.height), "right": (ax + aw, 0, self.width, self.height)}[self.tray]

    def icon_point(self, shot=None, timeout=60):
        """Where the tray shows the program's icon: the middle of what differs
        from the panel's own background in the part of the panel's strip that
        holds the status tray."""
        def find():
            s = shot or Shot()
            left, top, right, bottom = self.strip()
            if self.tray in ("top", "bottom"):
                background = s.at(s.width - 2, (top + bottom) // 2)
                if not self.icon_in_middle:
                    right = s.width // 2
            else:
                background = s.at((left + right) // 2, 2)
                top = s.height // 2
            xs, ys = [], []
            for y in range(top + 2, bottom - 2):
                for x in range(left + 2, right - 2):
                    if distance(s.at(x, y), background) > 60:
                        xs.append(x)
                        ys.append(y)
            if len(xs) < 20:
                return None
            return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2
        return eventually(find, timeout, "the program's icon in the panel")

    def clicks(self, timeout=5.0):
        """The backdrop's next reported click, or None when none comes in `timeout` s."""
        try:
            return self.pressed.get(timeout=timeout)
        except queue.Empty:
            return None

    def _read_backdrop(self):
        for line in self.backdrop.stdout:
            words = line.split()
            if words and words[0] == "press":
                self.pressed.put((int(words[1]), int(words[2])))

    def stop(self):
        for process in reversed(self.processes):
            stop_process(process)
        for log in self.logs:
            log.close()


class XfcePanel:
    """xfce4-panel alone along the top of the screen, its Status Tray plugin at
    the right end, on a bar of the colour `bar` (r, g, b in 0-255)."""

    def __init__(self, root, bar=(0x2b, 0x2b, 0x2b), dark=True):
        self.env = session_env(root)
        r, g, b = (c / 255 for c in bar)
        write_panel_config(self.env, panel_config(
            PANEL_POSITIONS["top"], [STRETCH, SQUARE_SYSTRAY], [1, 2],
            settings=[("icon-size", "uint", 22), ("background-style", "uint", 1),
                      ("background-rgba", "array", (r, g, b, 1))], dark=dark))
        self.log = open(os.path.join(root, "xfce4-panel.log"), "w")
        # Started here, with the test's configuration directory: one started
        # by the bus would read the bus's own environment.
        self.xfconfd = subprocess.Popen([XFCONFD], env=self.env, stdout=self.log, stderr=self.log)
        eventually(lambda: bus_has("org.xfce.Xfconf"), 60, "xfconfd on the bus")
        self.process = subprocess.Popen(["xfce4-panel", "--disable-wm-check"], env=self.env,
                                        stdout=self.log, stderr=self.log)
        eventually(lambda: bus_has(WATCHER), 90, "the panel's tray host on the bus")

    def stop(self):
        for process in (self.process, self.xfconfd):
            stop_process(process)
        self.log.close()


class Dunst:
    """dunst, keeping every notification on screen until the test closes it."""

    def __init__(self, root, icon_path="/usr/share/icons/hicolor/48x48/apps"):
        self.env = session_env(root)
        path = os.path.join(root, "config", "dunst")
        os.makedirs(path, exist_ok=True)
        self.config = os.path.join(path, "dunstrc")
        with open(self.config, "w") as f:
            f.write(DUNSTRC.format(icon_path=icon_path))
        self.log = open(os.path.join(root, "dunst.log"), "w")
        self.process = subprocess.Popen(["dunst", "-config", self.config], env=self.env,
                                        stdout=self.log, stderr=self.log)
        eventually(lambda: bus_has("org.freedesktop.Notifications"), 60, "dunst on the bus")

    def history(self):
        """The notifications dunst closed, newest first, as dunstctl gives them."""
        subprocess.run(["dunstctl", "close-all"], env=self.env, capture_output=True)
        found = subprocess.run(["dunstctl", "history"], env=self.env, capture_output=True, text=True)
        if found.returncode != 0:
            return []
        entries = json.loads(found.stdout)["data"][0]
        return [{key: value.get("data") for key, value in entry.items()} for entry in entries]

    def stop(self):
        stop_process(self.process)
        self.log.close()


def distance(a, b):
    return max(abs(int(p) - int(q)) for p, q in zip(a, b))


def click(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


def screenshot(path, crop=None):
    """The root window as a PNG at `path`; `crop` is (x, y, width, height)."""
    command = ["import", "-window", "root"]
    if crop:
        x, y, w, h = crop
        command += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
    subprocess.run(command + [path], check=True, timeout=60)
    return path


def pixels(crop):
    """The screen's pixels in `crop` (x, y, width, height) as rows of (r, g, b)."""
    x, y, w, h = crop
    raw = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                          "-depth", "8", "rgb:-"], check=True, capture_output=True, timeout=60).stdout
    return [[tuple(raw[(row * w + col) * 3:(row * w + col) * 3 + 3]) for col in range(w)]
            for row in range(h)]


def luminance(rgb):
    def channel(c):
        c = c / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)
