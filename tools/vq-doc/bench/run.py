#!/usr/bin/python3
"""Pages per second of vq-doc's analysis and export of a generated text PDF,
against poppler's pdftotext on the same file in the same run (the ratio is
the figure to watch).

Usage: run.py VQ_DOC [PAGES]    (PDFium from VQ_PDFIUM_DIR or the build's folder)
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
    done = subprocess.run(argv, stdout=subprocess.PIPE, check=True)
    return time.perf_counter() - start, done.stdout


def main():
    tool = sys.argv[1]
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    with tempfile.TemporaryDirectory() as work:
        pdf = os.path.join(work, "bench.pdf")
        subprocess.run([sys.executable, os.path.join(HERE, "make_pdf.py"), str(pages), pdf], check=True)
        text, _ = timed(["pdftotext", "-q", pdf, os.path.join(work, "bench.txt")])
        with open(os.path.join(work, "bench.txt"), encoding="utf-8") as f:
            words = len(f.read().split())
        rows = [("pdftotext", text, None)]
        analyse, out = timed([tool, "analyse", pdf])
        rows.append(("analyse", analyse, f"{len(json.loads(out)['detections'])} findings"))
        for mode in ("masquer", "pseudonymiser"):
            seconds, out = timed([tool, "export", pdf, mode, os.path.join(work, mode + ".pdf")])
            verification = json.loads(out)["verification"]
            rows.append((f"export {mode}", seconds,
                         f"ok {verification['ok']}, {verification['checked_values']} values checked"))
    print(f"{pages} pages, {words} words")
    for name, seconds, note in rows:
        print(f"{name:22} {seconds:7.2f} s {pages / seconds:8.1f} pages/s {seconds / text:7.1f} x pdftotext"
              + (f"   {note}" if note else ""))


if __name__ == "__main__":
    main()
