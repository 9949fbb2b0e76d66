"""The built `tamsel` on a real desktop from Debian's parts (openbox, xfce4-panel
with its Status Tray, dunst, and xcompmgr where a case wants a compositor), looked
at through screenshots as a person would: the panel opened from the icon keeps the
height its page asks for, old screens leave nothing behind, the card looks the
same on every showing, no transparent area turns black without a compositor, the
panel opens above a tray at the bottom and beside one at the left or right, its
arrow points at the icon or is not drawn, and the read-along strip lets clicks
through to the window below.

Run on a display with a session bus of its own (tests/desktop/on-display);
TAMSEL_PROGRAM names the built program. SHOTS_DIR, when set, keeps the
screenshots the cases look at.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(__file__)
sys.path.insert(0, os.path.join(HERE, "support"))
from desktop import Program, eventually, window_geometry, window_viewable  # noqa: E402
from real_desktop import BACKDROP, RealDesktop, Shot, click, distance, work_area  # noqa: E402
from webdriver import RECORD_SIZES, Driver, button  # noqa: E402

PANEL = "Tamsel"
# The titles of the windows a case shows by script, by their labels.
TITLES = {"banner": "Tamsel nudge", "marquee": "Tamsel read with me"}
MAX_PANEL_HEIGHT = 460


def differing(pixels, others):
    """How many pixels differ clearly between two regions of the same size."""
    return sum(1 for a, b in zip(pixels, others) if distance(a, b) > 24)


def settle():
    """Lets the page finish its screen's fade and the window its resize."""
    time.sleep(0.6)


