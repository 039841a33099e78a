"""A two-page PDF in the real window, on a screen of pixel ratio 2: chosen in
the scripted open dialog, its pages are rendered at the width the screen
needs and the current thumbnail follows the scroll. A screenshot is kept
beside the build for a person to look at.

usage: window_tabs_test.py PROGRAM MAKE_FIXTURES SHOT.png
"""

import json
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


def main():
    program, make_fixtures, shot = sys.argv[1], sys.argv[2], sys.argv[3]
    with VirtualSession(width=2800, height=1900) as session:
        folder = session.path("docs")
        subprocess.run([sys.executable, make_fixtures, folder], check=True)
        answers, log = session.path("answers.jsonl"), session.path("dialogs.jsonl")
        with open(answers, "w") as f:
            f.write(json.dumps([os.path.join(folder, "two.pdf")]) + "\n")
        env = {"VQ_DIALOG_ANSWERS": answers, "VQ_DIALOG_LOG": log, "GDK_SCALE": "2"}
        with Driver(session, program, env) as d:
            ratio = d.evaluate("return window.devicePixelRatio;")
            check(ratio == 2, f"the screen's ratio is {ratio}")
            d.run("const done = arguments[arguments.length - 1]; chooseFile().then(() => done(null), (e) => done(String(e)));")
            with open(log) as f:
                opened = json.loads(f.readline())
            check(opened["dialog"] == "open" and len(opened["filters"][0]["extensions"]) == 23, f"{opened}")
            wait_for(d, "return [...document.querySelectorAll('.page img')].every((i) => i.naturalWidth > 0);",
                     "both pages drawn")
            pages = d.evaluate("""
                return [...document.querySelectorAll('.page')].map((p) => ({
                  shown: p.getBoundingClientRect().width, asked: Number(p.dataset.w),
                  natural: p.querySelector('img').naturalWidth }));""")
            for page in pages:
                need = min(2400, -(-page["shown"] * 2 // 400) * 400)
                check(page["asked"] == need and page["natural"] == need,
                      f"a page {page['shown']} px wide at ratio 2 is drawn from {page['natural']} px, needs {need}")
                check(page["natural"] >= page["shown"] * 2, f"sharp: {page}")
            check(d.evaluate("return document.querySelectorAll('.thumb').length;") == 2, "two thumbnails")
            wait_for(d, "return document.querySelectorAll('.thumb img')[1].naturalWidth === 220;", "thumbnails drawn")
            current = "return [...document.querySelectorAll('.thumb')].map((t) => t.classList.contains('current'));"
            check(d.evaluate(current) == [True, False], "the first page is current")
            time.sleep(1)  # the next frame on screen
            os.makedirs(os.path.dirname(shot), exist_ok=True)
            session.screenshot(shot)
            d.evaluate("const v = document.getElementById('viewer'); v.scrollTop = v.scrollHeight;")
            wait_for(d, current.replace("return ", "const c = ") + " return c[1] && !c[0];", "the second thumbnail current")
            d.evaluate("document.getElementById('viewer').scrollTop = 0;")
            wait_for(d, current.replace("return ", "const c = ") + " return c[0] && !c[1];", "the first thumbnail current again")
    print(f"pages drawn from {[p['natural'] for p in pages]} px for {[p['shown'] for p in pages]} px at ratio 2; "
          f"screenshot: {shot}")


if __name__ == "__main__":
    main()
