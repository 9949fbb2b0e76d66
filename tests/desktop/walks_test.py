"""Walks through the real windows of `tamsel` with WebKitWebDriver: onboarding
finished offline, a quick block started in the panel reaching the hosts file,
and the panel's Quit refused while that block runs.

Run on a display with a session bus of its own (tests/desktop/on-display);
TAMSEL_PROGRAM names the built program.
"""

import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "support"))
from desktop import DEADLINE, Program, eventually, window_exists, window_viewable  # noqa: E402
from webdriver import Driver, button  # noqa: E402

# The panel's action button at the bottom of a screen.
ACTION = "//button[contains(concat(' ', normalize-space(@class), ' '), ' tm-action ')]"


class Walk(unittest.TestCase):
    def start(self, state=None):
        root = tempfile.mkdtemp(prefix="tamsel-walk-")
        self.addCleanup(shutil.rmtree, root, True)
        program = Program(root, state)
        self.addCleanup(program.stop)
        # The inspector listens once the program's web context is up.
        driver = eventually(lambda: self._driver(program, root), DEADLINE, "the program's inspector")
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
        eventually(lambda: window_viewable("Tamsel"), DEADLINE, "the panel")
        session.switch_to_title("Tamsel")
        # The day's first opening greets with the planner first.
        session.find(f"//*[@role='tab'] | {button('Not today')}")
        if session.count(button("Not today")):
            session.click(button("Not today"))
        session.find("//*[@role='tab']")

    def test_onboarding_finished_offline_hands_over_to_the_panel(self):
        program, session = self.start()
        eventually(lambda: window_viewable("Welcome to Tamsel"), DEADLINE, "the onboarding window")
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

        eventually(lambda: not window_exists("Welcome to Tamsel"), DEADLINE, "onboarding to close")
        eventually(lambda: window_viewable("Tamsel"), DEADLINE, "the panel to show")
        self.assertTrue(program.state()["onboarding_done"])
        self.assertEqual([s["days_preset"] for s in program.state()["schedules"]], ["weekdays"])

    def test_a_quick_block_from_the_panel_reaches_the_hosts_file_and_quit_is_refused(self):
        program, session = self.start(state={"onboarding_done": True})
        self.open_panel(program, session)

        session.click("//*[@role='tab' and normalize-space(.)='Blocker']")
        # The blocker's own action, not the one of the screen that is leaving.
        session.click("//button[@aria-label='Quick block, outside your schedule']")
        # "30 min" (its blank is a non-breaking one).
        session.click("//*[@role='tab' and starts-with(normalize-space(.),'30')]")
        session.click(f"{ACTION}[contains(normalize-space(.),'Block for 30m')]")
        eventually(lambda: "youtube.com" in program.hosts_text(), DEADLINE, "the block in the hosts file")
        lines = program.hosts_text().splitlines()
        self.assertIn("127.0.0.1 localhost", lines, "the user's own line stays")
        self.assertIn("0.0.0.0 youtube.com", lines)

        # The panel's Quit during the block: off until the block ends, and a
        # click on it leaves the program running.
        session.click(button("Settings"))
        quit_off = "//button[starts-with(normalize-space(.),'Quit is off until ')]"
        session.click(quit_off)
        self.assertEqual(session.count(button("Quit Tamsel")), 0)
        time.sleep(1)
        self.assertTrue(program.running(), program.errors())
        self.assertIn("youtube.com", program.hosts_text())


if __name__ == "__main__":
    unittest.main(verbosity=2)
