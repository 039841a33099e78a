#!/usr/bin/python3
"""A batch through vq-cmd end to end: the files of a dropped folder of
generated PDFs and a text file listed, treated in mode "pseudonymiser" with
an event per file before the answer, the report saved from the Summary, the
batch table saved and one output restored from it, and a stop sent while a
longer batch runs.

Usage: check_batch_session.py VQ_CMD MAKE_PDF_PY
"""
import json
import os
import subprocess
import sys
import tempfile


class Session:
    def __init__(self, tool):
        self.proc = subprocess.Popen([tool], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.seq = 0
        self.lines = []

    def send(self, cmd, args):
        self.seq += 1
        self.proc.stdin.write(json.dumps({"seq": self.seq, "cmd": cmd, "args": args}) + "\n")
        self.proc.stdin.flush()
        return self.seq

    def read(self):
        line = self.proc.stdout.readline()
        assert line.endswith("\n"), "cut line: %r" % line
        record = json.loads(line)
        self.lines.append(record)
        return record

    def answer(self, seq):
        """The answer of `seq`, with the events that came before it."""
        events = []
        while True:
            record = self.read()
            if "event" in record:
                events.append(record)
            elif record["seq"] == seq:
                return record, events

    def call(self, cmd, args):
        record, events = self.answer(self.send(cmd, args))
        assert not events, events
        return record

    def close(self):
        self.proc.stdin.close()
        assert self.proc.wait() == 0


def main():
    tool, make_pdf = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        dropped = os.path.join(work, "reçus")
        os.makedirs(os.path.join(dropped, "ancien"))
        for i, name in enumerate(["bail.pdf", "acte.pdf"]):
            subprocess.run([sys.executable, make_pdf, "2", os.path.join(dropped, name), str(i + 1), "12"], check=True)
        note = os.path.join(dropped, "note.txt")
        with open(note, "w", encoding="utf-8") as f:
            f.write("Rendez-vous avec Madame Camille Zorbec (camille.zorbec@exemple.fr).\n")
        with open(os.path.join(dropped, "note-pseudonymise.txt"), "w") as f:
            f.write("une sortie d'un lot précédent\n")
        out = os.path.join(work, "sorties")
        os.mkdir(out)

        s = Session(tool)
        listed = s.call("lister_lot", {"chemins": [dropped]})
        files = [os.path.join(dropped, n) for n in ["acte.pdf", "bail.pdf", "note.txt"]]
        assert listed == {"seq": 1, "ok": files}, listed

        summary, events = s.answer(s.send("lancer_lot", {"fichiers": files, "dossier": out, "mode": "pseudonymiser",
                                                         "termes": []}))
        summary = summary["ok"]
        assert [e["payload"]["index"] for e in events] == [0, 1, 2], events
        assert all(e["event"] == "lot-progression" and e["payload"]["total"] == 3 for e in events)
        assert [e["payload"]["item"] for e in events] == summary["items"]
        for item in summary["items"]:
            assert item["status"] == "ok", item
            assert os.path.exists(item["output"]), item
        assert summary["items"][2]["output"] == os.path.join(out, "note-pseudonymise.txt")
        with open(summary["items"][2]["output"], encoding="utf-8") as f:
            written = f.read()
        assert "Zorbec" not in written and "[EMAIL_" in written, written
        values = {v for entry in summary["table"] for v in entry["values"]}
        assert "camille.zorbec@exemple.fr" in values, summary["table"]
        pseudonyms = [entry["pseudonym"] for entry in summary["table"]]
        assert len(pseudonyms) == len(set(pseudonyms)), "one entry per pseudonym across the batch"

        report = os.path.join(work, "rapport.csv")
        assert s.call("enregistrer_rapport_lot", {"destination": report, "resume": summary})["ok"] is None
        with open(report, "rb") as f:
            lines = f.read().split(b"\r\n")
        assert lines[0] == "\ufeffFichier;Résultat;Données détectées;Données traitées;Fichier produit;Message".encode()
        assert lines[3].startswith(b'"note.txt";"V\xc3\xa9rifi\xc3\xa9";'), lines[3]
        assert lines[3].split(b";")[4] == b'"note-pseudonymise.txt"', lines[3]
        assert lines[4:] == [b""], lines

        # The batch table, saved sealed, opened again and used to restore the
        # text file's output.
        table = os.path.join(work, "lot.vqtable")
        password = "mot de passe du lot"
        assert s.call("enregistrer_table", {"destination": table, "motDePasse": password}) == {"seq": 4, "ok": None}
        view = s.call("ouvrir_table", {"path": table, "motDePasse": password})["ok"]
        assert view["document"] == "Lot de 3 document(s)" and view["entries"] == len(summary["table"]), view
        restored = os.path.join(work, "restauree.txt")
        answer = s.call("restaurer_fichier", {"source": summary["items"][2]["output"], "destination": restored})
        assert answer["ok"]["unknown"] == [] and answer["ok"]["replaced"] >= 1, answer
        with open(restored, encoding="utf-8") as f, open(note, encoding="utf-8") as g:
            assert f.read() == g.read()

        # A stop sent once the first file is reported: a treated prefix, the
        # rest annulled.
        many = []
        for i in range(30):
            path = os.path.join(work, "long", "piece %02d.pdf" % i)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            subprocess.run([sys.executable, make_pdf, "3", path, str(i + 10), "40"], check=True)
            many.append(path)
        seq = s.send("lancer_lot", {"fichiers": many, "dossier": out, "mode": "masquer", "termes": []})
        first = s.read()
        assert first.get("event") == "lot-progression" and first["payload"]["index"] == 0, first
        stop = s.send("arreter_lot", {})
        answers, events = {}, [first]
        while seq not in answers:
            record = s.read()
            if "event" in record:
                events.append(record)
            else:
                answers[record["seq"]] = record
        assert answers[stop] == {"seq": stop, "ok": None}, answers
        statuses = [item["status"] for item in answers[seq]["ok"]["items"]]
        treated = statuses.index("annule")
        assert treated >= 1 and all(st != "annule" for st in statuses[:treated]), statuses
        assert all(st == "annule" for st in statuses[treated:]), statuses
        assert [e["payload"]["index"] for e in events] == list(range(30)), "every file has its event, in order"
        s.close()
    print("batch through vq-cmd: %d files treated before the stop" % treated)


if __name__ == "__main__":
    main()
