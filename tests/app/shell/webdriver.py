"""A small WebDriver client (W3C protocol over urllib) for the real window.

Driver starts WebKitWebDriver on a free port inside a VirtualSession and a
session on the application, started with `--automation`;
its methods run scripts in the page, click its elements and change the
window's size.
"""

import json
import os
import socket
import subprocess
import time
import urllib.error
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(d, script, what, timeout=60):
    """The first truthy value the script answers in the page, polled every
    0.1 s; the test stops with what it waited for after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = d.evaluate(script)
        if value:
            return value
        time.sleep(0.1)
    raise SystemExit(f"FAILED: {what} within {timeout} s")


def pixel(png_path, x, y):
    """The (red, green, blue) of one pixel of a picture."""
    out = subprocess.run(["convert", png_path, "-crop", f"1x1+{x}+{y}", "+repage", "-depth", "8", "txt:-"],
                         capture_output=True, text=True, timeout=30, check=True).stdout
    value = out.rsplit("#", 1)[1][:6]
    return tuple(int(value[i:i + 2], 16) for i in (0, 2, 4))


def screenshot_showing(d, session, path, css, timeout=60):
    """A screenshot of the display once it shows the element `css` (an
    opaque one), scrolled into view: the view hands its frames to the display
    late, so the picture is taken again until a point inside the element has
    the colour the page gives it (read again each time: a pointer resting on
    it changes it)."""
    deadline = time.monotonic() + timeout
    while True:
        x, y, colour = d.evaluate("""
            const e = document.querySelector(arguments[0]);
            e.scrollIntoView({block: "nearest"});
            const r = e.getBoundingClientRect();
            return [Math.round(r.left + 4), Math.round(r.top + r.height / 2),
                    getComputedStyle(e).backgroundColor.match(/\\d+/g).slice(0, 3).map(Number)];""", css)
        _, _, _, left, top, _ = session.wait_window("Velmorandique")
        session.screenshot(path)
        seen = pixel(path, left + x, top + y)
        if all(abs(a - b) <= 8 for a, b in zip(seen, colour)):
            return
        if time.monotonic() > deadline:
            raise SystemExit(f"FAILED: the display never showed {css} (colour {colour}, seen {seen})")
        time.sleep(0.2)


class WebDriverError(Exception):
    pass


class Driver:
    def __init__(self, session, program, env=None, timeout=60):
        self.port = free_port()
        self.env = dict(session.env)
        self.env.update(env or {})
        self.log = open(session.path("webdriver.log"), "w")
        self.process = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}", "--host=127.0.0.1"],
                                        env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        self.base = f"http://127.0.0.1:{self.port}"
        deadline = time.monotonic() + 20
        while True:
            try:
                self._request("GET", "/status", timeout=2)
                break
            except (urllib.error.URLError, ConnectionError, OSError):
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": program, "args": ["--automation"]},
            "timeouts": {"script": timeout * 1000},
        }}}
        answer = self._request("POST", "/session", caps, timeout=timeout)
        self.session = answer["sessionId"]
        self.started = time.time()

    def _request(self, method, path, body=None, timeout=60):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"null").get("value")
        except urllib.error.HTTPError as e:
            detail = e.read().decode(errors="replace")
            raise WebDriverError(f"{method} {path}: {e.code} {detail}") from None

    def command(self, method, path, body=None, timeout=60):
        return self._request(method, f"/session/{self.session}{path}", body, timeout)

    def run(self, script, *args, timeout=60):
        """Runs an async function body; `done(value)` is arguments[last]."""
        return self.command("POST", "/execute/async", {"script": script, "args": list(args)}, timeout=timeout)

    def evaluate(self, script, *args):
        return self.command("POST", "/execute/sync", {"script": script, "args": list(args)})

    def invoke(self, name, args=None, timeout=60):
        """{"ok": answer} or {"err": text} of vq.invoke in the page."""
        return self.run("const done = arguments[arguments.length - 1];"
                        "window.vq.invoke(arguments[0], arguments[1]).then("
                        "v => done({ok: v}), e => done({err: e}));", name, args or {}, timeout=timeout)

    def click(self, css):
        """Clicks the first element the selector finds, as the pointer would."""
        found = self.command("POST", "/element", {"using": "css selector", "value": css})
        element = next(iter(found.values()))
        self.command("POST", f"/element/{element}/click", {})

    def url(self):
        return self.command("GET", "/url")

    def window_rect(self, rect=None):
        if rect is None:
            return self.command("GET", "/window/rect")
        return self.command("POST", "/window/rect", rect)

    def close(self):
        try:
            self.command("DELETE", "", timeout=30)
        except Exception:  # noqa: BLE001 - the session may already be gone
            pass
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
