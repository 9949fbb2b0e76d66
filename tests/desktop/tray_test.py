"""The built `tamsel` with a tray host on its session bus (the fake one of
tests/desktop/fakes): the icon's left click toggles the panel and places it,
the menu opens the panel and quits, a block keeps the program from quitting and
puts its countdown beside the icon, and without a host the panel shows at start.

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
from desktop import DEADLINE, Elsewhere, Program, eventually, focus_window, window_geometry, window_viewable  # noqa: E402
from webdriver import RECORD_SIZES, button, panel_session, start_quick_block_in_panel  # noqa: E402

FAKE_TRAY = os.path.join(HERE, "fakes", "fake_tray_host.py")
PANEL_WIDTH = 640
PANEL_HEIGHT = 460
# What the panel's page shows and how it is laid out: whether the arrow is
# drawn, the route on screen and whether it is still fading out, the window's
# height as the page sees it, the last height the page asked for (RECORD_SIZES),
# and by how much its body's content is taller than the body (and scrolls).
PANEL_LAYOUT = (
    "const body = document.querySelector('.tm-body');"
    "const screen = document.querySelector('.tm-screen');"
    "if (!body || !screen) return null;"
    "return {arrow: !!document.querySelector('.tm-panel.has-arrow'),"
    "        route: screen.dataset.route, leaving: screen.classList.contains('is-leaving'),"
    "        height: window.innerHeight, asked: (window.__asked || []).slice(-1)[0] ?? null,"
    "        overflow: body.scrollHeight - body.clientHeight};")


def move_pointer(program, x, y):
    """Moves the pointer and waits until the display has it there."""
    def moved():
        subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)
        at = subprocess.run(["xdotool", "getmouselocation"], capture_output=True, text=True).stdout
        return at.startswith(f"x:{x} y:{y} ")
    program.eventually(moved, f"the pointer at {x}, {y}")


class TrayHost:
    def __init__(self):
        self.process = subprocess.Popen(["/usr/bin/python3", FAKE_TRAY], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        ready = json.loads(self.process.stdout.readline())
        assert ready.get("ready"), ready

    def ask(self, **command):
        self.process.stdin.write(json.dumps(command) + "\n")
        self.process.stdin.flush()
        answer = json.loads(self.process.stdout.readline())
        assert answer.get("ok"), answer
        return answer

    def stop(self):
        self.process.stdin.close()
        self.process.terminate()
        self.process.wait(10)


class Tray(unittest.TestCase):
    def start(self, host=True, state={"onboarding_done": True}, env=None):
        root = tempfile.mkdtemp(prefix="tamsel-tray-")
        self.addCleanup(shutil.rmtree, root, True)
        tray = None
        if host:
            tray = TrayHost()
            self.addCleanup(tray.stop)
        program = Program(root, state, env or {})
        self.addCleanup(program.stop)
        if tray:
            tray.ask(cmd="wait_item", timeout_ms=30000)
        return program, tray

    def test_activate_places_the_panel_and_a_second_hides_it(self):
        program, tray = self.start()
        # A host that knows no point: the click was at the pointer, here on a
        # tray at the left edge, so the panel opens beside it, centred on it.
        move_pointer(program, 0, 400)
        tray.ask(cmd="activate", x=0, y=0)
        program.eventually(lambda: window_viewable("Tamsel"), "the panel")
        program.eventually(lambda: (window_geometry("Tamsel") or ())[:2] == (1, 400 - PANEL_HEIGHT // 2),
                           "the panel beside the pointer at the left edge")
        tray.ask(cmd="activate", x=0, y=0)
        program.eventually(lambda: not window_viewable("Tamsel"), "the panel to hide")
        # A host that gives the click's point, where the pointer is: the panel
        # hangs below it, centred on it.
        move_pointer(program, 900, 0)
        tray.ask(cmd="activate", x=900, y=0)
        program.eventually(lambda: window_viewable("Tamsel"), "the panel")
        program.eventually(lambda: (window_geometry("Tamsel") or ())[:2] == (900 - PANEL_WIDTH // 2, 1),
                           "the panel under the point")
        self.assertTrue(program.running())

    def test_the_panels_page_fits_its_window_with_the_arrow_and_without(self):
        """Opened under the pointer the panel hangs from the top with its arrow
        above it, opened from the menu it has none: either way a screen whose
        content fits in the tallest panel (today's, with no task) shows whole,
        and its body neither scrolls nor shows a scrollbar."""
        program, tray = self.start()
        move_pointer(program, 640, 0)
        tray.ask(cmd="activate", x=640, y=0)
        program.eventually(lambda: window_viewable("Tamsel"), "the panel")
        session = panel_session(self, program)
        session.find(f"//*[@role='tab'] | {button('Not today')}")
        if session.count(button("Not today")):
            session.click(button("Not today"))
        session.find("//*[@role='tab']")
        self.assertTrue(session.script(RECORD_SIZES))

        def laid_out(arrow, route):
            """The page's layout once the window has the height the page last
            asked for, with the arrow as expected and `route` on screen."""
            layout = session.script(PANEL_LAYOUT)
            geometry = window_geometry("Tamsel")
            return (layout and geometry and layout["arrow"] == arrow and layout["route"] == route
                    and not layout["leaving"] and layout["height"] == geometry[3]
                    and layout["asked"] in (None, layout["height"]) and layout)

        # The click after the page has loaded brings the arrow: one right after
        # the start may come before the page listens for it.
        openings = (("activate", lambda: tray.ask(cmd="activate", x=640, y=0), True),
                    ("Open Tamsel", lambda: tray.ask(cmd="click", label="Open Tamsel"), False))
        for how, open_panel, arrow in openings:
            session.script("webkit.messageHandlers.tamsel.postMessage({cmd: 'hide_panel', args: {}}); return true")
            program.eventually(lambda: not window_viewable("Tamsel"), "the panel to hide")
            open_panel()
            program.eventually(lambda: window_viewable("Tamsel"), f"the panel opened by {how}")
            # Today, after the blocker, which is taller than the tallest panel
            # and scrolls: the window shrinks back to today's height.
            for tab, route in (("Blocker", "blocker"), ("Today", "today")):
                session.click(f"//*[@role='tab' and normalize-space(.)='{tab}']")
                program.eventually(lambda: session.script(
                    f"return !!document.querySelector('.tm-screen[data-route=\"{route}\"]:not(.is-leaving)')"),
                    f"the {route} screen")
            layout = program.eventually(lambda: laid_out(arrow, "today"), f"today laid out, opened by {how}")
            self.assertLess(layout["height"], PANEL_HEIGHT, f"today does not fit the panel: {layout}")
            self.assertEqual(layout["overflow"], 0, f"today's body scrolls, opened by {how}: {layout}")

    def test_the_menu_opens_the_panel_and_quits(self):
        program, tray = self.start()
        labels = [item["label"] for item in tray.ask(cmd="menu")["items"] if item.get("visible", True)]
        self.assertEqual([label for label in labels if label], ["Open Tamsel", "Quit Tamsel"])
        tray.ask(cmd="click", label="Open Tamsel")
        program.eventually(lambda: window_viewable("Tamsel"), "the panel")
        tray.ask(cmd="click", label="Quit Tamsel")
        self.assertEqual(program.process.wait(DEADLINE), 0)

    def test_quit_from_the_menu_is_answered_though_the_bus_writes_late(self):
        # The host's click on "Quit Tamsel" is answered before the program
        # ends, also when the bus connection's writer thread comes to the
        # answer only after the main loop has ended (here it is held back a
        # second). A host that gets no answer takes the item for broken.
        env = {"LD_PRELOAD": os.environ["TAMSEL_LATE_BUS_ANSWERS"], "TAMSEL_LATE_ANSWER_MS": "1000"}
        # An address-sanitized program wants its runtime loaded first; the
        # preloaded library needs none.
        if "ASAN_OPTIONS" in os.environ:
            env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":verify_asan_link_order=0"
        program, tray = self.start(env=env)
        # A click before the program is set up waits for it: the panel shows
        # once it is.
        tray.ask(cmd="click", label="Open Tamsel")
        program.eventually(lambda: window_viewable("Tamsel"), "the panel")
        tray.ask(cmd="click", label="Quit Tamsel")
        self.assertEqual(program.process.wait(DEADLINE), 0)

    def test_during_a_block_quit_shows_the_blocked_panel_and_the_label_counts_down(self):
        # The engine runs the block as a real one would; only the hosts file is spared.
        program, tray = self.start(env={"TAMSEL_DRY_RUN": "1", "TAMSEL_AUTOMATION": "1"})
        start_quick_block_in_panel(self, program)

        def label():
            return tray.ask(cmd="properties")["properties"].get("XAyatanaLabel", "")
        # "29:59" and on: minutes and seconds left.
        counted = eventually(lambda: (lambda text: text if ":" in text else None)(label()), DEADLINE, "the countdown")
        self.assertRegex(counted, r"^(29:[0-5]\d|30:00)$")
        # Hosts that draw no label show the tooltip on hover: its title counts down too.
        tip = tray.ask(cmd="properties")["properties"]["ToolTip"]
        self.assertRegex(tip["title"], r"^Tamsel (29:[0-5]\d|30:00)$")

        tray.ask(cmd="click", label="Quit Tamsel")
        eventually(lambda: window_viewable("Tamsel"), DEADLINE, "the panel on the blocked screen")
        time.sleep(1)
        self.assertTrue(program.running(), program.errors())

    def test_a_hidden_panel_gets_no_ticks_and_the_latest_as_it_shows_again(self):
        program, tray = self.start(env={"TAMSEL_AUTOMATION": "1"})
        tray.ask(cmd="activate", x=0, y=0)
        eventually(lambda: window_viewable("Tamsel"), DEADLINE, "the panel")
        session = panel_session(self, program)
        # The page takes events once its scripts ran, which on a loaded machine
        # can be well after its window showed.
        eventually(lambda: session.script("return typeof window.__tamselEvent === 'function'"), DEADLINE,
                   "the page's event entry")
        # The page records each tick it is handed (when it came, and the time it
        # carries) and when it was last made visible.
        self.assertTrue(session.script(
            "const deliver = window.__tamselEvent; window.__ticks = []; window.__visibleAt = 0;"
            "window.__tamselEvent = (name, payload) => {"
            "  if (name === 'tick') window.__ticks.push([Date.now(), Date.parse(payload.now)]);"
            "  return deliver(name, payload); };"
            "document.addEventListener('visibilitychange', () => {"
            "  if (document.visibilityState === 'visible') window.__visibleAt = Date.now(); });"
            "return typeof deliver === 'function';"))

        def ticks():
            return session.script("return window.__ticks")
        eventually(lambda: len(ticks()) >= 2, DEADLINE, "ticks while shown")

        tray.ask(cmd="activate", x=0, y=0)
        eventually(lambda: not window_viewable("Tamsel"), DEADLINE, "the panel to hide")
        # Ticks handed to the page before it hid may still be on their way; a tick
        # that carries a time after the hide was sent to a hidden page.
        hidden_at = time.time() * 1000
        time.sleep(3)  # the span watched: three ticks of the program's clock
        hidden = len(ticks())
        late = [tick for tick in ticks() if tick[1] > hidden_at]
        self.assertEqual(late, [], "ticks reached the hidden panel")

        # Shown again, it gets the latest tick at once: one sent while it was
        # hidden, then the ones that come after the showing. The page is told
        # it is visible after the window showed: a tick sent while the program
        # was still on its way to showing the window, after the click, counts
        # as the hidden time's latest.
        tray.ask(cmd="activate", x=0, y=0)
        eventually(lambda: window_viewable("Tamsel"), DEADLINE, "the panel")
        shown_at = eventually(lambda: (lambda at: at if at > hidden_at else None)(
            session.script("return window.__visibleAt")), DEADLINE, "the page made visible")
        eventually(lambda: any(tick[1] > shown_at for tick in ticks()[hidden:]), DEADLINE, "a tick after showing")
        held = [tick for tick in ticks()[hidden:] if tick[1] < shown_at]
        self.assertTrue(held, "no tick of the hidden time came as the panel showed")
        self.assertGreater(held[0][1], hidden_at, "the tick that came was older than the hide")
        # Only the latest: one, or two when a tick was on its way as the panel showed.
        self.assertLessEqual(len(held), 2, held)

    def test_a_tray_host_that_comes_late_lets_the_panel_hide_and_one_that_leaves_keeps_it(self):
        program, _ = self.start(host=False)
        eventually(lambda: window_viewable("Tamsel"), DEADLINE, "the panel")
        other = Elsewhere()
        self.addCleanup(other.stop)

        # The panel's host starts after the program, as at login.
        tray = TrayHost()
        self.addCleanup(tray.stop)
        tray.ask(cmd="wait_item", timeout_ms=30000)
        eventually(lambda: "came: the tray icon is shown" in program.errors(), DEADLINE,
                   "the program to see the host")
        focus_window("Tamsel")
        other.focus()
        eventually(lambda: not window_viewable("Tamsel"), DEADLINE, "the panel to hide as it loses the focus")

        # The host goes away with the icon: the panel, shown again, stays.
        tray.stop()
        eventually(lambda: "left: the tray icon is not shown" in program.errors(), DEADLINE,
                   "the program to see the host leave")
        self.assertEqual(program.again(), 0)
        eventually(lambda: window_viewable("Tamsel"), DEADLINE, "the panel")
        # A panel shown less than 250 ms ago keeps through a focus loss (the
        # click that showed it may still be taking the focus): the loss that
        # is watched comes well after the showing, which is no later than the
        # panel being seen mapped.
        time.sleep(1)
        focus_window("Tamsel")
        other.focus()
        time.sleep(1)
        self.assertTrue(window_viewable("Tamsel"), "the panel hid with nothing to show it again")

        # And a host that comes back takes over again: the panel still shown
        # (since more than a second) hides as it loses the focus. Showing it
        # once more here would start its 250 ms again.
        tray = TrayHost()
        self.addCleanup(tray.stop)
        tray.ask(cmd="wait_item", timeout_ms=30000)
        eventually(lambda: program.errors().count("came: the tray icon is shown") == 2, DEADLINE,
                   "the program to see the host again")
        self.assertTrue(window_viewable("Tamsel"), "the panel kept open did not stay")
        focus_window("Tamsel")
        other.focus()
        eventually(lambda: not window_viewable("Tamsel"), DEADLINE, "the panel to hide as it loses the focus")

    def test_without_a_tray_host_the_panel_shows_at_start(self):
        program, _ = self.start(host=False)
        program.eventually(lambda: window_viewable("Tamsel"), "the panel")
        self.assertIn("[WARN]", program.errors())


if __name__ == "__main__":
    unittest.main(verbosity=2)
