#!/usr/bin/python3
"""Files per minute of a batch through vq-cmd: FILES generated text PDFs of
PAGES pages each treated by one "lancer_lot", against vq-doc exporting each
file in a process of its own (the same road without the commands; the
difference is what the batch itself costs, or saves by loading the engine
once).

Usage: batch_bench.py VQ_CMD VQ_DOC MAKE_PDF_PY [FILES [PAGES [MODE]]]
"""
import json
import os
import subprocess
import sys
import tempfile
import time


def main():
    vq_cmd, vq_doc, make_pdf = sys.argv[1:4]
    files = int(sys.argv[4]) if len(sys.argv) > 4 else 50
    pages = int(sys.argv[5]) if len(sys.argv) > 5 else 10
    mode = sys.argv[6] if len(sys.argv) > 6 else "pseudonymiser"
    with tempfile.TemporaryDirectory() as work:
        sources = []
        for i in range(files):
            path = os.path.join(work, "in", "document %02d.pdf" % i)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            subprocess.run([sys.executable, make_pdf, str(pages), path, str(i + 1)], check=True)
            sources.append(path)

        batch_out = os.path.join(work, "lot")
        os.mkdir(batch_out)
        request = json.dumps({"seq": 1, "cmd": "lancer_lot",
                              "args": {"fichiers": sources, "dossier": batch_out, "mode": mode, "termes": []}})
        start = time.perf_counter()
        done = subprocess.run([vq_cmd], input=request + "\n", capture_output=True, text=True, check=True)
        batch_seconds = time.perf_counter() - start
        records = [json.loads(line) for line in done.stdout.splitlines()]
        events = [r for r in records if "event" in r]
        (answer,) = [r for r in records if r.get("seq") == 1]
        statuses = [item["status"] for item in answer["ok"]["items"]]

        doc_out = os.path.join(work, "doc")
        os.mkdir(doc_out)
        start = time.perf_counter()
        for i, path in enumerate(sources):
            subprocess.run([vq_doc, "export", path, mode, os.path.join(doc_out, "%02d.pdf" % i), "--force"],
                           stdout=subprocess.DEVNULL, check=True)
        doc_seconds = time.perf_counter() - start

    counts = {s: statuses.count(s) for s in sorted(set(statuses))}
    print(f"{files} files of {pages} pages, mode {mode}; batch outcomes {counts}, {len(events)} events")
    for name, seconds in (("vq-cmd lancer_lot", batch_seconds), ("vq-doc export each", doc_seconds)):
        print(f"{name:20} {seconds:7.2f} s {files * 60 / seconds:8.1f} files/min")
    print(f"batch / vq-doc time: {batch_seconds / doc_seconds:.2f}")


if __name__ == "__main__":
    main()
