#!/usr/bin/env python3
"""How a page with the token fares while other local processes hold idle sockets
open on tamsel-sim's port, reopening each one the server drops: get_state
latency (p50, p90, max) of the token client on one kept-open connection and with
a new connection per call, each for a few seconds, with 0 and 1,000 idle sockets;
and once more with the descriptor limit lowered so that 1,000 sockets are past
the connection cap.

    python3 bench/idle_sockets_bench.py [path/to/tamsel-sim] [seconds per figure]
"""
import http.client
import multiprocessing
import selectors
import socket
import statistics
import sys
import time

from sim_bridge_bench import running_sim

BODY = '{"cmd":"get_state","args":{}}'


def crowd(port, count, ready, stop, reopened):
    """Holds `count` silent connections open, reopening each one that ends."""
    sel = selectors.DefaultSelector()

    def open_one():
        try:
            s = socket.create_connection(("127.0.0.1", port))
        except OSError:
            return  # the server is gone or its backlog is full: one fewer
        s.setblocking(False)
        sel.register(s, selectors.EVENT_READ)

    for _ in range(count):
        open_one()
    ready.set()
    while not stop.is_set():
        for key, _ in sel.select(timeout=0.1):
            s = key.fileobj
            try:
                data = s.recv(4096)
            except OSError:
                data = b""
            if not data:
                sel.unregister(s)
                s.close()
                with reopened.get_lock():
                    reopened.value += 1
                open_one()


def call(conn, token):
    conn.request("POST", "/invoke", BODY,
                 {"Authorization": "Bearer " + token, "Content-Type": "application/json"})
    reply = conn.getresponse().read()
    assert reply.startswith(b'{"ok":'), reply[:80]


def measure(port, token, seconds, kept_open):
    samples = []
    failures = 0
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        if not kept_open:
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        start = time.perf_counter()
        try:
            call(conn, token)
            samples.append((time.perf_counter() - start) * 1000)
        except (OSError, http.client.HTTPException):
            failures += 1
            conn.close()
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        if not kept_open:
            conn.close()
    conn.close()
    samples.sort()
    return samples, failures


def figures(binary, idle, seconds, descriptor_limit=None):
    with running_sim(binary, descriptor_limit) as (_, port, token):
        stop = multiprocessing.Event()
        ready = multiprocessing.Event()
        reopened = multiprocessing.Value("i", 0)
        holder = None
        if idle:
            holder = multiprocessing.Process(target=crowd,
                                             args=(port, idle, ready, stop, reopened))
            holder.start()
            ready.wait(30)
            time.sleep(0.5)
        measure(port, token, 0.5, True)  # warm-up
        limit = f", descriptor limit {descriptor_limit}" if descriptor_limit else ""
        for kept_open in (True, False):
            samples, failures = measure(port, token, seconds, kept_open)
            how = "kept-open connection" if kept_open else "new connection per call"
            p90 = samples[int(len(samples) * 0.9)] if samples else float("nan")
            print(f"  {idle:5d} idle sockets{limit}, {how}: {len(samples)} calls in {seconds} s, "
                  f"p50 {statistics.median(samples):.2f} ms, p90 {p90:.2f} ms, "
                  f"max {samples[-1]:.1f} ms, {failures} failed")
        if holder:
            stop.set()
            holder.join(10)
            print(f"        idle sockets the server dropped meanwhile: {reopened.value}")


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/src/app/tamsel-sim"
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 8
    print(binary)
    figures(binary, 0, seconds)
    figures(binary, 1000, seconds)
    figures(binary, 1000, seconds, descriptor_limit=512)


if __name__ == "__main__":
    main()
