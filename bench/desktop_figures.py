#!/usr/bin/python3
"""Figures of the Linux desktop program `tamsel` on a virtual display:

  memory  proportional set size of the program and its WebKit processes with
          the panel loaded and shown;
  paint   the time from the tray's Activate to the panel's first painted pixels,
          warm (the panel was shown before and hidden again), median of runs;
  idle    CPU time per second with the panel shown and with it hidden, per
          process, beside tamsel-sim idling in the same run.

Run on a display with a session bus of its own, from the source tree:

    tests/desktop/on-display /usr/bin/python3 bench/desktop_figures.py build [--planner]

With --planner no plan is made for today, so the panel shows the day planner,
where the mascot waves, instead of Today.

The tray host is the tests' fake one (tests/desktop/fakes/fake_tray_host.py);
where it is missing, the panel is shown by the application's own Activate on the
session bus (what a second start sends) and hidden by Escape.
Both programs run with TAMSEL_DRY_RUN=1 and without an account server.
"""

import ctypes
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ARGS = [a for a in sys.argv[1:] if not a.startswith("--")]
PLANNER = "--planner" in sys.argv[1:]
BUILD = os.path.abspath(ARGS[0] if ARGS else os.path.join(ROOT, "build"))
TAMSEL = os.environ.get("TAMSEL_PROGRAM", os.path.join(BUILD, "src", "app", "tamsel"))
TAMSEL_SIM = os.environ.get("TAMSEL_SIM", os.path.join(BUILD, "src", "app", "tamsel-sim"))
FAKE_TRAY = os.path.join(ROOT, "tests", "desktop", "fakes", "fake_tray_host.py")
PAINT_RUNS = 15
IDLE_SECONDS = 20
TICKS = os.sysconf("SC_CLK_TCK")


def eventually(check, timeout=30.0, what="condition", step=0.002):
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise SystemExit(f"timed out waiting for {what}")
        time.sleep(step)


class X11:
    """Reads pixels and map states of top-level windows through libX11."""

    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XGetPixel.restype = ctypes.c_ulong
        self.x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.x.XDestroyImage = None
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("no display")
        self.root = self.x.XDefaultRootWindow(self.display)

    def lit_pixels(self, x, y, w, h, step=8):
        """How many sampled pixels of the screen's rectangle are not black."""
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


def visible(title):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                           capture_output=True, text=True)
    return found.returncode == 0 and found.stdout.strip() != ""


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


def pss_kib_by_process(pids):
    """{process name: PSS in KiB} of the processes, names summed."""
    out = {}
    for pid in pids:
        try:
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        out[name] = out.get(name, 0) + int(line.split()[1])
        except OSError:
            pass
    return out


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            pass
    return total / TICKS


def load():
    """The machine's 1-minute load average now, for each figure's line."""
    return f"load {os.getloadavg()[0]:.1f}"


def idle_ms_per_s(pid, seconds):
    pids = descendants(pid)
    before = cpu_seconds(pids)
    time.sleep(seconds)
    return (cpu_seconds(descendants(pid)) - before) * 1000 / seconds


def idle_by_process(pid, seconds):
    """{process name: CPU ms/s} of `pid` and the processes below it over `seconds`."""
    def by_name():
        out = {}
        for p in descendants(pid):
            try:
                with open(f"/proc/{p}/comm") as f:
                    name = f.read().strip()
            except OSError:
                continue
            out[name] = out.get(name, 0) + cpu_seconds([p])
        return out

    before = by_name()
    time.sleep(seconds)
    after = by_name()
    return {name: (after[name] - before.get(name, 0)) * 1000 / seconds for name in after}


def per_process(figures):
    return ", ".join(f"{name} {ms:.1f}" for name, ms in sorted(figures.items()) if ms >= 0.05)


class BusActivation:
    """Shows the panel as a second start does; hides it with Escape, as a user would."""

    def __init__(self):
        import gi
        gi.require_version("Gio", "2.0")
        from gi.repository import Gio, GLib
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.GLib = GLib

    def ask(self, cmd, **_):
        if cmd == "wait_item":
            eventually(lambda: visible_or_exists("Tamsel"), 120, "the program's windows", 0.05)
        elif cmd == "activate" and visible("Tamsel"):
            subprocess.run(["xdotool", "key", "Escape"], check=True)
        elif cmd == "activate":
            self.bus.call_sync("com.tamsel.desktop", "/com/tamsel/desktop", "org.freedesktop.Application",
                               "Activate", self.GLib.Variant("(a{sv})", ({},)), None, 0, 5000, None)
        return {"ok": True}

    def stop(self):
        pass


def visible_or_exists(title):
    found = subprocess.run(["xdotool", "search", "--name", f"^{title}$"], capture_output=True, text=True)
    return found.returncode == 0 and found.stdout.strip() != ""


