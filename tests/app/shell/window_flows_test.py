"""The real window driven through WebKitWebDriver: the page's channel to the
commands, its events and dialogs, and what the window refuses to load.

usage: window_flows_test.py VELMORANDIQUE MAKE_PDF
"""

import base64
import http.server
import json
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from virtual_session import VirtualSession  # noqa: E402
from webdriver import Driver  # noqa: E402

PAGE = "app://localhost/index.html"


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def commands(d):
    profiles = d.invoke("profils")
    check(len(profiles.get("ok", [])) == 19, f"profils: {str(profiles)[:200]}")
    missing = d.invoke("activer_document", {})
    check(missing == {"err": "command `activer_document`: missing argument `id`"}, missing)
    unknown = d.invoke("pas_une_commande")
    check(unknown == {"err": "command pas_une_commande not found"}, unknown)
    # A task: the sample opens on a worker, with the engine bound at start-up.
    opened = d.invoke("ouvrir_exemple", {}, timeout=120)
    check("ok" in opened and opened["ok"]["id"] == 1, str(opened)[:300])


def events(d, session):
    work = session.path("lot")
    os.makedirs(os.path.join(work, "out"))
    files = []
    for name in ("a.txt", "b.txt"):
        path = os.path.join(work, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write("Courrier de M. Jean Zorbec, jean.zorbec@example.org.\n")
        files.append(path)
    args = {"fichiers": files, "dossier": os.path.join(work, "out"), "mode": "masquer", "termes": []}
    heard = d.run("""
        const [args, done] = arguments;
        const heard = [];
        window.vq.listen('lot-progression', (p) => heard.push(p.index + '/' + p.total)).then(async (unlisten) => {
          await window.vq.invoke('lancer_lot', args);
          await new Promise((r) => setTimeout(r, 200));
          unlisten();
          const before = heard.length;
          await window.vq.invoke('lancer_lot', args);
          await new Promise((r) => setTimeout(r, 200));
          done({heard, before});
        }, (e) => done({error: String(e)}));
    """, args, timeout=120)
    check(heard.get("heard") == ["0/2", "1/2"] and heard.get("before") == 2, f"events: {heard}")


def slow_batch(d, session, make_pdf):
    work = session.path("long")
    os.makedirs(os.path.join(work, "out"))
    files = []
    for i in range(40):
        path = os.path.join(work, f"piece {i:02d}.pdf")
        subprocess.run([sys.executable, make_pdf, "4", path, str(i + 10), "40"], check=True)
        files.append(path)
    args = {"fichiers": files, "dossier": os.path.join(work, "out"), "mode": "masquer", "termes": []}
    # While the batch holds the engine, between its first and third files:
    # frames keep coming, a page render asked meanwhile waits for the batch,
    # and the stop answers at once.
    result = d.run("""
        const [args, done] = arguments;
        let frames = 0;
        let counting = false;
        const count = () => { frames++; if (counting) requestAnimationFrame(count); };
        let heard = 0;
        let reached;
        const first = new Promise((r) => { reached = r; });
        let third;
        const thirdHeard = new Promise((r) => { third = r; });
        window.vq.listen('lot-progression', () => {
          heard++;
          if (heard === 1) reached();
          if (heard === 3) third();
        }).then(async (unlisten) => {
          const batch = window.vq.invoke('lancer_lot', args);
          await first;
          counting = true;
          requestAnimationFrame(count);
          let renderedAt = null;
          const render = window.vq.invoke('rendu_page', {doc: 1, page: 0, largeur: 200})
            .then((v) => { renderedAt = performance.now(); return v; });
          const from = performance.now();
          await thirdHeard;
          const span = performance.now() - from;
          const framesDuringBatch = frames;
          const asked = performance.now();
          await window.vq.invoke('arreter_lot', {});
          const stopMs = performance.now() - asked;
          const summary = await batch;
          const picture = await render;
          counting = false;
          unlisten();
          done({framesDuringBatch, span, renderedBeforeStop: renderedAt < asked, stopMs,
                statuses: summary.items.map((i) => i.status), picture: picture.slice(0, 22)});
        });
    """, args, timeout=240)
    # At least ten frames a second while the batch runs (sixty when idle).
    check(result["framesDuringBatch"] >= max(2, result["span"] / 100), f"the window froze: {result}")
    check(not result["renderedBeforeStop"], f"the render did not wait for the batch: {result}")
    check(result["stopMs"] < 500, f"arreter_lot took {result['stopMs']} ms")
    statuses = result["statuses"]
    check(statuses[:3] == ["ok"] * 3 and statuses[-1] == "annule", statuses)
    check(result["picture"] == "data:image/png;base64,", result["picture"])


def wheel(d, session):
    """Ctrl+wheel reaches the page and the view's own zoom never acts."""
    window = session.wait_window("Velmorandique")
    d.evaluate("window.wheels = []; window.widthBefore = window.innerWidth;"
               "addEventListener('wheel', (e) => wheels.push([e.ctrlKey, Math.sign(e.deltaY)]));")
    subprocess.run(["xdotool", "mousemove", "--window", str(window[5]), "600", "400", "keydown", "ctrl",
                    "click", "4", "click", "4", "keyup", "ctrl"], env=session.env, timeout=20, check=True)
    time.sleep(0.5)
    got = d.evaluate("return [wheels, innerWidth === widthBefore, devicePixelRatio];")
    check(got[0] and all(w == [True, -1] for w in got[0]), f"wheel events: {got}")
    check(got[1] and got[2] == 1, f"the view zoomed: {got}")


def program_pid(session):
    """The application started by the driver on this session's display."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")
            with open(f"/proc/{entry}/environ", "rb") as f:
                environ = f.read().split(b"\0")
        except OSError:
            continue
        if argv[0].endswith(b"velmorandique") and b"--automation" in argv and \
                ("DISPLAY=" + session.env["DISPLAY"]).encode() in environ:
            return int(entry)
    return None


def quit_during_batch(d, session):
    """Ctrl+Q while a batch runs: the window goes at once, the file under
    way is finished, the rest is not started, and nothing half-written
    stays."""
    work = session.path("long")
    out = os.path.join(work, "out-quit")
    os.makedirs(out)
    files = sorted(os.path.join(work, n) for n in os.listdir(work) if n.endswith(".pdf"))
    pid = program_pid(session)
    check(pid is not None, "the program was not found")
    d.run("""
        const [args, done] = arguments;
        window.vq.listen('lot-progression', () => done(true)).then(() => { window.vq.invoke('lancer_lot', args); });
    """, {"fichiers": files, "dossier": out, "mode": "masquer", "termes": []}, timeout=120)
    window = session.wait_window("Velmorandique")
    asked = time.monotonic()
    session.key(window[5], "ctrl+q")
    while any(w[0] == "Velmorandique" for w in session.windows()) and time.monotonic() - asked < 10:
        time.sleep(0.05)
    closed = time.monotonic() - asked
    check(closed < 3, f"the window took {closed:.1f} s to close")
    while os.path.exists(f"/proc/{pid}") and time.monotonic() - asked < 60:
        time.sleep(0.1)
    check(not os.path.exists(f"/proc/{pid}"), "the program did not end")
    written = sorted(os.listdir(out))
    check(0 < len(written) < len(files), f"{len(written)} of {len(files)} files written")
    for name in written:
        check(name.endswith(".pdf"), f"left in the folder: {name}")
        with open(os.path.join(out, name), "rb") as f:
            data = f.read()
        check(data.startswith(b"%PDF-") and b"%%EOF" in data[-64:], f"{name} is not whole")
    return closed


def dialogs(d, answers, log):
    with open(answers, "w") as f:
        f.write('["/tmp/a.pdf", "/tmp/b.pdf"]\n"/tmp/sortie.pdf"\ntrue\n')
    got = d.run("""
        const done = arguments[arguments.length - 1];
        (async () => {
          const open = await window.vq.dialog.open({multiple: true, title: 'Ouvrir des documents',
            filters: [{name: 'Documents', extensions: ['pdf', 'docx']}]});
          const save = await window.vq.dialog.save({defaultPath: '/tmp/sortie.pdf'});
          const yes = await window.vq.dialog.ask('Continuer ?', {title: 'Velmorandique'});
          const empty = await window.vq.dialog.ask('Encore ?', {okLabel: 'Exporter', cancelLabel: 'Annuler'});
          await window.vq.dialog.message('Terminé.', {kind: 'info'});
          done({open, save, yes, empty});
        })().catch((e) => done({error: String(e)}));
    """)
    check(got == {"open": ["/tmp/a.pdf", "/tmp/b.pdf"], "save": "/tmp/sortie.pdf", "yes": True, "empty": False}, got)
    with open(log) as f:
        lines = [json.loads(line) for line in f]
    check([(e["dialog"], e["labels"], e["answer"]) for e in lines] == [
        ("open", [], ["/tmp/a.pdf", "/tmp/b.pdf"]), ("save", [], "/tmp/sortie.pdf"), ("ask", ["Oui", "Non"], True),
        ("ask", ["Exporter", "Annuler"], False), ("message", ["OK"], None)],
        lines)
    check(lines[0]["filters"] == [{"name": "Documents", "extensions": ["pdf", "docx"]}] and
          lines[0]["title"] == "Ouvrir des documents" and lines[4]["kind"] == "info" and
          lines[4]["text"] == "Terminé.", lines)


class Recorder(http.server.BaseHTTPRequestHandler):
    asked = []

    def do_GET(self):  # noqa: N802 - the handler's name
        Recorder.asked.append(self.path)
        self.send_response(404)
        self.end_headers()

    def log_message(self, *args):
        pass


def security(d, session):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Recorder)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    remote = f"http://127.0.0.1:{server.server_address[1]}"
    try:
        for target in ("https://example.org/", remote + "/page.html", "app://other/index.html",
                       "file:///etc/hostname"):
            d.evaluate("location.href = arguments[0];", target)
            time.sleep(0.7)
            check(d.url() == PAGE, f"{target} was loaded: {d.url()}")
        opened = d.evaluate("return window.open('app://localhost/index.html') === null;")
        time.sleep(0.5)
        handles = d.command("GET", "/window/handles")
        check(opened and len(handles) == 1, f"window.open made {handles}")
        dot = base64.b64encode(bytes.fromhex(
            "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
            "1f15c4890000000d49444154789c6360f8cfc0f01f0005000201e221bc330000000049454e44ae426082")).decode()
        images = d.run("""
            const [remote, dot, done] = arguments;
            const load = (src) => new Promise((r) => {
              const img = new Image();
              img.onload = () => r(img.naturalWidth);
              img.onerror = () => r(0);
              img.src = src;
              setTimeout(() => r(-1), 5000);
            });
            Promise.all([load(remote + '/x.png'), load('data:image/png;base64,' + dot)]).then(done);
        """, remote, dot)
        check(images == [0, 1], f"images: remote, data = {images}")
        check(not [p for p in Recorder.asked if p.endswith("x.png")], f"the remote image was asked: {Recorder.asked}")
        # The policy comes with the page: inline scripts, eval and frames are refused.
        policy = d.run("""
            const done = arguments[0];
            const seen = [];
            addEventListener('securitypolicyviolation', (e) => seen.push(e.violatedDirective));
            window.inlineRan = false;
            const s = document.createElement('script');
            s.textContent = 'window.inlineRan = true;';
            document.head.appendChild(s);
            let evalRan = true;
            try { eval('1'); } catch (e) { evalRan = false; }
            const f = document.createElement('iframe');
            f.src = 'app://localhost/index.html';
            document.body.appendChild(f);
            setTimeout(() => { f.remove(); done({seen: [...new Set(seen)].sort(), inline: window.inlineRan, evalRan}); },
                       1000);
        """)
        check(not policy["inline"] and not policy["evalRan"], f"policy: {policy}")
        check("script-src" in policy["seen"] and "frame-src" in policy["seen"], f"policy: {policy}")
        # A message without this run's key runs nothing.
        folder = session.path("forged")
        os.makedirs(os.path.join(folder, "out"))
        with open(os.path.join(folder, "c.txt"), "w") as f:
            f.write("Jean Zorbec\n")
        forged = d.run("""
            const [folder, done] = arguments;
            window.webkit.messageHandlers.vq.postMessage({kind: 'invoke', name: 'lancer_lot', args: {
              fichiers: [folder + '/c.txt'], dossier: folder + '/out', mode: 'masquer', termes: []}})
              .then((v) => done('answered ' + v), (e) => done('refused ' + (e && e.message || e)));
        """, folder)
        time.sleep(0.5)
        check(forged.startswith("refused") and os.listdir(os.path.join(folder, "out")) == [], forged)
        icon = d.run("""
            const done = arguments[0];
            fetch('app://localhost/icon.png').then((r) => r.arrayBuffer()).then((b) => {
              let s = ''; for (const x of new Uint8Array(b)) s += String.fromCharCode(x); done(btoa(s));
            }, (e) => done('failed ' + e));
        """)
        # A download is refused: nothing reaches the home folder.
        d.evaluate("const a = document.createElement('a'); a.href = 'app://localhost/icon.png';"
                   "a.download = 'telechargement.png'; document.body.appendChild(a); a.click(); a.remove();")
        time.sleep(1)
        downloaded = [n for _, _, names in os.walk(session.env["HOME"]) for n in names if "telechargement" in n]
        check(not downloaded and d.url() == PAGE, f"downloaded {downloaded}, at {d.url()}")
        return icon
    finally:
        server.shutdown()


def main():
    program, make_pdf, icon_png = sys.argv[1], sys.argv[2], sys.argv[3]
    with VirtualSession() as session:
        answers, log = session.path("answers.jsonl"), session.path("dialogs.jsonl")
        started = time.time()
        with Driver(session, program, {"VQ_DIALOG_ANSWERS": answers, "VQ_DIALOG_LOG": log}) as d:
            check(d.url() == PAGE, d.url())
            paint = d.evaluate("""
                const p = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
                return p ? performance.timeOrigin + p.startTime : null;""")
            rect = d.window_rect({"width": 500, "height": 300})
            check((rect["width"], rect["height"]) == (980, 620), f"shrunk to {rect}")
            d.window_rect({"width": 1320, "height": 860})
            commands(d)
            events(d, session)
            dialogs(d, answers, log)
            slow_batch(d, session, make_pdf)
            icon = security(d, session)
            with open(icon_png, "rb") as f:
                check(icon == base64.b64encode(f.read()).decode(), f"icon.png from the page: {icon[:40]}")
            wheel(d, session)
            closed = quit_during_batch(d, session)
        print(f"window closed {closed * 1000:.0f} ms after Ctrl+Q during a batch")
        if paint:
            print(f"first contentful paint {paint - started * 1000:.0f} ms after the session was asked for")


if __name__ == "__main__":
    main()
