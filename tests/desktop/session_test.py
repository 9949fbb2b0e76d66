"""The built `tamsel` with the Linux session services behind it: its start
enables launch at login through the autostart entry, a start at login shows no
panel, a quick block is notified through the notification daemon on the bus,
and the open shortcut shows the panel.

Run on a display with a session bus of its own (tests/desktop/on-display);
TAMSEL_PROGRAM names the built program.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(__file__)
sys.path.insert(0, os.path.join(HERE, "support"))
from desktop import DEADLINE, PROGRAM, Program, eventually, window_viewable  # noqa: E402
from webdriver import start_quick_block_in_panel  # noqa: E402
from tray_test import TrayHost  # noqa: E402

FAKE_NOTIFICATIONS = os.path.join(HERE, "fakes", "fake_notifications.py")


class NotificationDaemon:
    def __init__(self, log):
        self.log = log
        self.process = subprocess.Popen(["/usr/bin/python3", FAKE_NOTIFICATIONS, "--log", log],
                                        stdout=subprocess.PIPE, text=True)
        assert self.process.stdout.readline().strip() == "ready"

    def received(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [json.loads(line) for line in f if line.strip()]

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


class Session(unittest.TestCase):
    def start(self, args=(), env=None, tray=False):
        root = tempfile.mkdtemp(prefix="tamsel-session-")
        self.addCleanup(shutil.rmtree, root, True)
        if tray:
            host = TrayHost()
            self.addCleanup(host.stop)
        program = Program(root, {"onboarding_done": True}, env or {}, args)
        self.addCleanup(program.stop)
        return program

    @staticmethod
    def autostart(program):
        path = os.path.join(program.env["XDG_CONFIG_HOME"], "autostart", "com.tamsel.desktop.desktop")
        if not os.path.exists(path):
            return None
        with open(path) as f:
            return f.read()

    def test_a_start_at_login_shows_no_panel_and_enables_launch_at_login(self):
        # No tray host: a plain start would show the panel at once.
        program = self.start(args=["--minimized"])
        entry = eventually(lambda: self.autostart(program), DEADLINE, "the autostart entry")
        exec_line = [line for line in entry.splitlines() if line.startswith("Exec=")]
        self.assertEqual(exec_line, [f"Exec={os.path.realpath(PROGRAM)} --minimized"])
        time.sleep(2)
        self.assertFalse(window_viewable("Tamsel"))
        self.assertTrue(program.running(), program.errors())
        # A second start still shows it.
        self.assertEqual(program.again(), 0)
        eventually(lambda: window_viewable("Tamsel"), DEADLINE, "the panel")

    def test_a_quick_block_is_notified_through_the_daemon_on_the_bus(self):
        daemon = NotificationDaemon(os.path.join(tempfile.mkdtemp(prefix="tamsel-notify-"), "log"))
        self.addCleanup(daemon.stop)
        program = self.start(env={"TAMSEL_DRY_RUN": "1"})
        start_quick_block_in_panel(self, program)
        sent = eventually(lambda: [n for n in daemon.received() if n["summary"] == "Quick block started"], DEADLINE,
                          "the notification")
        self.assertEqual(sent[0]["app_name"], "Tamsel")
        self.assertRegex(sent[0]["body"], r"^Blocked until ")

    def test_the_open_shortcut_shows_the_panel(self):
        # With a tray host nothing shows the panel at start.
        program = self.start(tray=True)
        eventually(lambda: self.autostart(program), DEADLINE, "the end of the program's setup")
        self.assertFalse(window_viewable("Tamsel"))

        # One press shows it, however long a loaded machine holds xdotool
        # between the press and the release.
        subprocess.run(["xdotool", "key", "super+alt+n"], check=True)
        eventually(lambda: window_viewable("Tamsel"), DEADLINE, "the panel")


if __name__ == "__main__":
    unittest.main(verbosity=2)
