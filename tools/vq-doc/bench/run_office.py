#!/usr/bin/python3
"""Seconds of vq-doc's analysis, export (both modes; each export analyses
the file first) and restore of the pseudonymised output with its table, of
a generated Word document and workbook,
against LibreOffice converting the same file in the same run (the ratio is
the figure to watch): `soffice --headless --convert-to txt` for the Word
document, `--convert-to csv` for the workbook, each timed after one warm-up
conversion with the same private profile.

Usage: run_office.py VQ_DOC [PAGES [ROWS]]    (300 pages and 10,000 rows by default)
"""
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def timed(argv):
    start = time.perf_counter()
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start, done.stdout


def soffice(work, profile, source, target):
    out = os.path.join(work, "soffice-" + target)
    argv = ["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + profile,
            "--convert-to", target, "--outdir", out, source]
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)  # warm-up
    seconds, _ = timed(argv)
    return seconds


def main():
    tool = sys.argv[1]
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    rows = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
    with tempfile.TemporaryDirectory() as work:
        profile = os.path.join(work, "profile")
        docx = os.path.join(work, "bench.docx")
        xlsx = os.path.join(work, "bench.xlsx")
        subprocess.run([sys.executable, os.path.join(HERE, "make_office.py"), "docx", str(pages), docx], check=True)
        subprocess.run([sys.executable, os.path.join(HERE, "make_office.py"), "xlsx", str(rows), xlsx], check=True)
        results = []
        for name, path, target, size in (("docx", docx, "txt", f"{pages} pages"),
                                         ("xlsx", xlsx, "csv", f"{rows * 10} cells")):
            reference = soffice(work, profile, path, target)
            seconds, out = timed([tool, "analyse", path])
            analysis = json.loads(out)
            note = f"{len(analysis['blocks'])} blocks, {len(analysis['detections'])} findings"
            results.append((f"analyse {name} ({size})", seconds, reference, target, note))
            table = os.path.join(work, f"table-{name}.json")
            for mode in ("masquer", "pseudonymiser"):
                output = os.path.join(work, f"{mode}.{name}")
                keep = ["--table", table] if mode == "pseudonymiser" else []
                seconds, out = timed([tool, "export", path, mode, output] + keep)
                exported = json.loads(out)
                note = (f"written {str(exported['written']).lower()}, "
                        f"{exported['verification']['checked_values']} values checked, "
                        f"{exported['report']['zones']} zones")
                results.append((f"export {mode} {name}", seconds, reference, target, note))
            restored = os.path.join(work, f"restaure.{name}")
            seconds, out = timed([tool, "restore", os.path.join(work, f"pseudonymiser.{name}"), table, restored])
            outcome = json.loads(out)
            note = f"{outcome['replaced']} replaced, {len(outcome['unknown'])} unknown"
            results.append((f"restore {name}", seconds, reference, target, note))
    for name, seconds, reference, target, note in results:
        print(f"{name:30} {seconds:7.2f} s   soffice --convert-to {target} {reference:6.2f} s   "
              f"{seconds / reference:5.2f} x soffice   {note}")


if __name__ == "__main__":
    main()
