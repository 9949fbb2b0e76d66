#!/usr/bin/env python3
"""Resident memory of a built tamsel-sim under a long run of page calls: the
resident set after the first 10,000 calls and after 200,000, and the growth
between them (a program that keeps nothing per call stays flat).

    python3 bench/sim_memory_bench.py [path/to/tamsel-sim] [calls] [command]

The calls go out on four kept-open connections at once; the default command is
get_state.
"""
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time

FIRST_LINE = re.compile(r"^tamsel-sim http://127\.0\.0\.1:(\d+)/ token=(\S+)$")
CONNECTIONS = 4
FIRST = 10_000


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


class Caller:
    """One kept-open connection that makes calls one after another."""

    def __init__(self, port, token, command):
        body = '{"cmd":"%s","args":{}}' % command
        self.request = (f"POST /invoke HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                        f"Authorization: Bearer {token}\r\nContent-Type: application/json\r\n"
                        f"Content-Length: {len(body)}\r\n\r\n{body}").encode()
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = b""

    def call(self):
        self.sock.sendall(self.request)
        while b"\r\n\r\n" not in self.buffer:
            self.buffer += self.sock.recv(65536)
        head, _, rest = self.buffer.partition(b"\r\n\r\n")
        length = int(re.search(rb"(?i)content-length: *(\d+)", head).group(1))
        while len(rest) < length:
            rest += self.sock.recv(65536)
        reply, self.buffer = rest[:length], rest[length:]
        if not head.startswith(b"HTTP/1.1 200") or not reply.startswith(b'{"ok":'):
            raise RuntimeError(f"unexpected answer: {head[:40]!r} {reply[:80]!r}")

    def run(self, count):
        for _ in range(count):
            self.call()


def run_calls(callers, total):
    share = total // len(callers)
    threads = [threading.Thread(target=c.run, args=(share,)) for c in callers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return share * len(callers)


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/src/app/tamsel-sim"
    total = int(sys.argv[2]) if len(sys.argv) > 2 else 200_000
    command = sys.argv[3] if len(sys.argv) > 3 else "get_state"
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, TAMSEL_DATA_DIR=os.path.join(home, "data"), HOME=home,
                   TAMSEL_API_URL="http://127.0.0.1:9")
        env.pop("TAMSEL_DRY_RUN", None)
        proc = subprocess.Popen([binary, "--hosts", os.path.join(home, "hosts")], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            match = FIRST_LINE.match(proc.stdout.readline().strip())
            if not match:
                sys.exit("no first line from " + binary)
            port, token = int(match.group(1)), match.group(2)
            callers = [Caller(port, token, command) for _ in range(CONNECTIONS)]
            start = time.perf_counter()
            done = run_calls(callers, FIRST)
            after_first = resident_kib(proc.pid)
            done += run_calls(callers, total - done)
            elapsed = time.perf_counter() - start
            after_all = resident_kib(proc.pid)
            print(binary)
            print(f"  {command} x {done} on {CONNECTIONS} kept-open connections, "
                  f"{done / elapsed:.0f} calls/s")
            print(f"  resident after {FIRST}: {after_first / 1024:.1f} MiB; "
                  f"after {done}: {after_all / 1024:.1f} MiB; "
                  f"growth {(after_all - after_first) / 1024:+.2f} MiB")
        finally:
            proc.terminate()
            proc.wait(timeout=10)


if __name__ == "__main__":
    main()
