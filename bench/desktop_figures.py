#!/usr/bin/python3
"""Figures of the Linux desktop program `tamsel` at rest, beside its peers, all
measured in the same windows of time:

  programs  `tamsel` in each state below, one copy per state, each on an X
            display and a session bus of its own with the tests' fake tray host:
              never-opened   started, the panel never shown
              opened-hidden  the panel shown once, then hidden
              shown          the panel shown on Today (the mascot blinks and bobs)
              shown-reduced  the same with the desktop asking for reduced motion
              block-hidden   a quick block running (3 h left), the panel never shown
              block-hidden-last-hour
                             the same with 30 min left: the tray's label
                             counts down each second
              shown-composited, shown-reduced-composited
                             the two shown states on a display with a
                             compositor (xcompmgr), where the pages are
                             composited by the web process (most desktops);
                             the compositor's own time is not counted
            With --before PATH the same states of another build of `tamsel`
            run beside them (the before of a change).
  peers     tamsel-sim with no page, idle and in the two block states above
            (each hidden state of `tamsel` is set beside the simulated
            program in the same state); a static WebKitGTK window (python3-gi
            showing a local page); a GTK main loop doing nothing (the floor).

Every subject runs at once, so that each window of time measures all of them
under the same load. In each window the CPU time of every thread of a subject
and of the processes below it is read from /proc/<pid>/task/<tid>/schedstat
(nanoseconds), and its wake-ups from the voluntary context switches of
/proc/<pid>/task/<tid>/status (a thread that sleeps and is woken again switches
out once). Each figure is the median over the windows with its range, printed
with the machine's load average at the start and the end of the run.

Besides: the time from the start of `tamsel` to its tray item's registration
(beside the start of a plain `gdbus` call on the same bus, and `tamsel
--version`, which is the loading of its shared objects and little else), the proportional
set size with the panel loaded (with the resident and the private size, as
PSS splits what the copies running side by side share), and the time from the
tray's Activate to the panel's first painted pixels, warm, on the shown copy,
and, after the measured windows, the same on the opened-hidden copies once their
panels were hidden longer than the program keeps its drawing code mapped (the
first Activate of a user who opens the panel now and then).

It is a benchmark: it prints figures and never passes or fails.

usage: bench/desktop_figures.py BUILD_DIR [--before PATH_TO_TAMSEL] [--windows 6]
                                [--seconds 20] [--paint-runs 15] [--long-hidden-runs 3]
                                [--long-hide 15] [--threads]
                                [--program PATH] [--sim PATH]
"""

import argparse
import ctypes
import datetime
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from display_session import DisplayAndBus

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FAKE_TRAY = os.path.join(ROOT, "tests", "desktop", "fakes", "fake_tray_host.py")
PYTHON = "/usr/bin/python3"

STATIC_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>peer</title></head>
<body style="font: 14px sans-serif; margin: 24px"><h1>Today</h1>
<p>A page that shows text and does nothing else.</p><ul><li>one</li><li>two</li><li>three</li></ul>
</body></html>"""

STATIC_PEER = """
import sys, gi
gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2
window = Gtk.Window(title="peer")
window.set_default_size(640, 480)
# Drawn on the processor, as the program draws its pages.
settings = WebKit2.Settings()
settings.set_hardware_acceleration_policy(WebKit2.HardwareAccelerationPolicy.NEVER)
view = WebKit2.WebView(settings=settings)
window.add(view)
view.load_uri("file://" + sys.argv[1])
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
"""

FLOOR = """
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
Gtk.main()
"""


def eventually(check, timeout, what, step=0.002):
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise RuntimeError(f"timed out waiting for {what}")
        time.sleep(step)


def load_text():
    return f"load {os.getloadavg()[0]:.1f}"


# --- reading the processes ---------------------------------------------------

def descendants(pid):
    """`pid` and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def read_text(path):
    with open(path) as f:
        return f.read()


