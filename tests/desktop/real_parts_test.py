"""The built `tamsel` on real desktop parts from Debian, started by the test:
openbox, xfce4-panel with its Status Tray plugin (the tray host) and dunst.
A panel that starts after the program takes the icon and lets the panel hide
again, the tooltip carries the countdown during a block, the icon stands out
on a dark and a light bar, and dunst gets the program's icon.

Run on a display with a session bus of its own (tests/desktop/on-display);
TAMSEL_PROGRAM names the built program. With TAMSEL_SHOTS set to a directory,
the screenshots the tests look at are kept there.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(__file__)
sys.path.insert(0, os.path.join(HERE, "support"))
from desktop import Elsewhere, Program, eventually, focus_window, window_viewable  # noqa: E402
from real_desktop import (PANEL_SIZE, Dunst, XfcePanel, contrast, pixels, registered_items,  # noqa: E402
                          screenshot, session_env)
from webdriver import start_quick_block_in_panel  # noqa: E402

SCREEN_WIDTH = 1280
# The Status Tray plugin sits at the right end of the bar; the icon is in here.
TRAY_AREA = (SCREEN_WIDTH - 64, 0, 64, PANEL_SIZE)
# WCAG's least contrast for a graphic that must be made out.
VISIBLE = 3.0


def keep_shot(path):
    shots = os.environ.get("TAMSEL_SHOTS")
    if shots:
        os.makedirs(shots, exist_ok=True)
        shutil.copy(path, shots)


class RealParts(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tamsel-real-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.wm = subprocess.Popen(["openbox"], env=session_env(self.root),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop_wm)

    def stop_wm(self):
        self.wm.terminate()
        self.wm.wait(10)

    def panel(self, name, **options):
        panel = XfcePanel(os.path.join(self.root, name), **options)
        self.addCleanup(panel.stop)
        return panel

    def program(self, env=None, args=()):
        program = Program(os.path.join(self.root, "program"), {"onboarding_done": True}, env or {}, args)
        self.addCleanup(program.stop)
        return program

    def item_listed(self, program):
        return f"StatusNotifierItem-{program.process.pid}-" in registered_items()

    def test_a_panel_that_starts_after_the_program_takes_the_icon_and_the_panel_hides_again(self):
        program = self.program()
        eventually(lambda: window_viewable("Tamsel"), 60, "the panel shown without a tray host")
        other = Elsewhere()
        self.addCleanup(other.stop)

        panel = self.panel("late")
        eventually(lambda: self.item_listed(program), 60, "the icon in the panel's tray")
        eventually(lambda: "came: the tray icon is shown" in program.errors(), 30, "the program to see the host")
        focus_window("Tamsel")
        other.focus()
        eventually(lambda: not window_viewable("Tamsel"), 30, "the panel to hide as it loses the focus")

        # A panel that restarts: gone, the program keeps its panel; back, it has the icon again.
        panel.stop()
        eventually(lambda: "left: the tray icon is not shown" in program.errors(), 30,
                   "the program to see the panel go")
        self.panel("restarted")
        eventually(lambda: self.item_listed(program), 60, "the icon in the restarted panel's tray")
        eventually(lambda: program.errors().count("came: the tray icon is shown") == 2, 30,
                   "the program to see the panel again")

    def test_during_a_block_the_tooltip_shows_the_countdown(self):
        self.panel("panel")
        program = self.program(env={"TAMSEL_DRY_RUN": "1", "TAMSEL_AUTOMATION": "1"})
        eventually(lambda: self.item_listed(program), 60, "the icon in the panel's tray")
        start_quick_block_in_panel(self, program)
        item = f"org.kde.StatusNotifierItem-{program.process.pid}-1"

        def tooltip_title():
            found = subprocess.run(["gdbus", "call", "--session", "--dest", item, "--object-path",
                                    "/StatusNotifierItem", "--method", "org.freedesktop.DBus.Properties.Get",
                                    "org.kde.StatusNotifierItem", "ToolTip"], capture_output=True, text=True)
            match = re.search(r"\[\], '([^']*)'", found.stdout)
            return match.group(1) if match else None
        title = eventually(lambda: (lambda t: t if t and ":" in t else None)(tooltip_title()), 30,
                           "the countdown in the tooltip")
        self.assertRegex(title, r"^Tamsel (29:[0-5]\d|30:00)$")

        if os.environ.get("TAMSEL_SHOTS"):
            # Hovered, the panel shows the tooltip under the icon.
            below = (SCREEN_WIDTH - 300, PANEL_SIZE + 2, 300, 60)
            empty = pixels(below)
            subprocess.run(["xdotool", "mousemove", str(SCREEN_WIDTH - 16), str(PANEL_SIZE // 2)], check=True)
            subprocess.run(["xdotool", "mousemove_relative", "1", "0"], check=True)
            eventually(lambda: pixels(below) != empty, 30, "the tooltip under the bar")
            keep_shot(screenshot(os.path.join(self.root, "tooltip-during-a-block.png"),
                                 (SCREEN_WIDTH - 400, 0, 400, 120)))

    def test_the_icon_stands_out_on_a_dark_and_a_light_bar(self):
        program = self.program()
        bars = [
            ("black", (0x00, 0x00, 0x00), True),
            ("dark-grey", (0x2b, 0x2b, 0x2b), True),
            ("light-grey", (0xdc, 0xdc, 0xdc), False),
            ("white", (0xff, 0xff, 0xff), False),
        ]
        for name, bar, dark in bars:
            with self.subTest(bar=name):
                panel = self.panel(name, bar=bar, dark=dark)

                def standing_out():
                    area = pixels(TRAY_AREA)
                    return sum(1 for row in area for rgb in row if contrast(rgb, bar) >= VISIBLE)
                # A 22-pixel icon whose shape reads covers well over 60 pixels.
                try:
                    eventually(lambda: standing_out() >= 60, 60, f"the icon to stand out on the {name} bar")
                finally:
                    keep_shot(screenshot(os.path.join(self.root, f"icon-on-{name}-bar.png"), TRAY_AREA))
                panel.stop()
        self.assertTrue(program.running(), program.errors())

    def test_dunst_gets_the_programs_icon_and_desktop_entry(self):
        dunst = Dunst(os.path.join(self.root, "dunst"))
        self.addCleanup(dunst.stop)
        self.panel("panel")
        program = self.program(env={"TAMSEL_DRY_RUN": "1", "TAMSEL_AUTOMATION": "1"})
        start_quick_block_in_panel(self, program)
        shown = eventually(lambda: [n for n in dunst.history() if n.get("summary") == "Quick block started"], 60,
                           "the notification in dunst's history")
        icon = shown[0].get("icon_path") or ""
        self.assertTrue(icon.endswith("/com.tamsel.desktop.png") and os.path.isfile(icon), shown[0])
        self.assertEqual(shown[0].get("appname"), "Tamsel")


if __name__ == "__main__":
    unittest.main(verbosity=2)
