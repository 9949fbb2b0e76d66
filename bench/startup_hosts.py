#!/usr/bin/env python3
"""Start-up of tamsel-sim to its first write of the hosts file, by list size,
beside a plain durable write of the same bytes measured in the same run.

For each list (the real adult-site list and a million synthetic domains) it
writes a state.json holding the list, starts tamsel-sim on a hosts file holding
one line, and times from the start of the process until the hosts file has been
replaced (the worker writes a new file and renames it over the old one). The
baseline writes the bytes the program wrote to a new file, flushes it and
renames it over the old one. Prints the median of --runs runs of each, and the
resident memory of the last run once it has settled. On a busy machine the CPU
time the program's threads used until the write tells more than the wall time.
It never passes or fails.

usage: bench/startup_hosts.py BUILD_DIR [--runs 3] [--adult PATH] [--settle 3]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from idle_cpu import adult_domains, cpu_ns, memory_mb  # noqa: E402


def start_to_first_write(sim, root, domains, settle):
    data = os.path.join(root, "data")
    os.makedirs(data, exist_ok=True)
    hosts = os.path.join(root, "hosts")
    with open(hosts, "w") as f:
        f.write("127.0.0.1 localhost\n")
    with open(os.path.join(data, "state.json"), "w") as f:
        json.dump({"onboarding_done": True, "adult_domains": domains}, f)
    before = os.stat(hosts).st_ino
    env = dict(os.environ, TAMSEL_DATA_DIR=data, TAMSEL_API_URL="http://127.0.0.1:9", HOME=root)
    env.pop("TAMSEL_DRY_RUN", None)
    began = time.monotonic()
    proc = subprocess.Popen([sim, "--hosts", hosts], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        while os.stat(hosts).st_ino == before:
            if time.monotonic() - began > 60:
                raise RuntimeError("no hosts write within 60 s")
            time.sleep(0.0005)
        elapsed = time.monotonic() - began
        cpu = cpu_ns(proc.pid) / 1e9
        time.sleep(settle)
        rss, peak = memory_mb(proc.pid)
    finally:
        proc.terminate()
        proc.wait(timeout=20)
    with open(hosts, "rb") as f:
        written = f.read()
    return elapsed, cpu, written, rss, peak


def plain_write(root, text):
    path = os.path.join(root, "plain")
    began = time.monotonic()
    temp = path + ".tmp"
    fd = os.open(temp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        view = memoryview(text)
        while view:
            view = view[os.write(fd, view):]
        os.fsync(fd)
    finally:
        os.close(fd)
    os.rename(temp, path)
    return time.monotonic() - began


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--settle", type=float, default=3.0)
    shared = os.environ.get("TAMSEL_SHARED_DIR",
                            os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                         "shared"))
    parser.add_argument("--adult", default=os.path.join(shared, "data", "adult-hosts"))
    args = parser.parse_args()
    sim = os.path.join(args.build_dir, "src", "app", "tamsel-sim")

    lists = {"real list": adult_domains(args.adult),
             "1M synthetic": [f"www.site{i:07}-videos.com" for i in range(1_000_000)]}
    print(f"start-up to the first hosts write, median of {args.runs} (ms), beside a plain "
          "write+fsync+rename of the same bytes:")
    for name, domains in lists.items():
        starts, cpus, plains = [], [], []
        for _ in range(args.runs):
            with tempfile.TemporaryDirectory() as root:
                elapsed, cpu, written, rss, peak = start_to_first_write(sim, root, domains,
                                                                        args.settle)
                starts.append(elapsed)
                cpus.append(cpu)
                plains.append(plain_write(root, written))
        start_ms, plain_ms = statistics.median(starts) * 1000, statistics.median(plains) * 1000
        cpu_ms = statistics.median(cpus) * 1000
        print(f"  {name} ({len(domains)} domains, {len(written) / 1e6:.1f} MB written): "
              f"start-up {start_ms:8.1f} (CPU of all threads {cpu_ms:8.1f})  "
              f"plain write {plain_ms:7.1f}  resident {rss:6.1f} MB (peak {peak:6.1f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
