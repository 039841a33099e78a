"""Pseudonymises one document with vq-doc, keeping its table, restores the
output with that table and checks the restored file with tools of its own:
run_restore.py VQ_DOC FILE_NAME

FILE_NAME is one of the export test's generated documents
(../export/make_export_fixtures.py) or classeur.xls / classeur.ods, which
LibreOffice makes here from classeur.fods. The restore must know every
pseudonym; the leak checker (../check_leaks.py), turned round, must find
every planted value back, and every XML entry must parse with expat;
LibreOffice, with a profile of this run's own, must convert the restored
file to PDF. The masked output, restored with the same table, gets nothing
back. For the two workbooks, vq-doc must also show the same cells for the
.xls and the .ods. Exits 77 (skipped) when LibreOffice is absent."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK_LEAKS = os.path.join(HERE, "..", "check_leaks.py")
WORKBOOK_VALUES = ["Clémence Zorbec", "clemence.zorbec@exemple.fr", "06 12 34 56 78", "Bastien Quérel",
                   "b.querel@exemple.fr", "07 98 76 54 32"]


def fail(text):
    print("ÉCHEC : " + text)
    sys.exit(1)


def vq_doc(tool, *args):
    run = subprocess.run([tool] + list(args), capture_output=True, text=True, timeout=300)
    if run.returncode != 0:
        fail("vq-doc %s : code %d\n%s" % (" ".join(args), run.returncode, run.stderr))
    return json.loads(run.stdout)


def soffice(work, tag, target, source, options=()):
    profile = os.path.join(work, "profil-" + tag)
    folder = os.path.join(work, "sortie-" + tag)
    os.makedirs(folder)
    run = subprocess.run(["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + profile] +
                         list(options) + ["--convert-to", target, "--outdir", folder, source],
                         capture_output=True, text=True, timeout=300)
    made = [name for name in os.listdir(folder) if name.endswith("." + target)]
    if run.returncode != 0 or not made:
        fail("LibreOffice ne convertit pas %s en %s : %s" % (source, target, run.stderr))
    return os.path.join(folder, made[0])


def workbooks(tool, work, name):
    """Makes classeur.xls and classeur.ods from one flat file; both must show
    the same cells once converted."""
    made = {}
    for target in ("xls", "ods"):
        made[target] = soffice(work, "source-" + target, target, os.path.join(HERE, "classeur.fods"))
    sheets = {target: vq_doc(tool, "analyse", path)["sheets"] for target, path in made.items()}
    if sheets["xls"] != sheets["ods"]:
        fail("le .xls et le .ods ne donnent pas les mêmes cellules :\n%s\n%s" %
             (json.dumps(sheets["xls"], ensure_ascii=False), json.dumps(sheets["ods"], ensure_ascii=False)))
    return made[os.path.splitext(name)[1][1:]], WORKBOOK_VALUES


def main():
    tool, name = sys.argv[1], sys.argv[2]
    if not shutil.which("soffice"):
        print("LibreOffice absent : restauration de bout en bout sautée")
        return 77
    work = tempfile.mkdtemp(prefix="vq-restore-")
    try:
        if name in ("classeur.xls", "classeur.ods"):
            source, values = workbooks(tool, work, name)
            out_ext = "xlsx"
        else:
            fixtures = os.path.join(work, "documents")
            subprocess.run([sys.executable, os.path.join(HERE, "..", "export", "make_export_fixtures.py"), fixtures],
                           check=True)
            with open(os.path.join(fixtures, "planted.json"), encoding="utf-8") as planted_file:
                values = json.load(planted_file)[name]
            source = os.path.join(fixtures, name)
            out_ext = os.path.splitext(name)[1][1:]
        table = os.path.join(work, "table.json")
        pseudonymised = os.path.join(work, "pseudonymise." + out_ext)
        exported = vq_doc(tool, "export", source, "pseudonymiser", pseudonymised, "--table", table)
        if not exported["written"]:
            fail("%s : export non écrit %s" % (name, json.dumps(exported, ensure_ascii=False)))
        restored_path = os.path.join(work, "restaure." + out_ext)
        restored = vq_doc(tool, "restore", pseudonymised, table, restored_path)
        if restored["unknown"] or restored["replaced"] == 0:
            fail("%s : restauration %s" % (name, restored))

        leaks = subprocess.run([sys.executable, CHECK_LEAKS, restored_path] + values, capture_output=True, text=True)
        lines = leaks.stdout.splitlines()
        broken = [line for line in lines if line.startswith("XML ")]
        if broken:
            fail("%s : XML illisible après restauration\n%s" % (name, "\n".join(broken)))
        missing = [value for value in values if not any(line.endswith(": " + value) for line in lines)]
        if missing:
            fail("%s : valeurs non restaurées %s\n%s" % (name, missing, leaks.stdout))

        options = {"csv": ["--infilter=CSV:59,34,76,1"], "tsv": ["--infilter=CSV:9,34,76,1"]}.get(out_ext, [])
        soffice(work, "pdf", "pdf", restored_path, options)

        masked = os.path.join(work, "masque." + out_ext)
        vq_doc(tool, "export", source, "masquer", masked)
        again = vq_doc(tool, "restore", masked, table, os.path.join(work, "masque-restaure." + out_ext))
        if again["replaced"] != 0:
            fail("%s : une sortie masquée ne se restaure pas : %s" % (name, again))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
