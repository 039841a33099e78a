"""Exports one generated document with vq-doc in both modes and checks the
outputs with tools of their own: run_export.py VQ_DOC FILE_NAME

The documents come from make_export_fixtures.py, written to a private
folder. For each mode the export must be written and verified; the leak
checker (check_leaks.py) must find no planted value and every XML entry
must parse; LibreOffice, with a profile of this run's own, must convert the
output to PDF, where pdftotext shows a mask or a pseudonym and no planted
value. The letter whose embedded workbook holds a value of its text is
written and verified like the others: the workbook is treated too. Exits 77 (skipped) when LibreOffice or pdftotext is absent."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
MASK = "\u2588" * 6
PSEUDONYM = re.compile(r"\[[A-Z_]+_\d+\]")


def folded(text):
    text = "".join(c for c in unicodedata.normalize("NFD", text) if not unicodedata.combining(c)).casefold()
    return re.sub(r"\s+", " ", text)


def fail(text):
    print("ÉCHEC : " + text)
    sys.exit(1)


def export(vq_doc, source, mode, out):
    command = [vq_doc, "export", source, mode, out]
    run = subprocess.run(command, capture_output=True, text=True, timeout=300)
    if run.returncode != 0:
        fail("%s %s : code %d\n%s" % (os.path.basename(source), mode, run.returncode, run.stderr))
    return json.loads(run.stdout)


def pdf_text(output, work, tag):
    profile = os.path.join(work, "profil-" + tag)
    folder = os.path.join(work, "pdf-" + tag)
    os.makedirs(folder)
    # CSV and TSV files open in Calc as UTF-8 (encoding 76), split at their
    # separator; LibreOffice would otherwise read them as plain text.
    infilter = {".csv": ["--infilter=CSV:59,34,76,1"], ".tsv": ["--infilter=CSV:9,34,76,1"]}
    options = infilter.get(os.path.splitext(output)[1], [])
    run = subprocess.run(["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + profile] +
                         options + ["--convert-to", "pdf", "--outdir", folder, output],
                         capture_output=True, text=True, timeout=300)
    pdfs = [name for name in os.listdir(folder) if name.endswith(".pdf")]
    if run.returncode != 0 or not pdfs:
        fail("LibreOffice ne convertit pas %s : %s" % (output, run.stderr))
    return subprocess.run(["pdftotext", os.path.join(folder, pdfs[0]), "-"], capture_output=True, text=True,
                          check=True).stdout


def main():
    vq_doc, name = sys.argv[1], sys.argv[2]
    if not shutil.which("soffice") or not shutil.which("pdftotext"):
        print("LibreOffice ou pdftotext absent : export de bout en bout sauté")
        return 77
    work = tempfile.mkdtemp(prefix="vq-export-")
    try:
        fixtures = os.path.join(work, "documents")
        subprocess.run([sys.executable, os.path.join(HERE, "make_export_fixtures.py"), fixtures], check=True)
        with open(os.path.join(fixtures, "planted.json"), encoding="utf-8") as planted_file:
            planted = json.load(planted_file)
        source = os.path.join(fixtures, name)
        values = planted[name]
        for mode in ("masquer", "pseudonymiser"):
            out = os.path.join(work, mode + "-" + name)
            result = export(vq_doc, source, mode, out)
            if not result["written"] or not result["verification"]["ok"]:
                fail("%s %s : %s" % (name, mode, json.dumps(result, ensure_ascii=False)))
            leaks = subprocess.run([sys.executable, os.path.join(HERE, "..", "check_leaks.py"), out] + values,
                                   capture_output=True, text=True)
            if leaks.returncode != 0:
                fail("%s %s :\n%s" % (name, mode, leaks.stdout))
            text = pdf_text(out, work, mode)
            shown = folded(text)
            for value in values:
                if re.search(r"(?<!\w)" + re.escape(folded(value)) + r"(?!\w)", shown):
                    fail("%s %s : « %s » lisible dans le PDF de LibreOffice\n%s" % (name, mode, value, text))
            marker = MASK in text if mode == "masquer" else PSEUDONYM.search(text) is not None
            if not marker:
                fail("%s %s : ni masque ni pseudonyme dans le PDF de LibreOffice\n%s" % (name, mode, text))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
