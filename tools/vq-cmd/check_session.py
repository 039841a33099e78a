#!/usr/bin/python3
"""One vq-cmd session end to end: catalogues; a generated PDF and a text file
opened, switched, re-analysed and closed; an unknown name, bad arguments and
a bad line. Every line must be whole JSON, answered once per request.

Usage: check_session.py VQ_CMD MAKE_SAMPLE_PY
"""
import json
import os
import subprocess
import sys
import tempfile


def main():
    tool, make_sample = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        pdf = os.path.join(work, "lettre.pdf")
        subprocess.run([sys.executable, make_sample, pdf], check=True)
        text = os.path.join(work, "note.txt")
        with open(text, "w", encoding="utf-8") as f:
            f.write("Rendez-vous avec Madame Camille Zorbec, code Kestrel.\n")
        requests = [
            {"seq": 1, "cmd": "profils"},
            {"seq": 2, "cmd": "types_documents", "args": {}},
            {"seq": 3, "cmd": "ouvrir_document", "args": {"path": pdf}},
            {"seq": 4, "cmd": "ouvrir_document", "args": {"path": text, "termes": []}},
        ]
        later = [
            {"seq": 5, "cmd": "activer_document", "args": {"id": 1}},
            {"seq": 6, "cmd": "definir_termes", "args": {"terms": ["Zorbec"]}},
            {"seq": 7, "cmd": "activer_document", "args": {"id": 2}},
            {"seq": 8, "cmd": "definir_termes", "args": {"terms": ["  Kestrel  ", " "]}},
            {"seq": 9, "cmd": "fermer_document", "args": {"id": 2}},
            {"seq": 10, "cmd": "retirer_selection", "args": {"id": "m1"}},
            {"seq": 11, "cmd": "Profils"},
            {"seq": 12, "cmd": "activer_document", "args": {"id": "1"}},
        ]
        lines = [json.dumps(r) for r in requests]
        # Openings are tasks: the requests that depend on them are sent once
        # they have answered.
        proc = subprocess.Popen([tool, "--resources", os.path.join(work, "none")], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, text=True)
        answers = {}
        out_lines = []

        def send(line):
            proc.stdin.write(line + "\n")
            proc.stdin.flush()

        def read_until(seqs):
            while not seqs <= answers.keys():
                line = proc.stdout.readline()
                assert line.endswith("\n"), "cut line: %r" % line
                out_lines.append(line)
                record = json.loads(line)
                assert record.get("seq") not in answers or record.get("seq") is None, line
                answers[record.get("seq")] = record

        for line in lines[:3]:
            send(line)
        read_until({1, 2, 3})
        send(lines[3])
        read_until({4})
        for r in later:
            send(json.dumps(r))
            read_until({r["seq"]})
        send('{"seq":13,"cmd":"activer_document","args":{"id":1,"id":2}}')
        read_until({13})
        send("pas du JSON")
        read_until({None})
        send('{"seq":14,"cmd":"ouvrir_exemple"}')
        proc.stdin.close()
        for line in proc.stdout:
            out_lines.append(line)
            record = json.loads(line)
            answers[record.get("seq")] = record
        assert proc.wait() == 0

    def ok(seq):
        assert "ok" in answers[seq], answers[seq]
        return answers[seq]["ok"]

    assert len(ok(1)) == 19 and len(ok(2)) == 10
    first, second = ok(3), ok(4)
    assert (first["id"], first["name"], first["already"], first["example"]) == (1, "lettre.pdf", False, False)
    assert first["analysis"]["format"] == "pdf"
    categories = {d["category"] for d in first["analysis"]["detections"]}
    assert {"personne", "iban", "nir", "email"} <= categories, categories
    assert (second["id"], second["name"]) == (2, "note.txt")
    assert ok(5) is None
    assert ok(6)["format"] == "pdf"
    assert ok(7) is None
    assert any(d["category"] == "terme" and d["text"] == "Kestrel" for d in ok(8)["detections"])
    assert ok(9) is None
    assert ok(10)["format"] == "pdf", "closing the current text made the PDF current"
    assert answers[11] == {"seq": 11, "err": "command Profils not found"}, answers[11]
    assert answers[12] == {"seq": 12, "err": "command `activer_document`: argument `id`: expected u32"}
    assert answers[13] == {"seq": 13, "err": "command `activer_document`: argument `id`: expected u32"}
    assert answers[None]["err"].startswith("ligne illisible"), answers[None]
    assert answers[14] == {"seq": 14, "err": "Le document d'exemple est introuvable dans l'application."}
    for line in out_lines:
        assert " " not in line.split('"')[0], line
    print("vq-cmd session: %d lines" % len(out_lines))


if __name__ == "__main__":
    main()
