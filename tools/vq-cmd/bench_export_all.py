#!/usr/bin/python3
"""Seconds per document of "exporter_tous" over ten open 10-page PDFs, each
with a sealed table of its own, against vq-doc's export of the same files one
by one, in the same run. The same export with one shared table (nothing
sealed) gives the sealing's share.

vq-doc's figure covers loading, analysis, build and write of each file;
vq-cmd's "open" and "export" figures split the same work, so their sum is the
one to put against vq-doc's.

Usage: bench_export_all.py VQ_CMD VQ_DOC [DOCUMENTS [PAGES [LINES]]]
    (LINES of make_pdf.py per page, 40 by default; "full" for full pages)
"""
import json
import os
import subprocess
import sys
import tempfile
import time

MAKE_PDF = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "vq-doc", "bench", "make_pdf.py")


class Session:
    def __init__(self, tool):
        self.proc = subprocess.Popen([tool], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.seq = 0

    def ask(self, cmd, args):
        self.seq += 1
        self.proc.stdin.write(json.dumps({"seq": self.seq, "cmd": cmd, "args": args}) + "\n")
        self.proc.stdin.flush()
        while True:
            record = json.loads(self.proc.stdout.readline())
            if record.get("seq") == self.seq:
                if "err" in record:
                    raise SystemExit("%s: %s" % (cmd, record["err"]))
                return record["ok"]

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


def main():
    vq_cmd, vq_doc = sys.argv[1], sys.argv[2]
    documents = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    pages = int(sys.argv[4]) if len(sys.argv) > 4 else 10
    lines = sys.argv[5] if len(sys.argv) > 5 else "40"
    with tempfile.TemporaryDirectory() as work:
        pdfs = []
        for i in range(documents):
            pdf = os.path.join(work, "doc%02d.pdf" % i)
            extra = [] if lines == "full" else [lines]
            subprocess.run([sys.executable, MAKE_PDF, str(pages), pdf, str(i + 1)] + extra, check=True)
            pdfs.append(pdf)

        start = time.perf_counter()
        for i, pdf in enumerate(pdfs):
            subprocess.run([vq_doc, "export", pdf, "pseudonymiser", os.path.join(work, "vqdoc%02d.pdf" % i)],
                           stdout=subprocess.DEVNULL, check=True)
        per_doc_vq_doc = (time.perf_counter() - start) / documents

        session = Session(vq_cmd)
        start = time.perf_counter()
        choices = []
        for pdf in pdfs:
            opened = session.ask("ouvrir_document", {"path": pdf})
            choices.append({"id": opened["id"],
                            "ids": [d["id"] for d in opened["analysis"]["detections"] if d["enabled"]]})
        per_doc_open = (time.perf_counter() - start) / documents

        def export_all(folder, tables):
            os.mkdir(folder)
            start = time.perf_counter()
            items = session.ask("exporter_tous", {"choix": choices, "mode": "pseudonymiser", "dossier": folder,
                                                  "tables": tables})
            seconds = (time.perf_counter() - start) / documents
            assert all(item["ok"] for item in items), [item["message"] for item in items if not item["ok"]]
            return seconds

        sealed = export_all(os.path.join(work, "scellees"),
                            {"separees": True, "format": "vqtable", "mot_de_passe": "banc d'essai"})
        shared = export_all(os.path.join(work, "partagee"), {"separees": False, "format": "vqtable"})
        session.close()

    print("%d documents of %d pages (%s lines a page)" % (documents, pages, lines))
    print("vq-doc export, per document:                %.3f s" % per_doc_vq_doc)
    print("vq-cmd ouvrir_document, per document:       %.3f s" % per_doc_open)
    print("exporter_tous, separate sealed tables:      %.3f s per document" % sealed)
    print("exporter_tous, one shared table:            %.3f s per document" % shared)
    print("sealing's share of the separate-table run:  %.0f %%" % (100 * max(0.0, sealed - shared) / sealed))
    print("open + export, per document, against vq-doc: %.2f" % ((per_doc_open + sealed) / per_doc_vq_doc))


if __name__ == "__main__":
    main()
