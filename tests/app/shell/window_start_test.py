"""The application as a person starts it, under a virtual display.

- Without a display it says why on standard error and ends with status 101.
- With one, the window "Velmorandique" opens at 1320 by 860 and shows the
  page (the screenshot is kept beside the build for a person to look at);
  PDFium is bound from the build's resources through its copy in the data
  folder, nothing is written to standard error; a second start leaves the
  one window; Ctrl+Q quits with status 0.

Prints the time from start to the page's first paint (seen on screen) and
the idle window's resident memory.
usage: window_start_test.py VELMORANDIQUE
"""

import filecmp
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from virtual_session import VirtualSession, distinct_colours, resident_kib, stop  # noqa: E402


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def without_display(program):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    result = subprocess.run([program], env=env, capture_output=True, text=True, timeout=60)
    check(result.returncode == 101, f"status {result.returncode}, stderr {result.stderr!r}")
    check(result.stderr.startswith("Erreur au lancement de Velmorandique: ") and result.stderr.count("\n") == 1,
          f"stderr {result.stderr!r}")


def with_display(program, screenshot_path):
    with VirtualSession() as session:
        started = time.monotonic()
        errors = open(session.path("stderr.txt"), "w+")
        app = subprocess.Popen([program], env=session.env, stdout=subprocess.DEVNULL, stderr=errors)
        try:
            title, width, height, x, y, window_id = session.wait_window("Velmorandique", timeout=60)
            check((width, height) == (1320, 860), f"window of {width}x{height}")
            # The page is painted once the window shows more than the blank
            # of an empty view.
            shot = session.path("shot.png")
            painted = None
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                session.screenshot(shot)
                if distinct_colours(shot, (width, height, max(x, 0), max(y, 0))) > 8:
                    painted = time.monotonic() - started
                    break
                time.sleep(0.05)
            check(painted is not None, "the page was never painted")
            time.sleep(2)
            session.screenshot(screenshot_path)
            own, total = resident_kib(app.pid)
            print(f"first paint after {painted * 1000:.0f} ms (screenshots included); "
                  f"idle resident memory {own // 1024} MiB for the program, {total // 1024} MiB with its web processes")

            copy = session.path("data", "velmorandique", "pdfium", "0.6.0", "libpdfium.so")
            shipped = os.path.join(os.path.dirname(program), "resources", "pdfium", "libpdfium.so")
            check(os.path.exists(copy) and filecmp.cmp(copy, shipped, shallow=False), "no current copy of PDFium")

            # One instance per user: a second start shows the first window and ends.
            second = subprocess.run([program], env=session.env, capture_output=True, text=True, timeout=60)
            check(second.returncode == 0, f"second start: {second.returncode} {second.stderr!r}")
            titles = [w for w in session.windows() if w[0] == "Velmorandique"]
            check(len(titles) == 1 and app.poll() is None, f"windows after a second start: {titles}")

            session.key(window_id, "ctrl+q")
            check(app.wait(timeout=30) == 0, f"status {app.returncode} after Ctrl+Q")
        finally:
            stop(app)
            errors.seek(0)
            stderr = errors.read()
            errors.close()
        check("PDFium" not in stderr and "Erreur" not in stderr, f"stderr {stderr!r}")


def main():
    program = sys.argv[1]
    without_display(program)
    screenshot = os.path.join(os.path.dirname(program), "window-start.png")
    with_display(program, screenshot)
    print("screenshot:", screenshot)


if __name__ == "__main__":
    main()
