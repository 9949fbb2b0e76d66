"""Walks through the real windows of `tamsel` with WebKitWebDriver: onboarding
finished offline, a quick block started in the panel reaching the hosts file,
and the panel's Quit refused while that block runs.

Run on a display with a session bus of its own (tests/desktop/on-display);
TAMSEL_PROGRAM names the built program.
"""

import datetime
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from webdriver import Driver, button, eventually, free_port  # noqa: E402

PROGRAM = os.environ.get("TAMSEL_PROGRAM", "tamsel")
# The panel's action button at the bottom of a screen.
ACTION = "//button[contains(concat(' ', normalize-space(@class), ' '), ' tm-action ')]"


def window_viewable(title):
    """Whether a top-level window with exactly this title is mapped."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                           capture_output=True, text=True)
    return found.returncode == 0 and found.stdout.strip() != ""


def window_exists(title):
    found = subprocess.run(["xdotool", "search", "--name", f"^{title}$"], capture_output=True, text=True)
    return found.returncode == 0 and found.stdout.strip() != ""


class Program:
    """`tamsel` on this display with a fresh data directory and its own hosts file."""

    def __init__(self, root, state=None):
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
        self.err = open(os.path.join(root, "tamsel.err"), "w")
        self.process = subprocess.Popen([PROGRAM, "--hosts", self.hosts], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=self.err)

    def again(self, *args):
        """A second start, which hands over to this one and ends."""
        return subprocess.run([PROGRAM, "--hosts", self.hosts, *args], env=self.env, timeout=20,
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


class Walk(unittest.TestCase):
    def start(self, state=None):
        root = tempfile.mkdtemp(prefix="tamsel-walk-")
        program = Program(root, state)
        self.addCleanup(program.stop)
        # The inspector listens once the program's web context is up.
        driver = eventually(lambda: self._driver(program, root), 30, "the program's inspector")
        self.addCleanup(driver.stop)
        session = driver.session()
        self.addCleanup(session.close)
        return program, session

    @staticmethod
    def _driver(program, root):
        if not program.running():
            raise AssertionError("tamsel ended: " + program.errors())
        if not window_exists("Tamsel"):
            return None
        return Driver(program.inspector, os.path.join(root, "webdriver.log"))

    def open_panel(self, program, session):
        """Shows the panel as a second start does, on today's screen past the planner."""
        self.assertEqual(program.again(), 0)
        eventually(lambda: window_viewable("Tamsel"), 20, "the panel")
        session.switch_to_title("Tamsel")
        # The day's first opening greets with the planner first.
        session.find(f"//*[@role='tab'] | {button('Not today')}")
        if session.count(button("Not today")):
            session.click(button("Not today"))
        session.find("//*[@role='tab']")

    def test_onboarding_finished_offline_hands_over_to_the_panel(self):
        program, session = self.start()
        eventually(lambda: window_viewable("Welcome to Tamsel"), 30, "the onboarding window")
        session.switch_to_title("Welcome to Tamsel")

        session.click(button("Get started"))
        session.find("//*[@role='group' and @aria-label='Step 2 of 5']")
        session.click(button("Continue offline"))
        # The weekdays the step starts with, from 9 to 5.
        session.find("//*[@role='group' and @aria-label='Step 3 of 5']")
        session.click(button("Set my schedule"))
        session.find("//*[@role='group' and @aria-label='Step 4 of 5']")
        session.click("//button[normalize-space(.)='Skip for now' or normalize-space(.)='Continue']")
        session.find("//*[@role='group' and @aria-label='Step 5 of 5']")
        self.assertFalse(program.state().get("onboarding_done", False))
        session.click(button("Done"))

        eventually(lambda: not window_exists("Welcome to Tamsel"), 20, "onboarding to close")
        eventually(lambda: window_viewable("Tamsel"), 20, "the panel to show")
        self.assertTrue(program.state()["onboarding_done"])
        self.assertEqual([s["days_preset"] for s in program.state()["schedules"]], ["weekdays"])

    def test_a_quick_block_from_the_panel_reaches_the_hosts_file_and_quit_is_refused(self):
        program, session = self.start(state={"onboarding_done": True})
        self.open_panel(program, session)

        session.click("//*[@role='tab' and normalize-space(.)='Blocker']")
        session.click(ACTION)
        # "30 min" (its blank is a non-breaking one).
        session.click("//*[@role='tab' and starts-with(normalize-space(.),'30')]")
        session.click(f"{ACTION}[contains(normalize-space(.),'Block for 30m')]")
        eventually(lambda: "youtube.com" in program.hosts_text(), 30, "the block in the hosts file")
        lines = program.hosts_text().splitlines()
        self.assertIn("127.0.0.1 localhost", lines, "the user's own line stays")
        self.assertIn("0.0.0.0 youtube.com", lines)

        # The panel's Quit during the block: refused, said so, and the program runs on.
        session.click("//*[@role='tab' and normalize-space(.)='Settings']")
        session.click(button("Quit Tamsel"))
        eventually(lambda: "A block is running" in session.text(), 20, "the refusal")
        time.sleep(1)
        self.assertTrue(program.running(), program.errors())
        self.assertIn("youtube.com", program.hosts_text())


if __name__ == "__main__":
    unittest.main(verbosity=2)
