"""The built `tamsel` as the desktop tests start it, and what they read off the display."""

import json
import os
import socket
import subprocess
import time

PROGRAM = os.environ.get("TAMSEL_PROGRAM", "tamsel")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# How long a test waits for what it needs (a window, a file, an answer) before it
# fails: long enough for a machine loaded many times over, and never waited out
# by a test that passes.
DEADLINE = 60.0


def eventually(check, timeout=DEADLINE, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


def window_viewable(title):
    """Whether a top-level window with exactly this title is mapped."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                           capture_output=True, text=True)
    return found.returncode == 0 and found.stdout.strip() != ""


def window_geometry(title):
    """(x, y, width, height) of the first mapped window with exactly this title, else None."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                           capture_output=True, text=True)
    ids = found.stdout.split()
    if not ids:
        return None
    info = subprocess.run(["xwininfo", "-id", ids[0]], capture_output=True, text=True).stdout
    fields = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        fields[key] = value.strip()
    try:
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"]))
    except (KeyError, ValueError):
        return None


def window_exists(title):
    found = subprocess.run(["xdotool", "search", "--name", f"^{title}$"], capture_output=True, text=True)
    return found.returncode == 0 and found.stdout.strip() != ""


class Program:
    """`tamsel` on this display with a fresh data directory and its own hosts file."""

    def __init__(self, root, state=None, env=None, args=()):
        self.root = root
        self.data = os.path.join(root, "data")
        os.makedirs(self.data, exist_ok=True)
        if state is not None:
            with open(os.path.join(self.data, "state.json"), "w") as f:
                json.dump(state, f)
        self.hosts = os.path.join(root, "hosts")
        with open(self.hosts, "w") as f:
            f.write("127.0.0.1 localhost\n")
        self.inspector = free_port()
        self.env = dict(os.environ, TAMSEL_DATA_DIR=self.data, TAMSEL_API_URL="http://127.0.0.1:9",
                        HOME=root, XDG_CONFIG_HOME=os.path.join(root, "config"), TAMSEL_AUTOMATION="1",
                        WEBKIT_INSPECTOR_SERVER=f"127.0.0.1:{self.inspector}")
        self.env.pop("TAMSEL_DRY_RUN", None)
        self.env.update(env or {})
        self.err = open(os.path.join(root, "tamsel.err"), "w")
        self.process = subprocess.Popen([PROGRAM, "--hosts", self.hosts, *args], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=self.err)

    def again(self, *args):
        """A second start, which hands over to this one and ends."""
        return subprocess.run([PROGRAM, "--hosts", self.hosts, *args], env=self.env, timeout=DEADLINE,
                              capture_output=True, text=True).returncode

    def state(self):
        with open(os.path.join(self.data, "state.json")) as f:
            return json.load(f)

    def hosts_text(self):
        with open(self.hosts) as f:
            return f.read()

    def running(self):
        return self.process.poll() is None

    def stop(self):
        if self.running():
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.err.close()

    def errors(self):
        with open(os.path.join(self.root, "tamsel.err")) as f:
            return f.read()

    def eventually(self, check, what):
        """eventually(check), but a program that ended fails at once, with what it printed."""
        def checked():
            value = check()
            if not value and not self.running():
                raise AssertionError(f"the program ended ({self.process.returncode}) before {what}:\n{self.errors()}")
            return value
        return eventually(checked, DEADLINE, what)



def focus_window(title):
    """Gives the mapped window with exactly this title the keyboard focus and
    waits until it has it."""
    def focused():
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                             capture_output=True, text=True).stdout.split()
        if not ids:
            return False
        subprocess.run(["xdotool", "windowfocus", ids[0]], capture_output=True)
        now = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()
        return now == ids[0]
    eventually(focused, 20, f"the window {title!r} to have the focus")


class Elsewhere:
    """Another application's window, to take the focus from the program's."""

    def __init__(self, title="Elsewhere"):
        self.title = title
        self.process = subprocess.Popen(["xmessage", "-title", title, "-geometry", "200x80+40+400", title],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        eventually(lambda: window_viewable(title), 30, "the other window")

    def focus(self):
        """Gives the window the keyboard focus and waits until it has it."""
        focus_window(self.title)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
