"""A virtual display and a private session bus for the window's tests.

VirtualSession starts Xvfb (on a display it picks itself) and its own D-Bus
session daemon, and gives an environment with private home, data, cache and
runtime folders, so that a test never meets the developer's own session.
Everything it started is stopped when the `with` block ends.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time


class VirtualSession:
    def __init__(self, width=1600, height=1000):
        self.width = width
        self.height = height
        self.folder = None
        self.processes = []
        self.env = None

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="vq-window-")
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{self.width}x{self.height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(write_fd)
        display = b""
        deadline = time.monotonic() + 20
        while not display.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            display += chunk
        os.close(read_fd)
        if not display.strip():
            raise RuntimeError("Xvfb did not start")
        env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_", "WAYLAND"))}
        for name in ("home", "data", "cache", "config", "runtime"):
            os.makedirs(os.path.join(self.folder, name), mode=0o700)
        env.update({
            "DISPLAY": ":" + display.decode().strip(),
            "HOME": os.path.join(self.folder, "home"),
            "XDG_DATA_HOME": os.path.join(self.folder, "data"),
            "XDG_CACHE_HOME": os.path.join(self.folder, "cache"),
            "XDG_CONFIG_HOME": os.path.join(self.folder, "config"),
            "XDG_RUNTIME_DIR": os.path.join(self.folder, "runtime"),
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
            "GTK_A11Y": "none",
        })
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1", "--nopidfile"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
        self.processes.append(bus)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.env = env
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)
        return False

    def path(self, *names):
        return os.path.join(self.folder, *names)

    def key(self, window_id, keys):
        """Gives the window the focus and presses `keys` ("ctrl+q")."""
        subprocess.run(["xdotool", "windowfocus", str(window_id)], env=self.env, timeout=20, check=True)
        subprocess.run(["xdotool", "key", "--clearmodifiers", keys], env=self.env, timeout=20, check=True)

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def windows(self):
        """(title, width, height, x, y, id) of every named top-level window."""
        out = subprocess.run(["xwininfo", "-root", "-children"], env=self.env, capture_output=True, text=True,
                             timeout=20).stdout
        found = []
        for line in out.splitlines():
            m = re.match(r'\s*(0x[0-9a-f]+) "(.*)": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', line)
            if m:
                found.append((m.group(2), int(m.group(3)), int(m.group(4)), int(m.group(5)), int(m.group(6)),
                              int(m.group(1), 16)))
        return found

    def wait_window(self, title, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for w in self.windows():
                if w[0] == title:
                    return w
            time.sleep(0.1)
        raise AssertionError(f"no window titled {title!r}: {self.windows()}")


def distinct_colours(png_path, geometry):
    """How many colours the region (w, h, x, y) of a screenshot holds."""
    w, h, x, y = geometry
    out = subprocess.run(["convert", png_path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-format", "%k", "info:"],
                         capture_output=True, text=True, timeout=30, check=True).stdout
    return int(out.strip() or "0")


def resident_kib(pid):
    """The resident memory of a process and of its descendants, in KiB."""
    def rss(p):
        try:
            with open(f"/proc/{p}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return 0

    def children(p):
        out = []
        try:
            for task in os.listdir(f"/proc/{p}/task"):
                with open(f"/proc/{p}/task/{task}/children") as f:
                    out += [int(c) for c in f.read().split()]
        except OSError:
            pass
        return out

    own = rss(pid)
    total = own
    pending = children(pid)
    while pending:
        c = pending.pop()
        total += rss(c)
        pending += children(c)
    return own, total


def stop(process, timeout=20):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
