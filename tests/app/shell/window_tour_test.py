"""The real window on fresh folders, driven by real keys (xdotool): the
welcome tour walked through by keyboard, Ctrl+O through the scripted open
dialog, Ctrl+Tab between two tabs. Screenshots in the build's test output.

usage: window_tour_test.py VELMORANDIQUE SCREENSHOT_FOLDER
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from virtual_session import VirtualSession, distinct_colours  # noqa: E402
from webdriver import Driver  # noqa: E402


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def wait_for(d, script, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = d.evaluate(script)
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"never true: {script}")


STEP = "return typeof tour !== 'undefined' && tour ? [tour.kind, tour.index, document.querySelector('.tour-card h3').textContent] : null;"


def shot(session, path, timeout=15):
    """A screenshot once the window shows the page (more than a plain fill)."""
    time.sleep(1)  # the view hands its frames to the display late under load
    deadline = time.monotonic() + timeout
    while True:
        title, width, height, x, y, _ = session.wait_window("Velmorandique")
        session.screenshot(path)
        if distinct_colours(path, (width, height, max(x, 0), max(y, 0))) > 8 or time.monotonic() > deadline:
            return
        time.sleep(0.2)


def main():
    program, shots = sys.argv[1], sys.argv[2]
    os.makedirs(shots, exist_ok=True)
    with VirtualSession() as session:
        answers, log = session.path("answers.jsonl"), session.path("dialogs.jsonl")
        texts = []
        for name, body in (("lettre.txt", "Courrier de M. Jean Zorbec, 12 rue des Lilas.\n"),
                           ("note.txt", "Note pour Mme Alice Varenne, alice.varenne@example.org.\n")):
            path = session.path(name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(body)
            texts.append(path)
        with open(answers, "w") as f:
            f.write('["%s"]\n["%s"]\n' % (texts[0], texts[1]))
        started = time.monotonic()
        with Driver(session, program, {"VQ_DIALOG_ANSWERS": answers, "VQ_DIALOG_LOG": log}) as d:
            step = wait_for(d, STEP)
            shown_after = time.monotonic() - started
            check(step == ["accueil", 0, "Bienvenue dans Velmorandique"], step)
            window = session.wait_window("Velmorandique")
            shot(session, os.path.join(shots, "window-tour-welcome.png"))

            # Walked by keyboard: the arrows, then Enter on the focused "Suivant", then Escape.
            session.key(window[5], "Right")
            wait_for(d, "return tour && tour.index === 1;")
            session.key(window[5], "Return")
            wait_for(d, "return tour && tour.index === 2;")
            session.key(window[5], "Left")
            wait_for(d, "return tour && tour.index === 1;")
            shot(session, os.path.join(shots, "window-tour-step.png"))
            session.key(window[5], "Escape")
            wait_for(d, "return tour === null;")
            check(d.evaluate("return localStorage.getItem('vq.visite.accueil');") == "1", "not marked seen")

            if "--tour-only" in sys.argv:
                print(f"welcome tour shown {shown_after * 1000:.0f} ms after the program was asked to start")
                return
            # Ctrl+O twice through the scripted dialog: two tabs.
            session.key(window[5], "ctrl+o")
            wait_for(d, "return state.tabs.length === 1 && !isBusy();", timeout=60)
            # The document tour runs once after the first opening; Escape ends it.
            wait_for(d, "return tour && tour.kind === 'document';")
            shot(session, os.path.join(shots, "window-tour-document.png"))
            session.key(window[5], "Escape")
            wait_for(d, "return tour === null;")
            session.key(window[5], "ctrl+o")
            wait_for(d, "return state.tabs.length === 2 && !isBusy();", timeout=60)
            second = d.evaluate("return state.active;")
            session.key(window[5], "ctrl+Tab")
            wait_for(d, "return state.active !== %d && !isBusy();" % second)
            first = d.evaluate("return state.active;")
            check(first == d.evaluate("return state.tabs[0].id;"), f"Ctrl+Tab showed {first}")
            session.key(window[5], "ctrl+Tab")
            wait_for(d, "return state.active === %d;" % second)
            shot(session, os.path.join(shots, "window-tabs.png"))
        print(f"welcome tour shown {shown_after * 1000:.0f} ms after the program was asked to start")


if __name__ == "__main__":
    main()
