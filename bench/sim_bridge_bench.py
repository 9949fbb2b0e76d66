#!/usr/bin/env python3
"""Page-bridge figures of a built tamsel-sim: the latency of page commands on one
kept-open connection (p50 and p90 over 200 calls of get_state) and the number of
threads of the idle program.

    python3 bench/sim_bridge_bench.py [path/to/tamsel-sim]
"""
import contextlib
import http.client
import os
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import time

FIRST_LINE = re.compile(r"^tamsel-sim http://127\.0\.0\.1:(\d+)/ token=(\S+)$")


@contextlib.contextmanager
def running_sim(binary, descriptor_limit=None):
    """A tamsel-sim on a data directory of its own, optionally with a lower limit
    of open descriptors; yields (process, port, token)."""
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, TAMSEL_DATA_DIR=os.path.join(home, "data"), HOME=home,
                   TAMSEL_API_URL="http://127.0.0.1:9")
        env.pop("TAMSEL_DRY_RUN", None)
        def limit():
            if descriptor_limit:
                resource.setrlimit(resource.RLIMIT_NOFILE, (descriptor_limit, descriptor_limit))
        proc = subprocess.Popen([binary, "--hosts", os.path.join(home, "hosts")], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                preexec_fn=limit)
        try:
            match = FIRST_LINE.match(proc.stdout.readline().strip())
            if not match:
                sys.exit("no first line from " + binary)
            yield proc, int(match.group(1)), match.group(2)
        finally:
            proc.terminate()
            proc.wait(timeout=10)


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/src/app/tamsel-sim"
    with running_sim(binary) as (proc, port, token):
        conn = http.client.HTTPConnection("127.0.0.1", port)
        headers = {"Authorization": "Bearer " + token, "Content-Type": "application/json"}
        body = '{"cmd":"get_state","args":{}}'
        for _ in range(10):  # warm-up
            conn.request("POST", "/invoke", body, headers)
            conn.getresponse().read()
        samples = []
        for _ in range(200):
            start = time.perf_counter()
            conn.request("POST", "/invoke", body, headers)
            reply = conn.getresponse().read()
            samples.append((time.perf_counter() - start) * 1000)
            assert reply.startswith(b'{"ok":'), reply[:80]
        conn.close()
        samples.sort()
        time.sleep(2)
        threads = len(os.listdir(f"/proc/{proc.pid}/task"))
        names = sorted(open(f"/proc/{proc.pid}/task/{t}/comm").read().strip()
                       for t in os.listdir(f"/proc/{proc.pid}/task"))
        print(f"{binary}")
        print(f"  get_state on one kept-open connection, 200 calls: "
              f"p50 {statistics.median(samples):.2f} ms, p90 {samples[179]:.2f} ms")
        print(f"  threads of the idle program: {threads} ({', '.join(names)})")


if __name__ == "__main__":
    main()