def threads_of(pid):
    """{(process name, thread name, tid): (cpu ns, voluntary switches)} of `pid` and below."""
    out = {}
    for p in descendants(pid):
        try:
            process = read_text(f"/proc/{p}/comm").strip()
            tids = os.listdir(f"/proc/{p}/task")
        except OSError:
            continue
        for tid in tids:
            base = f"/proc/{p}/task/{tid}"
            try:
                name = read_text(f"{base}/comm").strip()
                ns = int(read_text(f"{base}/schedstat").split()[0])
                switches = 0
                for line in read_text(f"{base}/status").splitlines():
                    if line.startswith("voluntary_ctxt_switches:"):
                        switches = int(line.split()[1])
            except (OSError, ValueError, IndexError):
                continue
            out[(process, name, int(tid))] = (ns, switches)
    return out


def window_figures(before, after, seconds):
    """{(process, thread): (ms of CPU per s, wake-ups per s)} between two readings.
    A thread born in the window counts from zero; threads of one name are summed."""
    out = {}
    for key, (ns, switches) in after.items():
        ns0, switches0 = before.get(key, (0, 0))
        name = key[:2]
        ms, wakes = out.get(name, (0.0, 0.0))
        out[name] = (ms + (ns - ns0) / 1e6 / seconds, wakes + (switches - switches0) / seconds)
    return out


def memory_kib(pid):
    """{"rss", "pss", "private"} in KiB over `pid` and the processes below it."""
    total = {"rss": 0, "pss": 0, "private": 0}
    for p in descendants(pid):
        try:
            for line in read_text(f"/proc/{p}/smaps_rollup").splitlines():
                key, _, rest = line.partition(":")
                value = rest.split()[0] if rest.split() else "0"
                if key == "Rss":
                    total["rss"] += int(value)
                elif key == "Pss":
                    total["pss"] += int(value)
                elif key in ("Private_Clean", "Private_Dirty"):
                    total["private"] += int(value)
        except OSError:
            continue
    return total


# --- displays, buses and the tray ----------------------------------------------

class Session(DisplayAndBus):
    """An X display and a session bus of their own, and what runs on them."""

    def __init__(self, workdir, compositor=False):
        self.processes = []
        super().__init__()
        self.workdir = workdir
        self.tray = None
        if compositor:
            self.run(["xcompmgr"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            eventually(self.composited, 30, "the compositor", step=0.1)

    def composited(self):
        probe = ("import gi\ngi.require_version('Gdk', '3.0')\nfrom gi.repository import Gdk\n"
                 "print(Gdk.Screen.get_default().is_composited())")
        return subprocess.run([PYTHON, "-c", probe], capture_output=True, text=True,
                              env=self.env).stdout.strip() == "True"

    def start_tray(self):
        self.tray = subprocess.Popen([PYTHON, FAKE_TRAY], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, env=self.env)
        ready = json.loads(self.tray.stdout.readline())
        if not ready.get("ready"):
            raise RuntimeError(f"fake tray host: {ready}")

    def run(self, args, env=None, **kwargs):
        process = subprocess.Popen(args, env=env or self.env, **kwargs)
        self.processes.append(process)
        return process

    def visible(self, title):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                               capture_output=True, text=True, env=self.env)
        return found.returncode == 0 and found.stdout.strip() != ""

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in reversed(self.processes):
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if self.tray:
            self.tray.terminate()
            self.tray.wait()
        super().stop()


class Pixels:
    """Reads pixels of a display's root window through libX11."""

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XGetPixel.restype = ctypes.c_ulong
        self.x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display}")
        self.root = self.x.XDefaultRootWindow(self.display)

    def lit(self, x, y, w, h, step=8):
        """How many sampled pixels of the rectangle are not black."""
        image = self.x.XGetImage(self.display, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return 0
        lit = 0
        for py in range(0, h, step):
            for px in range(0, w, step):
                if self.x.XGetPixel(image, px, py) & 0xFFFFFF:
                    lit += 1
        # XDestroyImage is a macro; the image's own destroy function frees it.
        destroy = ctypes.cast(ctypes.c_void_p.from_address(image + 0x60).value,
                              ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))
        destroy(image)
        return lit


