"""The real window on fresh folders, driven by real keys (xdotool): the
welcome tour walked through by keyboard, Ctrl+O through the scripted open
dialog, Ctrl+Tab between two tabs. Screenshots in the build's test output.

usage: window_tour_test.py VELMORANDIQUE SCREENSHOT_FOLDER
"""

import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from virtual_session import VirtualSession  # noqa: E402
from webdriver import Driver, screenshot_showing, wait_for  # noqa: E402


def check(condition, message):
    if not condition:
        raise AssertionError(message)


CARD_BUTTON = ".tour-card .btn.primary"
STEP = "return typeof tour !== 'undefined' && tour ? [tour.kind, tour.index, document.querySelector('.tour-card h3').textContent] : null;"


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
            step = wait_for(d, STEP, "the welcome tour")
            shown_after = time.monotonic() - started
            check(step == ["accueil", 0, "Bienvenue dans Velmorandique"], step)
            window = session.wait_window("Velmorandique")
            screenshot_showing(d, session, os.path.join(shots, "window-tour-welcome.png"), CARD_BUTTON)

            # Walked by keyboard: the arrows, then Enter on the focused "Suivant", then Escape.
            walk = [("Right", "return tour && tour.index === 1;", "step 2 by the right arrow"),
                    ("Return", "return tour && tour.index === 2;", "step 3 by Enter on Suivant"),
                    ("Left", "return tour && tour.index === 1;", "step 2 again by the left arrow")]
            for keys, reached, what in walk:
                session.key(window[5], keys)
                wait_for(d, reached, what)
            screenshot_showing(d, session, os.path.join(shots, "window-tour-step.png"), CARD_BUTTON)
            session.key(window[5], "Escape")
            wait_for(d, "return tour === null;", "the tour ended by Escape")
            check(d.evaluate("return localStorage.getItem('vq.visite.accueil');") == "1", "not marked seen")

            # Ctrl+O through the scripted dialog: the first document in a tab,
            # and the document tour once after that first opening.
            session.key(window[5], "ctrl+o")
            wait_for(d, "return state.tabs.length === 1 && state.analysis && !isBusy() && tour && tour.kind === 'document';",
                     "the first document shown, with the document tour", timeout=90)
            check(d.evaluate("return tour.index;") == 0, "the document tour from its first step")
            screenshot_showing(d, session, os.path.join(shots, "window-tour-document.png"), CARD_BUTTON)
            session.key(window[5], "Escape")
            wait_for(d, "return tour === null && localStorage.getItem('vq.visite.document') === '1';",
                     "the document tour ended and marked seen")

            # The second one: a second tab, shown, and no document tour again.
            session.key(window[5], "ctrl+o")
            wait_for(d, "return state.tabs.length === 2 && state.active === state.tabs[1].id && !isBusy();",
                     "the second document in a second tab", timeout=90)
            check(d.evaluate("return tour;") is None, "the document tour shown twice")
            with open(log) as f:
                asked = [json.loads(line) for line in f]
            check([(a["dialog"], a["answer"]) for a in asked] == [("open", [texts[0]]), ("open", [texts[1]])],
                  f"open dialogs: {asked}")
            first, second = d.evaluate("return state.tabs.map((t) => t.id);")
            names = {first: "lettre.txt", second: "note.txt"}
            for keys, shown in (("ctrl+Tab", first), ("ctrl+Tab", second), ("ctrl+shift+Tab", first),
                                ("ctrl+shift+Tab", second)):
                session.key(window[5], keys)
                wait_for(d, "return state.active === %d && !isBusy() && "
                            "document.querySelector('.tab.active')?.dataset.id === '%d';" % (shown, shown),
                         f"{keys} showing tab {shown}")
                name = d.evaluate("return document.getElementById('docName').textContent;")
                check(names[shown] in name, f"{keys}: the tab {shown} shows {name!r}")
            screenshot_showing(d, session, os.path.join(shots, "window-tabs.png"), ".tab.active")
        print(f"welcome tour shown {shown_after * 1000:.0f} ms after the program was asked to start")


if __name__ == "__main__":
    main()
