#!/usr/bin/env python3
"""Whole-process idle CPU of tamsel-sim, by list size, against limits measured
in the same run.

Starts idle tamsel-sim processes side by side (the 12-domain default list, the
real adult-site list and, with --million, a million synthetic domains) and a
do-nothing process that wakes once a second, lets them settle, then sums
/proc/<pid>/task/*/schedstat (time on CPU) over a window that holds at least one
30-second re-check of the hosts file. Prints milliseconds of CPU per second of
wall time and the ratios, and each process's resident memory at the end of the
window and at its peak (VmRSS, VmHWM); it never passes or fails.

With --stream it also starts a default-list program whose panel page's event
stream is open (a reader in this script takes each event as it comes), to set
the cost of a connected page beside the same program without one. A few tenths
of a millisecond per second swing from program to program on a busy machine:
--pairs N runs N programs with a page and N without, and compares their means.

usage: bench/idle_cpu.py BUILD_DIR [--window 45] [--million] [--stream [--pairs N]]
                         [--adult PATH]
"""
import argparse
import http.client
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time

ONE_HZ_C = r"""
#include <unistd.h>
int main(void) { for (;;) sleep(1); }
"""


def cpu_ns(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended meanwhile
    return total


def memory_mb(pid):
    """Resident and peak resident memory in MB, from /proc/<pid>/status."""
    found = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                found[key] = int(value.split()[0]) / 1024
    return found.get("VmRSS", 0.0), found.get("VmHWM", 0.0)


def adult_domains(path):
    out = []
    with open(path) as f:
        for line in f:
            words = line.split()
            if len(words) >= 2:
                out.append(words[1])
    return out


def start_sim(sim, root, name, domains):
    data = os.path.join(root, name, "data")
    os.makedirs(data)
    hosts = os.path.join(root, name, "hosts")
    with open(hosts, "w") as f:
        f.write("127.0.0.1 localhost\n")
    if domains is not None:
        with open(os.path.join(data, "state.json"), "w") as f:
            json.dump({"onboarding_done": True, "adult_domains": domains}, f)
    env = dict(os.environ, TAMSEL_DATA_DIR=data, TAMSEL_API_URL="http://127.0.0.1:9",
               HOME=os.path.join(root, name))
    env.pop("TAMSEL_DRY_RUN", None)
    proc = subprocess.Popen([sim, "--hosts", hosts], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    proc.first_line = proc.stdout.readline().decode().strip()  # it is up
    return proc


def read_events(proc):
    """Opens the panel page's event stream of `proc` and reads it until it ends."""
    match = re.match(r"^tamsel-sim http://127\.0\.0\.1:(\d+)/ token=(\S+)$", proc.first_line)
    if not match:
        sys.exit("no first line from tamsel-sim")
    conn = http.client.HTTPConnection("127.0.0.1", int(match.group(1)))
    conn.request("GET", "/events?window=panel",
                 headers={"Authorization": "Bearer " + match.group(2)})
    reply = conn.getresponse()
    if reply.status != 200:
        sys.exit(f"event stream refused: {reply.status}")

    def drain():
        try:
            while reply.read1(65536):
                pass
        except OSError:
            pass

    threading.Thread(target=drain, daemon=True).start()
    return conn


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--window", type=float, default=45.0)
    parser.add_argument("--settle", type=float, default=8.0)
    parser.add_argument("--million", action="store_true")
    parser.add_argument("--stream", action="store_true")
    parser.add_argument("--pairs", type=int, default=1)
    # The shared folder beside the checkout; TAMSEL_SHARED_DIR overrides it, as
    # for the other benchmarks (a worktree sits one level deeper).
    shared = os.environ.get("TAMSEL_SHARED_DIR",
                            os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                         "shared"))
    parser.add_argument("--adult", default=os.path.join(shared, "data", "adult-hosts"))
    args = parser.parse_args()
    sim = os.path.join(args.build_dir, "src", "app", "tamsel-sim")

    with tempfile.TemporaryDirectory() as root:
        one_hz = os.path.join(root, "one_hz")
        subprocess.run(["cc", "-O2", "-x", "c", "-", "-o", one_hz], input=ONE_HZ_C.encode(),
                       check=True)
        real = adult_domains(args.adult)
        procs = {"do-nothing 1 Hz": subprocess.Popen([one_hz])}
        procs["default list (12)"] = start_sim(sim, root, "default", None)
        procs[f"real list ({len(real)})"] = start_sim(sim, root, "real", real)
        without_page = ["default list (12)"]
        with_page = []
        streams = []  # kept open for the window
        if args.stream:
            for k in range(2, args.pairs + 1):
                name = f"default list (12) #{k}"
                procs[name] = start_sim(sim, root, f"default{k}", None)
                without_page.append(name)
            for k in range(1, args.pairs + 1):
                name = "default, page open" + (f" #{k}" if args.pairs > 1 else "")
                procs[name] = start_sim(sim, root, f"streamed{k}", None)
                streams.append(read_events(procs[name]))
                with_page.append(name)
        if args.million:
            synthetic = [f"www.site{i:07}-videos.com" for i in range(1_000_000)]
            procs["1M synthetic"] = start_sim(sim, root, "million", synthetic)
        try:
            time.sleep(args.settle)  # first writes of the hosts files are done
            start = {name: cpu_ns(p.pid) for name, p in procs.items()}
            t0 = time.monotonic()
            time.sleep(args.window)
            elapsed = time.monotonic() - t0
            figures = {name: (cpu_ns(p.pid) - start[name]) / 1e6 / elapsed
                       for name, p in procs.items()}
            memory = {name: memory_mb(p.pid) for name, p in procs.items()}
        finally:
            for p in procs.values():
                p.send_signal(signal.SIGTERM)
            for p in procs.values():
                p.wait(timeout=10)

    print(f"idle CPU over {elapsed:.1f} s (ms of CPU per second):")
    for name, value in figures.items():
        print(f"  {name:24} {value:8.3f}")
    print("resident memory (MB, now / peak):")
    for name, (rss, peak) in memory.items():
        print(f"  {name:24} {rss:8.1f} / {peak:8.1f}")
    base = figures["default list (12)"]
    real_name = next(n for n in figures if n.startswith("real"))
    print(f"  real / default list      {figures[real_name] / base:8.2f}x  (target <= 1.5x, "
          f"and <= 0.5 ms/s)")
    if args.stream:
        opened = sum(figures[n] for n in with_page) / len(with_page)
        closed = sum(figures[n] for n in without_page) / len(without_page)
        means = f", means of {args.pairs} each" if args.pairs > 1 else ""
        print(f"  page open / default      {opened / closed:8.2f}x  (target <= 1.3x{means})")
    if args.million:
        print(f"  1M / real list           {figures['1M synthetic'] / figures[real_name]:8.2f}x  "
              f"(target <= 3x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