# The quick blocks running in the block states: with more than an hour left
# the tray's label shows hours and minutes, with less it counts each second.
BLOCK_LEFT = datetime.timedelta(hours=3)
BLOCK_LEFT_LAST_HOUR = datetime.timedelta(minutes=30)

# The panel sits at the top right of the 1280-pixel screen; its card fills the
# upper part of it.
PANEL_AREA = (1280 - 640 - 12, 6, 640, 200)


# --- the subjects --------------------------------------------------------------

def iso(moment):
    return moment.strftime("%Y-%m-%dT%H:%M:%S.000Z")


def write_state(data_dir, block):
    """`block`: how long the quick block running has left (a timedelta), or None."""
    os.makedirs(data_dir, exist_ok=True)
    today = {"date": time.strftime("%Y-%m-%d"), "skipped": True}
    state = {"onboarding_done": True, "day_plans": [today]}
    if block:
        now = datetime.datetime.now(datetime.timezone.utc)
        state["locks"] = [{"id": "bench-block", "kind": "quick",
                           "starts_at": iso(now - datetime.timedelta(minutes=1)),
                           "ends_at": iso(now + block),
                           "updated_at": iso(now)}]
    with open(os.path.join(data_dir, "state.json"), "w") as f:
        json.dump(state, f)


def program_env(session, root, block=None, reduced_motion=False):
    data = os.path.join(root, "data")
    write_state(data, block)
    config = os.path.join(root, "config")
    os.makedirs(os.path.join(config, "gtk-3.0"), exist_ok=True)
    if reduced_motion:
        # WebKitGTK answers prefers-reduced-motion from GTK's animations setting.
        with open(os.path.join(config, "gtk-3.0", "settings.ini"), "w") as f:
            f.write("[Settings]\ngtk-enable-animations=0\n")
    return dict(session.env, TAMSEL_DATA_DIR=data, TAMSEL_API_URL="http://127.0.0.1:9", TAMSEL_DRY_RUN="1",
                HOME=root, XDG_CONFIG_HOME=config)


class Subject:
    def __init__(self, name, session, pid):
        self.name = name
        self.session = session
        self.pid = pid
        self.windows = []  # one {(process, thread): (ms/s, wake-ups/s)} per window

    def totals(self):
        return [(sum(ms for ms, _ in w.values()), sum(k for _, k in w.values())) for w in self.windows]


def start_tamsel(label, program, workdir, block=None, reduced_motion=False, compositor=False):
    session = Session(workdir, compositor)
    session.start_tray()
    root = os.path.join(workdir, label)
    os.makedirs(root, exist_ok=True)
    hosts = os.path.join(root, "hosts")
    with open(hosts, "w") as f:
        f.write("127.0.0.1 localhost\n")
    env = program_env(session, root, block, reduced_motion)
    started = time.monotonic()
    process = session.run([program, "--hosts", hosts, "--minimized"], env=env,
                          stdout=subprocess.DEVNULL, stderr=open(os.path.join(root, "stderr"), "w"))
    session.ask(cmd="wait_item", timeout_ms=120000)
    registered_ms = (time.monotonic() - started) * 1000
    return Subject(label, session, process.pid), registered_ms, session.baseline_ms(program)


def show_panel(subject, pixels):
    subject.session.ask(cmd="activate", x=0, y=0)
    eventually(lambda: subject.session.visible("Tamsel") and pixels.lit(*PANEL_AREA) > 0, 60,
               f"{subject.name}: the panel's paint")


def hide_panel(subject, pixels):
    subject.session.ask(cmd="activate", x=0, y=0)
    eventually(lambda: not subject.session.visible("Tamsel") and pixels.lit(*PANEL_AREA) == 0, 30,
               f"{subject.name}: the panel to hide")


def warm_paints(subject, pixels, runs):
    """Activate -> first painted pixels, the panel shown before and hidden again; leaves it shown."""
    out = []
    for _ in range(runs):
        hide_panel(subject, pixels)
        time.sleep(0.4)  # past the 300 ms in which a click does not reopen it
        started = time.monotonic()
        subject.session.ask(cmd="activate", x=0, y=0)
        eventually(lambda: pixels.lit(*PANEL_AREA) > 0, 30, "the panel's paint")
        out.append((time.monotonic() - started) * 1000)
        time.sleep(0.3)
    return out


