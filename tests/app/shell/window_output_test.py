"""The output screens in the real window (WebKitWebDriver, dialogs answered
from a file): a generated PDF pseudonymised with a sealed table through the
export flow, then restored through the document screen, with the original
values found back in the restored file; the restored text copied.

usage: window_output_test.py VELMORANDIQUE PDF_FILE_PY OUT_FOLDER
"""

import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from virtual_session import VirtualSession, distinct_colours  # noqa: E402
from webdriver import Driver  # noqa: E402

PASSWORD = "mot-de-passe-fenetre"


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def write_pdf(pdf_file_py, path, lines):
    sys.path.insert(0, os.path.dirname(pdf_file_py))
    from pdf_file import write_pdf as write  # noqa: E402
    rows = "".join(f"1 0 0 1 60 {760 - i * 20} Tm ({line}) Tj\n" for i, line in enumerate(lines))
    data = ("BT /F1 12 Tf\n" + rows + "ET").encode("cp1252")
    write(path, [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
                 b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                 b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
                 b"/Contents 5 0 R >>",
                 b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"])


def wait_for(d, script, what, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if d.evaluate(script):
            return
        time.sleep(0.2)
    shown = d.evaluate("return document.getElementById('modalBody').innerText")
    raise AssertionError(f"timed out waiting for {what}: {shown}")


def click(d, css):
    element = d.command("POST", "/element", {"using": "css selector", "value": css})
    d.command("POST", f"/element/{next(iter(element.values()))}/click", {})


def shot(session, path):
    # The window repaints after the page changed; take the picture once it shows more than a blank.
    for _ in range(30):
        session.screenshot(path)
        if distinct_colours(path, (session.width, session.height, 0, 0)) > 8:
            return
        time.sleep(0.3)


def main():
    program, pdf_file_py, out = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(out, exist_ok=True)
    with VirtualSession() as session:
        work = session.path("documents")
        os.makedirs(work)
        source = os.path.join(work, "contrat.pdf")
        write_pdf(pdf_file_py, source, ["Contrat signe par M. Jean Zorbec le 12/03/2024.",
                                        "Courriel : jean.zorbec@exemple.fr"])
        exported = os.path.join(work, "contrat-pseudonymise.pdf")
        answers, log = session.path("answers.jsonl"), session.path("dialogs.jsonl")
        # The save dialog of the export; nothing else asks natively on this road.
        with open(answers, "w") as f:
            f.write(json.dumps(exported) + "\n")
        with Driver(session, program, {"VQ_DIALOG_ANSWERS": answers, "VQ_DIALOG_LOG": log}) as d:
            opened = d.run("""
                const done = arguments[arguments.length - 1];
                (async () => {
                  const r = await vq.invoke('ouvrir_document', {path: arguments[0], termes: []});
                  state.doc = r; state.analysis = r.analysis; state.active = r.id;
                  state.mode = 'pseudonymiser';
                  // The protection dialog is the tabs' own; its answer is given here.
                  const password = arguments[1];
                  window.askLotTables = async () => ({separees: true, format: 'vqtable', mot_de_passe: password});
                  done(r.analysis.detections.length);
                })().catch((e) => done('error: ' + e));
            """, source, PASSWORD, timeout=120)
            check(isinstance(opened, int) and opened > 0, f"opening: {opened}")
            d.evaluate("doExport(); return null;")
            wait_for(d, "return document.getElementById('modalBody').innerText.includes('Nouveau fichier créé')",
                     "the export's result", 120)
            result = d.evaluate("return document.getElementById('modalBody').innerText")
            check("contrat-pseudonymise-table.vqtable" in result and "protégée par votre mot de passe" in result, result)
            shot(session, os.path.join(out, "window-export-result.png"))

            # The document screen finds the table beside the file.
            d.evaluate("restoreDocument(arguments[0]); return null;", exported)
            wait_for(d, "return !!document.getElementById('rPw')", "the restore screen")
            wait_for(d, "return document.activeElement && document.activeElement.id === 'rPw'", "the focus in the field")
            element = d.command("POST", "/element", {"using": "css selector", "value": "#rPw"})
            d.command("POST", f"/element/{next(iter(element.values()))}/value", {"text": PASSWORD + "\ue007"})
            wait_for(d, "return document.getElementById('modalBody').innerText.includes(\"C'est fait\")",
                     "the restore's end", 120)
            restored = os.path.join(work, "contrat-restaure.pdf")
            text = subprocess.run(["pdftotext", restored, "-"], capture_output=True, text=True, check=True).stdout
            check("Jean Zorbec" in text and "jean.zorbec@exemple.fr" in text, text)
            plain = subprocess.run(["pdftotext", exported, "-"], capture_output=True, text=True, check=True).stdout
            check("Zorbec" not in plain, plain)
            shot(session, os.path.join(out, "window-restore-done.png"))

            # A pasted text restored with the shown document's table, copied.
            d.evaluate("restoreText(); return null;")
            wait_for(d, "return !!document.getElementById('rText')", "the text screen")
            d.evaluate("document.getElementById('rText').value = 'Signé : [PERSONNE_1]'; return null;")
            click(d, "#modalActions .btn.primary")
            wait_for(d, "return !!document.getElementById('rCopy')", "the restored text")
            check(d.evaluate("return document.getElementById('rResult').value") == "Signé : Jean Zorbec",
                  d.evaluate("return document.getElementById('rResult').value"))
            click(d, "#rCopy")
            wait_for(d, "return !document.getElementById('toast').hidden", "the copy's notice")
            toast = d.evaluate("return document.getElementById('toast').textContent")
            check(toast == "Texte copié : vous pouvez le coller où vous voulez.", toast)
        print(f"exported, restored and copied in the real window; screenshots in {out}")


if __name__ == "__main__":
    main()