class RealDesktopCase(unittest.TestCase):
    def start(self, tray="top", compositor=True, state=None, icon_in_middle=False):
        root = tempfile.mkdtemp(prefix="tamsel-real-")
        self.addCleanup(shutil.rmtree, root, True)
        self.desktop = RealDesktop(root, tray=tray, compositor=compositor, icon_in_middle=icon_in_middle)
        self.addCleanup(self.desktop.stop)
        self.program = Program(root, state if state is not None else {"onboarding_done": True},
                               env=self.desktop_env())
        self.addCleanup(self.program.stop)
        return self.program

    def desktop_env(self):
        return {k: self.desktop.env[k] for k in ("XDG_CACHE_HOME", "XDG_DATA_HOME")}

    def shot(self, name):
        directory = os.environ.get("SHOTS_DIR")
        path = os.path.join(directory, f"{self.id().split('.')[-1]}-{name}.png") if directory else None
        return Shot(path)

    def session(self):
        driver = eventually(lambda: Driver(self.program.inspector, os.path.join(self.program.root, "wd.log")),
                            60, "the program's inspector")
        self.addCleanup(driver.stop)
        session = driver.session()
        self.addCleanup(session.close)
        return session

    def open_from_icon(self):
        point = self.desktop.icon_point()
        eventually(lambda: not window_viewable(PANEL), 20, "the panel hidden before the click")
        click(*point)
        return eventually(lambda: window_viewable(PANEL) and window_geometry(PANEL), 30, "the panel")

    def drawn(self, title, name=None):
        """A screenshot once the window's page shows in the middle of the window."""
        def look():
            x, y, width, height = window_geometry(title)
            shot = Shot()
            return distance(shot.at(x + width // 2, y + height // 2), BACKDROP) > 40 and shot
        eventually(look, 60, f"the page of {title!r} on screen")
        settle()
        return self.shot(name) if name else Shot()

    def panel_pixels(self, name):
        """The card's inside (clear of its rounded corners and its arrow), once two
        shots in a row agree but for the mascots' bobbing: the screen's fade has
        ended. The screenshot kept as `name` is taken then."""
        self.drawn(PANEL)
        last = [None]

        def steady():
            x, y, width, height = window_geometry(PANEL)
            pixels = Shot().region(x + 16, y + 24, width - 32, height - 40)
            before, last[0] = last[0], pixels
            return before is not None and len(before) == len(pixels) and \
                differing(before, pixels) < len(pixels) // 50 and pixels
        pixels = eventually(steady, 60, "the panel to stop changing")
        self.shot(name)
        return pixels

    def hide_panel(self, session):
        """Hides the panel as its page does on Escape. A click on the icon hides
        it too, but when the press takes the focus from the panel before the
        click reaches the program (the window manager's timing decides), the
        panel hides for the focus loss, and a click on the icon within 300 ms of
        that hide is taken for the one that hid it and ignored: the case would
        have to wait that out. Hidden by its page, the panel opens on the next
        click on the icon."""
        session.script("webkit.messageHandlers.tamsel.postMessage({cmd: 'hide_panel', args: {}}); return true")
        eventually(lambda: not window_viewable(PANEL), 20, "the panel to hide")
        # Away from the icon, whose tooltip would cover the screen's corner.
        subprocess.run(["xdotool", "mousemove", str(self.desktop.width // 2), str(self.desktop.height // 2)],
                       check=True)

    def show_by_script(self, session, label):
        """Shows the window `label` as its page would, and answers its geometry
        once it is on screen."""
        session.script("webkit.messageHandlers.tamsel.postMessage("
                       f"{{cmd: 'plugin:window|show', args: {{label: '{label}'}}}}); return true")
        title = TITLES[label]
        return eventually(lambda: window_viewable(title) and window_geometry(title), 30, f"the window {label!r}")

    def show_window_alone(self, label):
        """The window `label` shown by script with nothing else of the program on
        screen: the panel, opened from the icon for its page, goes past the
        planner and hides again. Answers that page's session and the window's
        geometry."""
        self.open_from_icon()
        session = self.session()
        self.past_the_planner(session)
        self.hide_panel(session)
        return session, self.show_by_script(session, label)

    def past_the_planner(self, session):
        session.switch_to_title(PANEL)
        session.find(f"//*[@role='tab'] | {button('Not today')}")
        if session.count(button("Not today")):
            session.click(button("Not today"))
        session.find("//*[@role='tab']")

    def tab(self, session, name):
        session.click(f"//*[@role='tab' and normalize-space(.)='{name}']")
        settle()


class Panel(RealDesktopCase):
    def test_the_panel_opened_from_the_icon_keeps_the_height_its_page_asks_for(self):
        self.start(tray="top")
        self.open_from_icon()
        session = self.session()
        self.past_the_planner(session)
        self.assertTrue(session.script(RECORD_SIZES))

        def asked():
            return (session.script("return window.__asked") or [None])[-1]

        def follows(where):
            """The window as tall as the page last asked, once it has settled."""
            def same():
                geometry = window_geometry(PANEL)
                want = asked()
                return geometry and (want is None or geometry[3] == want) and geometry[3]
            return eventually(same, 30, f"the window to take the page's height {where}")

        heights = {}
        for round in range(20):
            for name in ("Blocker", "Today"):
                self.tab(session, name)
                height = follows(f"on {name}, round {round}")
                self.assertLessEqual(height, MAX_PANEL_HEIGHT)
                heights.setdefault(name, height)
                self.assertEqual(height, heights[name], f"{name} changed height in round {round}")
        self.assertNotEqual(heights["Blocker"], heights["Today"],
                            "both screens ask the same height: the window could not show it shrinks")

        for round in range(20):
            self.hide_panel(session)
            self.open_from_icon()
            settle()
            self.assertEqual(follows(f"after opening {round + 1}"), heights["Today"])
        self.shot("after-20-opens")


class Ghosts(RealDesktopCase):
    def test_a_screen_shown_again_looks_as_it_did_fresh(self):
        self.shown_again_looks_fresh(compositor=True)

    def test_a_screen_shown_again_without_a_compositor_looks_as_it_did_fresh(self):
        """Without a compositor each frame redraws only what changed, over what
        the window kept: nothing of the other screen may stay."""
        self.shown_again_looks_fresh(compositor=False)

    def shown_again_looks_fresh(self, compositor):
        self.start(tray="top", compositor=compositor)
        self.assertEqual(self.desktop.composited(), compositor)
        self.open_from_icon()
        session = self.session()
        self.past_the_planner(session)
        self.tab(session, "Today")
        fresh = self.panel_pixels("today-fresh")
        for round in range(10):
            self.tab(session, "Blocker")
            self.tab(session, "Today")
        again = self.panel_pixels("today-after-10-changes")
        self.assertEqual(len(fresh), len(again))
        changed = differing(fresh, again)
        # The mascots bob: a few hundred of their pixels may differ between the shots.
        self.assertLess(changed, len(fresh) // 50,
                        f"{changed} of {len(fresh)} pixels differ from the screen drawn fresh")

    def test_the_card_has_the_same_colour_on_every_showing(self):
        self.start(tray="top")
        self.open_from_icon()
        session = self.session()
        self.past_the_planner(session)
        colours = []
        for showing in range(6):
            if showing:
                self.hide_panel(session)
                self.open_from_icon()
                settle()
            self.drawn(PANEL, f"showing-{showing}")
            last = [None]

            def steady():
                """The card's plain background (just inside its left edge, halfway
                down) once two shots in a row agree: the opening fade has ended."""
                x, y, width, height = window_geometry(PANEL)
                colour = Shot().at(x + 10, y + height // 2)
                agreed = last[0] is not None and distance(colour, last[0]) <= 1
                last[0] = colour
                return agreed and colour
            colours.append(eventually(steady, 60, "the card's colour to settle"))
        for showing, colour in enumerate(colours):
            self.assertLessEqual(distance(colour, colours[0]), 3,
                                 f"showing {showing}: {colour}, first showing {colours[0]}")
        self.assertGreater(distance(colours[0], BACKDROP), 40, "the card is not drawn at all")


class WithoutCompositor(RealDesktopCase):
    def test_no_transparent_area_shows_black(self):
        self.start(tray="top", compositor=False)
        self.assertFalse(self.desktop.composited())
        self.open_from_icon()
        session = self.session()
        self.past_the_planner(session)
        shot = self.drawn(PANEL, "panel")
        x, y, width, height = window_geometry(PANEL)
        corners = []
        for cx, cy in ((x, y), (x + width - 8, y), (x, y + height - 8), (x + width - 8, y + height - 8)):
            corners += shot.region(cx, cy, 8, 8)
        blacks = [p for p in corners if max(p) < 40]
        self.assertEqual(blacks, [], "black in the panel's corners")

        # The banner with no nudge in it: nothing but the window below shows
        # (below the tray's panel, which it may overlap where it is put).
        self.hide_panel(session)
        bx, by, bw, bh = self.show_by_script(session, "banner")
        top = max(by, work_area()[1])

        def banner_clear():
            return all(distance(p, BACKDROP) <= 8 for p in Shot().region(bx, top, bw, by + bh - top))
        try:
            eventually(banner_clear, 30, "the window below to show through the empty banner")
        finally:
            self.shot("banner")


    def test_what_a_page_draws_later_beyond_its_last_shape_shows(self):
        """The empty banner is cut to (almost) nothing; a card its page draws
        afterwards, with the window's size unchanged, shows in full, and the
        window is cut to it: the backdrop still shows beside it."""
        self.start(tray="top", compositor=False)
        session, (bx, by, bw, bh) = self.show_window_alone("banner")
        eventually(lambda: all(distance(p, BACKDROP) <= 8 for p in Shot().region(bx + 100, by + 60, 200, 100)),
                   30, "the empty banner to show nothing")
        session.switch_to_title("Tamsel nudge")
        session.script("const card = document.createElement('div');"
                       "card.style.cssText = 'position:fixed;left:100px;top:60px;width:200px;height:100px;"
                       "background:rgb(250,120,40);z-index:99';"
                       "document.body.appendChild(card); return true")

        def card_shows():
            shot = Shot()
            inside = shot.region(bx + 104, by + 64, 192, 92)
            return all(distance(p, (250, 120, 40)) <= 8 for p in inside) and shot
        try:
            shot = eventually(card_shows, 30, "the card drawn into the banner")
        finally:
            self.shot("banner-with-card")
        beside = shot.region(bx + 320, by + 60, 100, 100)
        self.assertTrue(all(distance(p, BACKDROP) <= 8 for p in beside), "the banner is not cut to its card")


class BottomTray(RealDesktopCase):
    def test_the_panel_opens_above_a_tray_at_the_bottom(self):
        self.start(tray="bottom")
        icon_x, icon_y = self.desktop.icon_point()
        self.open_from_icon()
        self.drawn(PANEL, "panel-over-bottom-tray")
        x, y, width, height = window_geometry(PANEL)
        ax, ay, aw, ah = work_area()
        self.assertLessEqual(y + height, icon_y, "the panel covers the icon or lies below it")
        self.assertGreaterEqual(y, ay)
        self.assertLessEqual(y + height, ay + ah)
        self.assertGreater(y + height, ay + ah - 24, "the panel is not next to the tray")
        self.assertTrue(x <= icon_x <= x + width, "the panel is not over the icon")


class SideTray(RealDesktopCase):
    def opens_beside(self, tray):
        """The panel opened from an icon on a tray along the left or right edge lies
        beside the tray, toward the screen's middle, level with the icon."""
        self.start(tray=tray)
        icon_x, icon_y = self.desktop.icon_point()
        self.open_from_icon()
        self.panel_pixels(f"panel-beside-{tray}-tray")
        x, y, width, height = window_geometry(PANEL)
        ax, ay, aw, ah = work_area()
        self.assertGreaterEqual(x, ax, "the panel covers the tray")
        self.assertLessEqual(x + width, ax + aw, "the panel covers the tray")
        if tray == "left":
            self.assertLess(x, ax + 24, "the panel is not next to the tray")
        else:
            self.assertGreater(x + width, ax + aw - 24, "the panel is not next to the tray")
        self.assertGreaterEqual(y, ay)
        self.assertLessEqual(y + height, ay + ah)
        self.assertTrue(y <= icon_y <= y + height, "the panel is not level with the icon")

    def test_the_panel_opens_beside_a_tray_at_the_left(self):
        self.opens_beside("left")

    def test_the_panel_opens_beside_a_tray_at_the_right(self):
        self.opens_beside("right")


class Arrow(RealDesktopCase):
    def arrow_centre(self, shot):
        """The middle of the arrow above the card, as drawn: the columns that
        differ from the window below in a row halfway down the arrow's height.
        None where no arrow is drawn (the card itself fills that row)."""
        x, y, width, _ = window_geometry(PANEL)
        columns = [col for col in range(x, x + width) if distance(shot.at(col, y + 5), BACKDROP) > 40]
        if not columns or columns[-1] - columns[0] > 40:
            return None
        return (columns[0] + columns[-1]) / 2

    def points_at_the_icon(self, icon_in_middle):
        """Opened from the icon, the panel's arrow points at the icon's middle,
        or is not drawn at all where the panel's corner keeps it from reaching it."""
        self.start(tray="top", icon_in_middle=icon_in_middle)
        icon_x, _ = self.desktop.icon_point()
        # Opened twice: the arrow's place reaches only a page that has loaded,
        # which a click right after the start may not find yet.
        self.open_from_icon()
        self.drawn(PANEL)
        session = self.session()
        session.switch_to_title(PANEL)
        self.hide_panel(session)
        self.open_from_icon()
        # Off the icon, whose tooltip would cover the arrow.
        subprocess.run(["xdotool", "mousemove", str(self.desktop.width // 2), str(self.desktop.height - 20)],
                       check=True)
        self.panel_pixels("arrow-middle" if icon_in_middle else "arrow-corner")
        x, _, width, _ = window_geometry(PANEL)
        if icon_in_middle:
            centre = eventually(lambda: self.arrow_centre(Shot()), 20, "the arrow")
            self.assertLessEqual(abs(centre - icon_x), 2, f"the arrow at {centre}, the icon at {icon_x}")
        else:
            self.assertLess(icon_x - x, 28, "the icon is not in the arrow's corner: nothing is shown here")
            centre = self.arrow_centre(Shot())
            self.assertIsNone(centre, f"an arrow at {centre} points beside the icon at {icon_x}")

    def test_the_arrow_points_at_an_icon_in_the_middle_of_the_tray(self):
        self.points_at_the_icon(True)

    def test_an_icon_in_the_screens_corner_gets_no_arrow_beside_it(self):
        self.points_at_the_icon(False)


class Onboarding(RealDesktopCase):
    def test_the_top_strip_drags_the_window(self):
        self.start(tray="top", state={})
        title = "Welcome to Tamsel"
        eventually(lambda: window_viewable(title), 60, "the onboarding window")
        self.drawn(title, "onboarding")
        x, y, width, _ = window_geometry(title)
        session = self.session()
        session.switch_to_title(title)
        # The page's record of its window calls that were answered.
        self.assertTrue(session.script(
            "const h = webkit.messageHandlers.tamsel; const post = h.postMessage.bind(h); window.__done = [];"
            "h.postMessage = (m) => post(m).then((r) => { window.__done.push(m.cmd); return r; });"
            "return true"))
        start = (x + width // 2, y + 12)
        subprocess.run(["xdotool", "mousemove", *map(str, start), "mousedown", "1"], check=True)
        try:
            eventually(lambda: "plugin:window|start_dragging" in session.script("return window.__done"), 30,
                       "the press on the top strip to start a move")
            for step in range(5, 125, 5):
                subprocess.run(["xdotool", "mousemove", str(start[0] + step), str(start[1] + step // 2)],
                               check=True)
        finally:
            subprocess.run(["xdotool", "mouseup", "1"], check=True)
        moved = eventually(lambda: (lambda g: g if g and g[0] - x >= 100 else None)(window_geometry(title)), 30,
                           "the window to follow the pointer")
        # As far as the pointer went, give or take the window manager's edge resistance.
        self.assertLessEqual(abs(moved[0] - x - 120), 4, moved)
        self.assertLessEqual(abs(moved[1] - y - 60), 4, moved)


class Strip(RealDesktopCase):
    def test_a_click_on_the_strip_reaches_the_window_below(self):
        self.start(tray="top", compositor=False)
        _, (x, y, width, height) = self.show_window_alone("marquee")
        settle()
        while self.desktop.clicks(0.2):
            pass
        # Low in the strip, clear of the tray's panel along the top of the screen.
        for point in ((x + 40, y + height - 12), (x + width // 2, y + height - 12)):
            click(*point)
            self.assertEqual(self.desktop.clicks(10), point, f"the click at {point} did not reach the backdrop")


class Shortcuts(RealDesktopCase):
    def test_the_add_task_shortcut_opens_today_with_the_new_task_field_focused_every_time(self):
        self.start(tray="top")
        self.open_from_icon()
        session = self.session()
        self.past_the_planner(session)

        def on(route):
            return session.script(f"return !!document.querySelector('.tm-screen[data-route=\"{route}\"]')")

        def field_has_the_focus():
            return session.script("const field = document.activeElement;"
                                  "return !!field && field.id === 'tm-new-task' && document.hasFocus()")

        # On this window manager and a loaded machine a press at times shows no
        # panel at all (seen on the first press, 2 runs in 12 side by side);
        # that is not what is checked here: a second press is allowed then, and
        # the focus is checked once the panel shows.
        def press_and_wait(seconds):
            subprocess.run(["xdotool", "key", "super+alt+t"], check=True)
            try:
                return eventually(lambda: window_viewable(PANEL), seconds, "the panel")
            except AssertionError:
                return False

        # Each time from the blocker screen of a hidden panel, as a person
        # switching to the shortcut from another window would.
        missed = []
        for press in range(1, 9):
            self.tab(session, "Blocker")
            eventually(lambda: on("blocker"), 30, "the blocker screen")
            self.hide_panel(session)
            self.assertTrue(press_and_wait(30) or press_and_wait(60),
                            f"no panel after press {press}: {self.program.errors()}")
            try:
                eventually(lambda: on("today") and field_has_the_focus(), 20, "the new task field's focus")
            except AssertionError:
                missed.append(press)
        self.assertEqual(missed, [], "presses that left the new task field without the focus")


if __name__ == "__main__":
    unittest.main(verbosity=2)
