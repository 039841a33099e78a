"""One drag between two words of a PDF page in the real window (WebDriver
pointer actions): the hand selection the page makes is the one that the
arguments of the browser's drag give (the press point and the centre of the
end word, in page points). Also times a click on a tick on a document of
2,000 findings.

usage: window_selection_test.py PROGRAM MAKE_REVIEW_FIXTURES
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "shell"))
from virtual_session import VirtualSession  # noqa: E402
from webdriver import Driver, wait_for  # noqa: E402


def check(condition, message):
    if not condition:
        raise SystemExit(f"FAILED: {message}")


def open_doc(d, path):
    # Both tours count as seen, and one already shown is closed: a tour card
    # over the page would take the pointer this test moves.
    d.evaluate("markTourSeen('accueil'); markTourSeen('document'); endTour(); return null;")
    d.run("const done = arguments[arguments.length - 1]; openPath(arguments[0]).then(() => done(null));", path)
    wait_for(d, "return !!state.analysis && !isBusy();", "the document shown")
    # The welcome tour's timer may have fired while the document opened.
    d.evaluate("endTour(); return null;")


def pointer(d, steps):
    d.command("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                                                "actions": steps}]})
    d.command("DELETE", "/actions")


def main():
    program, make_fixtures = sys.argv[1], sys.argv[2]
    with VirtualSession() as session:
        folder = session.path("docs")
        subprocess.run([sys.executable, make_fixtures, folder], check=True)
        with Driver(session, program) as d:
            open_doc(d, os.path.join(folder, "lignes.pdf"))
            box = d.evaluate("const r = document.querySelector('#pages .page[data-page=\"0\"]').getBoundingClientRect();"
                             "return [r.left, r.top, r.width];")
            pointer(d, [{"type": "pointerMove", "x": int(box[0] + 5), "y": int(box[1] + 5), "origin": "viewport"}])
            words = wait_for(d, "const w = WORDS.get(`${state.active}:0`); return Array.isArray(w) ? w : null;",
                             "the page's words")
            k = box[2] / 595
            # The third and fourth words of the first line.
            first, second = words[2], words[3]

            def screen(word):
                return int(box[0] + (word[0] + word[2] / 2) * k), int(box[1] + (word[1] + word[3] / 2) * k)

            (x0, y0), (x1, y1) = screen(first), screen(second)
            pointer(d, [
                {"type": "pointerMove", "x": x0, "y": y0, "origin": "viewport"},
                {"type": "pointerDown", "button": 0},
                {"type": "pointerMove", "x": (x0 + x1) // 2, "y": y0, "origin": "viewport", "duration": 100},
                {"type": "pointerMove", "x": x1, "y": y1, "origin": "viewport", "duration": 100},
                {"type": "pointerUp", "button": 0},
            ])
            wait_for(d, "return !!document.querySelector('.catmenu');", "the category menu")
            made = d.evaluate("return state.analysis.detections.filter((d) => d.category === 'manuel')"
                              ".map((d) => ({text: d.text, start: d.char_start, end: d.char_end, rects: d.rects}));")
            check(len(made) == 1 and made[0]["text"] == "Zorblax Quintal", f"the hand selection: {made}")
            # Shift+Tab by the real key from the menu's first entry goes round
            # to its last (the view reports it as the key "Unidentified").
            d.evaluate("document.querySelector('.catmenu button').focus(); return null;")
            session.key(session.wait_window("Velmorandique")[5], "shift+Tab")
            wait_for(d, "const b = [...document.querySelectorAll('.catmenu button')];"
                        "return document.activeElement === b[b.length - 1];", "Shift+Tab round to the menu's last entry")
            d.evaluate("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));")
            wait_for(d, "return !document.querySelector('.catmenu') && !isBusy();", "the menu closed")

            # The browser's arguments for the same drag, sent directly.
            factor = 595 / box[2]
            px, py = (x0 - box[0]) * factor, (y0 - box[1]) * factor
            end = [second[0] + second[2] / 2, second[1] + second[3] / 2]
            rx, ry = (x1 - box[0]) * factor, (y1 - box[1]) * factor
            args = {"page": 0, "x": min(px, rx), "y": min(py, ry), "w": abs(rx - px), "h": abs(ry - py),
                    "depart": [px, py], "arrivee": end, "doc": d.evaluate("return state.active;")}
            answer = d.invoke("selection_manuelle", args)
            check("ok" in answer, f"{answer}")
            again = [x for x in answer["ok"][0]["detections"] if x["id"] in answer["ok"][1]]
            check([{"text": x["text"], "start": x["char_start"], "end": x["char_end"], "rects": x["rects"]}
                   for x in again] == made, f"the same selection: {again} vs {made}")

            open_doc(d, os.path.join(folder, "beaucoup.txt"))
            d.evaluate("state.closed.clear(); renderAll();")
            times = d.evaluate("""
                const out = [];
                for (let i = 0; i < 7; i++) {
                  const box = document.querySelector('#groups .item input[data-act=tick]');
                  const t0 = performance.now();
                  box.click();
                  out.push(performance.now() - t0);
                }
                return [state.analysis.detections.length, out.sort((a, b) => a - b)];""")
    print(f"drag between two words: '{made[0]['text']}', same selection as the browser's arguments; "
          f"tick to redraw on {times[0]} findings: median {times[1][3]:.1f} ms "
          f"(min {times[1][0]:.1f}, max {times[1][6]:.1f})")


if __name__ == "__main__":
    main()