class TrayHost:
    def __init__(self):
        self.process = subprocess.Popen(["/usr/bin/python3", FAKE_TRAY], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        ready = json.loads(self.process.stdout.readline())
        if not ready.get("ready"):
            raise SystemExit(f"fake tray host: {ready}")

    def ask(self, **command):
        self.process.stdin.write(json.dumps(command) + "\n")
        self.process.stdin.flush()
        answer = json.loads(self.process.stdout.readline())
        if not answer.get("ok"):
            raise SystemExit(f"fake tray host: {answer}")
        return answer

    def stop(self):
        self.process.terminate()
        self.process.wait()


def program_env(root):
    data = os.path.join(root, "data")
    os.makedirs(data, exist_ok=True)
    # Today's plan is made, so the panel opens on Today (where the mascot bobs and
    # blinks), not on the day planner (where it waves), as a panel left open does;
    # with --planner it is not.
    today = {"date": time.strftime("%Y-%m-%d"), "skipped": True}
    with open(os.path.join(data, "state.json"), "w") as f:
        json.dump({"onboarding_done": True, "day_plans": [] if PLANNER else [today]}, f)
    return dict(os.environ, TAMSEL_DATA_DIR=data, TAMSEL_API_URL="http://127.0.0.1:9", TAMSEL_DRY_RUN="1",
                HOME=root, XDG_CONFIG_HOME=os.path.join(root, "config"))


def main():
    x11 = X11()
    tray = TrayHost() if os.path.exists(FAKE_TRAY) else BusActivation()
    root = tempfile.mkdtemp(prefix="tamsel-figures-")
    hosts = os.path.join(root, "hosts")
    with open(hosts, "w") as f:
        f.write("127.0.0.1 localhost\n")
    errors = os.path.join(root, "tamsel.err")
    program = subprocess.Popen([TAMSEL, "--hosts", hosts], env=program_env(os.path.join(root, "desktop")),
                               stdout=subprocess.DEVNULL, stderr=open(errors, "w"))
    try:
        tray.ask(cmd="wait_item", timeout_ms=30000)
        # The panel sits at the top right of the 1280-pixel screen; its card
        # fills the upper part of it.
        area = (1280 - 640 - 12, 6, 640, 200)

        def shown_and_painted():
            return visible("Tamsel") and x11.lit_pixels(*area) > 0

        # The first showing, cold: the page is loaded but was never drawn.
        start = time.monotonic()
        tray.ask(cmd="activate", x=0, y=0)
        eventually(shown_and_painted, 30, "the panel's first paint")
        cold_ms = (time.monotonic() - start) * 1000
        time.sleep(2)
        memory = pss_kib_by_process(descendants(program.pid))
        memory_mib = sum(memory.values()) / 1024
        memory_load = load()

        warm = []
        paint_load = [load()]
        for _ in range(PAINT_RUNS):
            tray.ask(cmd="activate", x=0, y=0)
            eventually(lambda: not visible("Tamsel") and x11.lit_pixels(*area) == 0, 10, "the panel to hide")
            time.sleep(0.4)  # past the 300 ms in which a click does not reopen it
            start = time.monotonic()
            tray.ask(cmd="activate", x=0, y=0)
            eventually(lambda: x11.lit_pixels(*area) > 0, 10, "the panel's paint")
            warm.append((time.monotonic() - start) * 1000)
            time.sleep(0.3)

        paint_load.append(load())
        # The last run left the panel shown: idle with it open, nothing happening.
        time.sleep(3)
        shown_load = [load()]
        shown_idle = idle_by_process(program.pid, IDLE_SECONDS)
        shown_load.append(load())
        tray.ask(cmd="activate", x=0, y=0)
        eventually(lambda: not visible("Tamsel"), 10, "the panel to hide")
        time.sleep(3)
        idle_load = [load()]
        hidden_idle = idle_by_process(program.pid, IDLE_SECONDS)
        desktop_idle = sum(hidden_idle.values())
        idle_load.append(load())
    except BaseException:
        with open(errors) as f:
            sys.stderr.write(f.read()[-2000:])
        raise
    finally:
        program.terminate()
        program.wait()
        tray.stop()

    sim = subprocess.Popen([TAMSEL_SIM, "--hosts", hosts], env=program_env(os.path.join(root, "sim")),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(5)
        idle_load.append(load())
        sim_idle = idle_ms_per_s(sim.pid, IDLE_SECONDS)
        idle_load.append(load())
    finally:
        sim.terminate()
        sim.wait()

    print(f"memory  PSS of tamsel and its WebKit processes, panel loaded: {memory_mib:.0f} MiB (goal < 250); "
          f"{memory_load}")
    print("        " + ", ".join(f"{name} {kib / 1024:.0f}" for name, kib in sorted(memory.items())))
    print(f"paint   Activate -> panel first paint, warm: median {statistics.median(warm):.0f} ms, "
          f"min {min(warm):.0f}, max {max(warm):.0f} over {len(warm)} (goal < 150); cold {cold_ms:.0f} ms; "
          f"{' -> '.join(paint_load)}")
    print(f"idle    CPU with the panel shown{' on the day planner' if PLANNER else ''}: tamsel {sum(shown_idle.values()):.2f} ms/s; {' -> '.join(shown_load)}")
    print(f"        {per_process(shown_idle)}")
    print(f"idle    CPU with the panel hidden: tamsel {desktop_idle:.2f} ms/s, tamsel-sim {sim_idle:.2f} ms/s, "
          f"difference {desktop_idle - sim_idle:+.2f} ms/s (goal within 0.5); "
          f"tamsel {' -> '.join(idle_load[:2])}, tamsel-sim {' -> '.join(idle_load[2:])}")
    print(f"        {per_process(hidden_idle)}")


if __name__ == "__main__":
    main()