def paints_after_long_hides(subjects, runs, hidden_s):
    """Activate -> first painted pixels of panels hidden at least `hidden_s` (past the
    program's drop of its drawing code's pages), the subjects taken in turn each round
    so that every build meets the same load. Leaves every panel hidden."""
    out = {s.name: [] for s in subjects}
    pixels = {s.name: Pixels(s.session.display) for s in subjects}
    for round_ in range(runs):
        if round_:
            time.sleep(hidden_s)
        for s in subjects:
            started = time.monotonic()
            s.session.ask(cmd="activate", x=0, y=0)
            eventually(lambda: pixels[s.name].lit(*PANEL_AREA) > 0, 30, f"{s.name}: the panel's paint")
            out[s.name].append((time.monotonic() - started) * 1000)
            time.sleep(0.5)
            hide_panel(s, pixels[s.name])
    return out


def start_peer(label, args, workdir, page=None):
    session = Session(workdir)
    process = session.run(args + ([page] if page else []), stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    return Subject(label, session, process.pid)


def start_sim(sim, workdir, label="tamsel-sim", block=None):
    root = os.path.join(workdir, label)
    os.makedirs(root, exist_ok=True)
    hosts = os.path.join(root, "hosts")
    with open(hosts, "w") as f:
        f.write("127.0.0.1 localhost\n")
    data = os.path.join(root, "data")
    write_state(data, block)
    env = dict(os.environ, TAMSEL_DATA_DIR=data, TAMSEL_API_URL="http://127.0.0.1:9", TAMSEL_DRY_RUN="1",
               HOME=root)
    env.pop("DISPLAY", None)
    process = subprocess.Popen([sim, "--hosts", hosts], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    return Subject(label, None, process.pid), process


# --- printing ------------------------------------------------------------------

def spread(values, digits=1):
    if not values:
        return "-"
    return (f"{statistics.median(values):.{digits}f} ({min(values):.{digits}f}-{max(values):.{digits}f})")


def by_process(subject):
    """{process name: [ms/s per window]}"""
    out = {}
    for w in subject.windows:
        sums = {}
        for (process, _), (ms, _) in w.items():
            sums[process] = sums.get(process, 0.0) + ms
        for process, ms in sums.items():
            out.setdefault(process, []).append(ms)
    return out


def print_threads(subject):
    names = sorted({key for w in subject.windows for key in w})
    rows = []
    for key in names:
        ms = [w.get(key, (0.0, 0.0))[0] for w in subject.windows]
        wakes = [w.get(key, (0.0, 0.0))[1] for w in subject.windows]
        if statistics.median(ms) >= 0.02 or statistics.median(wakes) >= 0.05:
            rows.append((statistics.median(ms), key, ms, wakes))
    print(f"  {subject.name}: threads (ms of CPU/s, wake-ups/s)")
    for _, (process, thread), ms, wakes in sorted(rows, reverse=True):
        print(f"    {process[:16]:16} {thread[:16]:16} {spread(ms, 2):>22} {spread(wakes, 1):>18}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--before", help="another build's tamsel to measure beside this one")
    parser.add_argument("--program", help="the tamsel to measure (default: the build's)")
    parser.add_argument("--sim", help="the tamsel-sim to measure (default: the build's)")
    parser.add_argument("--windows", type=int, default=6)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--paint-runs", type=int, default=15)
    parser.add_argument("--settle", type=float, default=20, help="seconds between setting up and measuring")
    parser.add_argument("--long-hidden-runs", type=int, default=3,
                        help="first paints of the opened-hidden panel after a long hide, after the windows")
    parser.add_argument("--long-hide", type=float, default=15, help="seconds hidden before each of those")
    parser.add_argument("--threads", action="store_true", help="print each subject's threads")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    programs = [("", os.path.abspath(options.program or os.path.join(build, "src", "app", "tamsel")))]
    if options.before:
        programs.append(("before/", os.path.abspath(options.before)))
    sim = os.path.abspath(options.sim or os.path.join(build, "src", "app", "tamsel-sim"))

    workdir = tempfile.mkdtemp(prefix="tamsel-figures-")
    page = os.path.join(workdir, "peer.html")
    with open(page, "w") as f:
        f.write(STATIC_PAGE)
    peer_script = os.path.join(workdir, "peer.py")
    with open(peer_script, "w") as f:
        f.write(STATIC_PEER)
    floor_script = os.path.join(workdir, "floor.py")
    with open(floor_script, "w") as f:
        f.write(FLOOR)

    load_start = load_text()
    subjects, registrations, paints, memory = [], {}, {}, {}
    sim_processes = []
    try:
        for prefix, program in programs:
            made = {}
            for state, block, reduced, composited in (
                    ("never-opened", None, False, False), ("opened-hidden", None, False, False),
                    ("shown", None, False, False), ("shown-reduced", None, True, False),
                    ("block-hidden", BLOCK_LEFT, False, False),
                    ("block-hidden-last-hour", BLOCK_LEFT_LAST_HOUR, False, False),
                    ("shown-composited", None, False, True),
                    ("shown-reduced-composited", None, True, True)):
                subject, registered, (gdbus, version) = start_tamsel(prefix + state, program, workdir, block,
                                                                     reduced, composited)
                registrations.setdefault(prefix, []).append((registered, gdbus, version))
                made[state] = subject
                subjects.append(subject)
            for state in ("opened-hidden", "shown", "shown-reduced", "shown-composited",
                          "shown-reduced-composited"):
                subject = made[state]
                pixels = Pixels(subject.session.display)
                show_panel(subject, pixels)
                if state == "shown":
                    time.sleep(2)
                    paints[prefix] = (warm_paints(subject, pixels, options.paint_runs), load_text())
                    time.sleep(2)
                    memory[prefix] = (memory_kib(subject.pid), load_text())
                if state == "opened-hidden":
                    time.sleep(1)
                    hide_panel(subject, pixels)
        for label, block in (("tamsel-sim", None), ("tamsel-sim block", BLOCK_LEFT),
                             ("tamsel-sim block-last-hour", BLOCK_LEFT_LAST_HOUR)):
            sim_subject, process = start_sim(sim, workdir, label, block)
            sim_processes.append(process)
            subjects.append(sim_subject)
        subjects.append(start_peer("static WebKitGTK window", [PYTHON, peer_script], workdir, page))
        subjects.append(start_peer("GTK main loop (floor)", [PYTHON, floor_script], workdir))

        time.sleep(options.settle)
        window_loads = []
        for _ in range(options.windows):
            window_loads.append(load_text())
            before = {s.name: threads_of(s.pid) for s in subjects}
            started = time.monotonic()
            time.sleep(options.seconds)
            after = {s.name: threads_of(s.pid) for s in subjects}
            seconds = time.monotonic() - started
            for s in subjects:
                s.windows.append(window_figures(before[s.name], after[s.name], seconds))
        load_end = load_text()
        long_hidden = {}
        if options.long_hidden_runs > 0:
            hidden = [s for s in subjects if s.name.endswith("opened-hidden")]
            long_hidden = (paints_after_long_hides(hidden, options.long_hidden_runs, options.long_hide),
                           load_text())
    finally:
        for s in subjects:
            if s.session:
                s.session.stop()
        for process in sim_processes:
            process.terminate()
            process.wait()
        shutil.rmtree(workdir, ignore_errors=True)

    print(f"{len(subjects)} subjects at once; {options.windows} windows of {options.seconds:.0f} s; "
          f"{load_start} at the start, {load_end} at the end; by window: {', '.join(window_loads)}")
    print("CPU in ms per s and wake-ups per s: median (range) over the windows")
    print(f"  {'subject':28} {'total ms/s':>20} {'wake-ups/s':>20}   by process (median ms/s)")
    for s in subjects:
        totals = s.totals()
        processes = ", ".join(f"{name} {statistics.median(v):.2f}" for name, v in sorted(by_process(s).items())
                              if statistics.median(v) >= 0.01)
        print(f"  {s.name:28} {spread([t[0] for t in totals], 2):>20} {spread([t[1] for t in totals], 1):>20}"
              f"   {processes}")

    medians = {s.name: statistics.median([t[0] for t in s.totals()]) for s in subjects}
    wakes = {s.name: statistics.median([t[1] for t in s.totals()]) for s in subjects}
    # Each hidden state beside the simulated program in the same state: a block
    # runs the same engine there, with the tray's label kept as in `tamsel`.
    sim_of = {"never-opened": "tamsel-sim", "opened-hidden": "tamsel-sim",
              "block-hidden": "tamsel-sim block", "block-hidden-last-hour": "tamsel-sim block-last-hour"}
    for sim_name in sorted(set(sim_of.values())):
        allowance = medians["static WebKitGTK window"] + medians[sim_name] + 0.5
        print(f"goal hidden: total <= static window + {sim_name} + 0.5 = {allowance:.2f} ms/s")
    for prefix, _ in programs:
        for state in ("never-opened", "opened-hidden", "block-hidden", "block-hidden-last-hour"):
            name = prefix + state
            allowance = medians["static WebKitGTK window"] + medians[sim_of[state]] + 0.5
            note = " (the label's countdown each second allowed)" if state.endswith("last-hour") else ""
            print(f"  {name:28} {medians[name]:6.2f} ms/s {'met' if medians[name] <= allowance else 'NOT met'} "
                  f"(allowance {allowance:.2f}); {wakes[name]:.1f} wake-ups/s{note}")
        shown, reduced = medians[prefix + "shown"], medians[prefix + "shown-reduced"]
        print(f"goal shown on Today <= 15 ms/s: {prefix}shown {shown:.2f} ({'met' if shown <= 15 else 'NOT met'}), "
              f"with reduced motion {reduced:.2f}; the motion costs {shown - reduced:+.2f} ms/s and "
              f"{wakes[prefix + 'shown'] - wakes[prefix + 'shown-reduced']:+.1f} wake-ups/s")
        shown_c, reduced_c = medians[prefix + "shown-composited"], medians[prefix + "shown-reduced-composited"]
        print(f"  composited: {prefix}shown {shown_c:.2f} ({'met' if shown_c <= 15 else 'NOT met'}), with reduced "
              f"motion {reduced_c:.2f}; the motion costs {shown_c - reduced_c:+.2f} ms/s and "
              f"{wakes[prefix + 'shown-composited'] - wakes[prefix + 'shown-reduced-composited']:+.1f} wake-ups/s; "
              f"compositing costs {reduced_c - reduced:+.2f} ms/s at rest")
        times = registrations[prefix]
        print(f"tray item registered after start ({prefix or 'this build'}): median "
              f"{statistics.median(t[0] for t in times):.0f} ms (range {min(t[0] for t in times):.0f}-"
              f"{max(t[0] for t in times):.0f}, {len(times)} starts; goal < 300); a plain gdbus call "
              f"{statistics.median(t[1] for t in times):.0f} ms; `tamsel --version` "
              f"{statistics.median(t[2] for t in times):.0f} ms")
        kib, when = memory[prefix]
        print(f"memory with the panel loaded ({prefix or 'this build'}): PSS {kib['pss'] / 1024:.0f} MiB "
              f"(goal < 250), RSS {kib['rss'] / 1024:.0f} MiB, private {kib['private'] / 1024:.0f} MiB; {when}")
        warm, when = paints[prefix]
        print(f"Activate -> first paint, warm ({prefix or 'this build'}): median {statistics.median(warm):.0f} ms "
              f"(range {min(warm):.0f}-{max(warm):.0f} over {len(warm)}; goal < 150); {when}")
    if long_hidden:
        figures, when = long_hidden
        for name, times in figures.items():
            print(f"Activate -> first paint after {options.long_hide:.0f}+ s hidden ({name}): median "
                  f"{statistics.median(times):.0f} ms (range {min(times):.0f}-{max(times):.0f} over "
                  f"{len(times)}; the first after the windows); {when}")
    if options.threads:
        for s in subjects:
            print_threads(s)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    main()
