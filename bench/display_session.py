"""An X display and a session bus of their own, on which a desktop benchmark
starts the programs it measures: Xvfb takes a free display number itself and
says it on a pipe (-displayfd), and the bus says its address on its output, so
that benchmarks run side by side never meet."""

import json
import os
import subprocess
import time


class DisplayAndBus:
    """Xvfb and a session bus; `env` is the environment that reaches them. A
    subclass that starts the fake tray host keeps it in `tray`."""

    def __init__(self):
        read, write = os.pipe()
        # -noreset, as tests/desktop/on-display: a server that resets as its
        # last client leaves drops the client that connects meanwhile.
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24",
                                      "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.bus.stdout.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.display, DBUS_SESSION_BUS_ADDRESS=self.address,
                        NO_AT_BRIDGE="1")
        self.env.pop("WAYLAND_DISPLAY", None)

    def stop(self):
        for process in (self.bus, self.xvfb):
            process.terminate()
            process.wait()

    def ask(self, **command):
        """One command to the fake tray host, and its answer."""
        self.tray.stdin.write(json.dumps(command) + "\n")
        self.tray.stdin.flush()
        answer = json.loads(self.tray.stdout.readline())
        if not answer.get("ok"):
            raise RuntimeError(f"fake tray host: {answer}")
        return answer

    def baseline_ms(self, program):
        """What a start costs without the program's work: a plain `gdbus` call on
        this bus (a process start and one call), and `program --version` (the
        loading of its shared objects and little else), in milliseconds."""
        started = time.monotonic()
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                        "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetId"],
                       env=self.env, stdout=subprocess.DEVNULL, check=True)
        gdbus_ms = (time.monotonic() - started) * 1000
        started = time.monotonic()
        subprocess.run([program, "--version"], stdout=subprocess.DEVNULL, check=True)
        return gdbus_ms, (time.monotonic() - started) * 1000
