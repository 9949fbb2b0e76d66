"""A small WebDriver client for WebKitWebDriver driving the running program.

The program is started with TAMSEL_AUTOMATION=1 and a remote inspector address
(WEBKIT_INSPECTOR_SERVER); WebKitWebDriver connects to it with --target, so the
session drives the program's own four windows, not views of its own.
"""

import json
import os
import socket
import subprocess
import urllib.error
import urllib.request

from desktop import DEADLINE, eventually, free_port

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
# Run in a page: from then on the page records the heights it asks its window
# for, in window.__asked.
RECORD_SIZES = (
    "const h = webkit.messageHandlers.tamsel;"
    "if (!h.__recorded) {"
    "  const post = h.postMessage.bind(h); h.__recorded = true; window.__asked = [];"
    "  h.postMessage = (m) => {"
    "    if (m && m.cmd === 'plugin:window|set_size') window.__asked.push(m.args.value.Logical.height);"
    "    return post(m); };"
    "}"
    "return true;")


class WebDriverError(Exception):
    pass


class Session:
    def __init__(self, driver_port):
        self.base = f"http://127.0.0.1:{driver_port}"
        reply = self._call("POST", "/session", {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {}}}})
        self.id = reply["sessionId"]

    def _call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as response:
                return json.loads(response.read())["value"]
        except urllib.error.HTTPError as e:
            raise WebDriverError(e.read().decode(errors="replace")) from None

    def call(self, method, path, body=None):
        return self._call(method, f"/session/{self.id}{path}", body)

    def close(self):
        try:
            self._call("DELETE", f"/session/{self.id}")
        except Exception:
            pass

    def switch_to_title(self, title, timeout=DEADLINE):
        """Makes the window whose page title is `title` the current one."""
        def find():
            for handle in self.call("GET", "/window/handles"):
                self.call("POST", "/window", {"handle": handle})
                if self.call("GET", "/title") == title:
                    return handle
            return None
        return eventually(find, timeout, f"a window titled {title!r}")

    def script(self, source, *args):
        return self.call("POST", "/execute/sync", {"script": source, "args": list(args)})

    def find(self, xpath, timeout=DEADLINE):
        """The first element matching `xpath`, waiting for it to appear."""
        def look():
            found = self.call("POST", "/elements", {"using": "xpath", "value": xpath})
            return found[0][ELEMENT] if found else None
        return eventually(look, timeout, xpath)

    def count(self, xpath):
        return len(self.call("POST", "/elements", {"using": "xpath", "value": xpath}))

    def click(self, xpath, timeout=DEADLINE):
        """Clicks the element; one that React replaced meanwhile is found again."""
        def attempt():
            element = self.find(xpath, timeout)
            try:
                self.call("POST", f"/element/{element}/click", {})
                return True
            except WebDriverError as e:
                if "stale element" in str(e) or "not interactable" in str(e):
                    return False
                raise
        eventually(attempt, timeout, f"a click on {xpath}")

    def text(self):
        return self.script("return document.body.innerText")


def button(name):
    """A button by its accessible text (its label, else its text)."""
    return (f"//button[@aria-label={xpath_text(name)} or "
            f"(not(@aria-label) and normalize-space(.)={xpath_text(name)})]")


def xpath_text(text):
    if "'" not in text:
        return f"'{text}'"
    return "concat(" + ", \"'\", ".join(f"'{part}'" for part in text.split("'")) + ")"


class Driver:
    """WebKitWebDriver attached to a program listening on `inspector_port`."""

    def __init__(self, inspector_port, log_path):
        self.port = free_port()
        self.log = open(log_path, "w")
        self.process = subprocess.Popen(
            ["WebKitWebDriver", f"--port={self.port}", f"--target=127.0.0.1:{inspector_port}"],
            stdout=subprocess.DEVNULL, stderr=self.log)
        eventually(self._listening, DEADLINE, "WebKitWebDriver to listen")

    def _listening(self):
        with socket.socket() as s:
            return s.connect_ex(("127.0.0.1", self.port)) == 0

    def session(self):
        return Session(self.port)

    def stop(self):
        self.process.terminate()
        self.process.wait(10)
        self.log.close()


def panel_session(test, program):
    """A WebDriver session on the program's panel window, closed with the test."""
    driver = eventually(lambda: Driver(program.inspector, os.path.join(program.root, "webdriver.log")), DEADLINE,
                        "the program's inspector")
    test.addCleanup(driver.stop)
    session = driver.session()
    test.addCleanup(session.close)
    session.switch_to_title("Tamsel")
    return session


def start_quick_block_in_panel(test, program, minutes=30):
    """Starts a quick block through the panel page's own bridge, as its button would."""
    session = panel_session(test, program)
    session.call("POST", "/execute/async", {
        "script": "const done = arguments[0];"
                  "webkit.messageHandlers.tamsel.postMessage({cmd: 'start_quick_block', args: {minutes: %d}})"
                  ".then(() => done(true), (e) => done(String(e)));" % minutes,
        "args": []})
