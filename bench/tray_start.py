#!/usr/bin/python3
"""How soon the tray icon of the Linux desktop program `tamsel` can be drawn
after the program starts.

Each start runs `tamsel --minimized` on an X display and a session bus of its
own with the tests' fake tray host, and times from the start of the process:

  registered   the item asked the host's watcher to show it
  drawable     the host has read the item's properties (GetAll: the icon's
               pixmap, its name, the title), which is when a real host draws it
  menu         the host has read the menu's entries

Beside each start, on the same bus: a plain `gdbus call` (a process start and
one call), and `tamsel --version` (the loading of the program's shared objects
and little else). With --before PATH another build starts in turn with this
one, so both are measured under the same load.

It is a benchmark: it prints medians and ranges with the load, and never
passes or fails.

usage: bench/tray_start.py PROGRAM [--before PATH] [--starts 10]
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

from display_session import DisplayAndBus

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FAKE_TRAY = os.path.join(ROOT, "tests", "desktop", "fakes", "fake_tray_host.py")
PYTHON = "/usr/bin/python3"


class Session(DisplayAndBus):
    """An X display, a session bus and a fake tray host of their own."""

    def __init__(self):
        super().__init__()
        self.tray = subprocess.Popen([PYTHON, FAKE_TRAY], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, env=self.env)
        if not json.loads(self.tray.stdout.readline()).get("ready"):
            raise RuntimeError("the fake tray host did not start")

    def stop(self):
        self.tray.terminate()
        self.tray.wait()
        super().stop()


def start_once(program, workdir):
    session = Session()
    try:
        data = tempfile.mkdtemp(dir=workdir)
        with open(os.path.join(data, "state.json"), "w") as f:
            json.dump({"onboarding_done": True}, f)
        hosts = os.path.join(data, "hosts")
        with open(hosts, "w") as f:
            f.write("127.0.0.1 localhost\n")
        env = dict(session.env, TAMSEL_DATA_DIR=data, TAMSEL_API_URL="http://127.0.0.1:9",
                   TAMSEL_DRY_RUN="1", HOME=data, XDG_CONFIG_HOME=os.path.join(data, "config"))
        started = time.monotonic()
        process = subprocess.Popen([program, "--hosts", hosts, "--minimized"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            session.ask(cmd="wait_item", timeout_ms=120000)
            registered = (time.monotonic() - started) * 1000
            session.ask(cmd="properties")
            drawable = (time.monotonic() - started) * 1000
            session.ask(cmd="menu")
            menu = (time.monotonic() - started) * 1000
        finally:
            process.terminate()
            process.wait()
        gdbus, version = session.baseline_ms(program)
        return {"registered": registered, "drawable": drawable, "menu": menu, "gdbus call": gdbus,
                "--version": version}
    finally:
        session.stop()


def summary(values):
    return f"{statistics.median(values):6.0f} ({min(values):.0f}-{max(values):.0f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("--before")
    parser.add_argument("--starts", type=int, default=10)
    args = parser.parse_args()
    programs = {"this build": os.path.abspath(args.program)}
    if args.before:
        programs["before"] = os.path.abspath(args.before)
    figures = {name: [] for name in programs}
    load_at_start = os.getloadavg()
    with tempfile.TemporaryDirectory() as workdir:
        for _ in range(args.starts):
            for name, program in programs.items():
                figures[name].append(start_once(program, workdir))
    load_at_end = os.getloadavg()
    print(f"load (1, 5, 15 min) at the start {load_at_start[0]:.1f} {load_at_start[1]:.1f} "
          f"{load_at_start[2]:.1f}, at the end {load_at_end[0]:.1f} {load_at_end[1]:.1f} "
          f"{load_at_end[2]:.1f}; {args.starts} starts each, in turn")
    print("ms after the start: median (range)")
    for name, runs in figures.items():
        print(f"  {name}:")
        for key in runs[0]:
            print(f"    {key:11} {summary([run[key] for run in runs])}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
