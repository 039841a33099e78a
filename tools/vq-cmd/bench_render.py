#!/usr/bin/python3
"""Milliseconds per page picture (rendu_page) of a generated A4 text page,
through vq-cmd, at the widths the page view asks for as it zooms.

Usage: bench_render.py VQ_CMD [CALLS]      (CALLS per width, 20 by default)
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from vq_cmd_client import VqCmd  # noqa: E402

WIDTHS = (800, 1600, 2400)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = sys.argv[1]
    calls = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    with tempfile.TemporaryDirectory() as folder:
        pdf = os.path.join(folder, "page.pdf")
        subprocess.run([sys.executable, os.path.join(HERE, "..", "vq-doc", "bench", "make_pdf.py"), "1", pdf],
                       check=True)
        with VqCmd(program) as cmd:
            doc = cmd.call("ouvrir_document", {"path": pdf})["id"]
            print(f"{'largeur':>8} {'ms/appel (médiane)':>20} {'min':>8} {'max':>8} {'Ko':>8}")
            for width in WIDTHS:
                times = []
                size = 0
                for _ in range(calls):
                    start = time.perf_counter()
                    url = cmd.call("rendu_page", {"doc": doc, "page": 0, "largeur": width})
                    times.append((time.perf_counter() - start) * 1000)
                    size = len(url)
                print(f"{width:>8} {statistics.median(times):>20.1f} {min(times):>8.1f} {max(times):>8.1f} "
                      f"{size // 1024:>8}")


if __name__ == "__main__":
    main()
