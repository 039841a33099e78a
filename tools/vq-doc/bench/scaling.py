#!/usr/bin/python3
"""How vq-doc's export and restore of a text PDF grow with its page count:
the same short pages (LINES lines each) at every count, so that seconds per
page stay flat when the work is linear in the pages.

Usage: scaling.py VQ_DOC [LINES [PAGES ...]]   (default 20 lines; 250 1000 5000 pages)
"""
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def timed(argv):
    start = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    tool = sys.argv[1]
    lines = sys.argv[2] if len(sys.argv) > 2 else "20"
    counts = [int(n) for n in sys.argv[3:]] or [250, 1000, 5000]
    print(f"{'pages':>6} {'analyse s':>10} {'export s':>9} {'ms/page':>8} {'restore s':>10} {'ms/page':>8}")
    with tempfile.TemporaryDirectory() as work:
        for pages in counts:
            pdf = os.path.join(work, f"{pages}.pdf")
            subprocess.run([sys.executable, os.path.join(HERE, "make_pdf.py"), str(pages), pdf, "7", lines],
                           check=True)
            masked = os.path.join(work, f"{pages}-masque.pdf")
            pseudonymised = os.path.join(work, f"{pages}-pseudo.pdf")
            table = os.path.join(work, f"{pages}-table.json")
            analyse = timed([tool, "analyse", pdf])
            export = timed([tool, "export", pdf, "masquer", masked])
            subprocess.run([tool, "export", pdf, "pseudonymiser", pseudonymised, "--table", table],
                           stdout=subprocess.DEVNULL, check=True)
            restore = timed([tool, "restore", pseudonymised, table, os.path.join(work, f"{pages}-rendu.pdf")])
            print(f"{pages:6} {analyse:10.2f} {export:9.2f} {1000 * export / pages:8.2f} {restore:10.2f} "
                  f"{1000 * restore / pages:8.2f}", flush=True)


if __name__ == "__main__":
    main()
