"""Real desktop parts from Debian for the tray tests, each started by the test with
the test's own environment and configured by files the test writes:
xfce4-panel with its Status Tray plugin (the StatusNotifierItem host, which
owns org.kde.StatusNotifierWatcher) and dunst (the notification daemon).

Run on a display with a session bus of its own (tests/desktop/on-display).
"""

import json
import os
import subprocess

from desktop import eventually

XFCONFD = "/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd"
WATCHER = "org.kde.StatusNotifierWatcher"
PANEL_SIZE = 32

PANEL_XML = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="dark-mode" type="bool" value="{dark}"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="{size}"/>
      <property name="icon-size" type="uint" value="22"/>
      <property name="background-style" type="uint" value="1"/>
      <property name="background-rgba" type="array">
        <value type="double" value="{r}"/>
        <value type="double" value="{g}"/>
        <value type="double" value="{b}"/>
        <value type="double" value="1"/>
      </property>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
    </property>
  </property>
</channel>
"""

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


def session_env(root):
    """The environment the parts run in: their configuration under `root`."""
    env = dict(os.environ, HOME=root, XDG_CONFIG_HOME=os.path.join(root, "config"),
               XDG_CACHE_HOME=os.path.join(root, "cache"), XDG_DATA_HOME=os.path.join(root, "share"))
    env.pop("XDG_DATA_DIRS", None)
    return env


def bus_has_owner(name):
    found = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                            "--object-path", "/org/freedesktop/DBus",
                            "--method", "org.freedesktop.DBus.NameHasOwner", name],
                           capture_output=True, text=True)
    return found.returncode == 0 and "true" in found.stdout


def registered_items():
    """The items the tray host's watcher lists, as the bus gives them."""
    found = subprocess.run(["gdbus", "call", "--session", "--dest", WATCHER,
                            "--object-path", "/StatusNotifierWatcher",
                            "--method", "org.freedesktop.DBus.Properties.Get",
                            WATCHER, "RegisteredStatusNotifierItems"],
                           capture_output=True, text=True)
    return found.stdout if found.returncode == 0 else ""


class XfcePanel:
    """xfce4-panel along the top of the screen, its Status Tray plugin at the
    right end, on a bar of the colour `bar` (r, g, b in 0-255)."""

    def __init__(self, root, bar=(0x2b, 0x2b, 0x2b), dark=True):
        self.root = root
        self.env = session_env(root)
        channel = os.path.join(root, "config", "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(channel, exist_ok=True)
        r, g, b = (c / 255 for c in bar)
        with open(os.path.join(channel, "xfce4-panel.xml"), "w") as f:
            f.write(PANEL_XML.format(dark="true" if dark else "false", size=PANEL_SIZE, r=r, g=g, b=b))
        self.log = open(os.path.join(root, "xfce4-panel.log"), "w")
        # Started here, with the test's configuration directory: one started
        # by the bus would read the bus's own environment.
        self.xfconfd = subprocess.Popen([XFCONFD], env=self.env, stdout=self.log, stderr=self.log)
        eventually(lambda: bus_has_owner("org.xfce.Xfconf"), 60, "xfconfd on the bus")
        self.process = subprocess.Popen(["xfce4-panel", "--disable-wm-check"], env=self.env,
                                        stdout=self.log, stderr=self.log)
        eventually(lambda: bus_has_owner(WATCHER), 90, "the panel's tray host on the bus")

    def stop(self):
        for process in (self.process, self.xfconfd):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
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
        eventually(lambda: bus_has_owner("org.freedesktop.Notifications"), 60, "dunst on the bus")

    def history(self):
        """The notifications dunst closed, newest first, as dunstctl gives them."""
        subprocess.run(["dunstctl", "close-all"], env=self.env, capture_output=True)
        found = subprocess.run(["dunstctl", "history"], env=self.env, capture_output=True, text=True)
        if found.returncode != 0:
            return []
        entries = json.loads(found.stdout)["data"][0]
        return [{key: value.get("data") for key, value in entry.items()} for entry in entries]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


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
