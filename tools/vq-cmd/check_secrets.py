#!/usr/bin/python3
"""Passwords never leave vq-cmd: a PDF exported, its table saved sealed,
opened with a wrong password, with the password given as a number, then with
the right one, and the PDF exported again with sealed tables of its own. No
line the tool writes, standard error included, holds any of the passwords
(the lines carrying the document's own text aside).

Usage: check_secrets.py VQ_CMD MAKE_SAMPLE_PY
"""
import json
import os
import subprocess
import sys
import tempfile

SECRETS = ["Kestrel-table-1", "Mauvais-mot-2", "12345678", "Tables-scellees-3", "87654321"]


def main():
    tool, make_sample = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        pdf = os.path.join(work, "lettre.pdf")
        subprocess.run([sys.executable, make_sample, pdf], check=True)
        table = os.path.join(work, "lettre-table.vqtable")
        out = os.path.join(work, "sorties")
        os.mkdir(out)
        proc = subprocess.Popen([tool], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True)
        answers = {}
        lines = []

        def ask(seq, cmd, args):
            proc.stdin.write(json.dumps({"seq": seq, "cmd": cmd, "args": args}) + "\n")
            proc.stdin.flush()
            while seq not in answers:
                line = proc.stdout.readline()
                assert line, "vq-cmd ended early"
                lines.append(line)
                record = json.loads(line)
                answers[record.get("seq")] = record
            return answers[seq]

        opened = ask(1, "ouvrir_document", {"path": pdf})["ok"]
        ids = [d["id"] for d in opened["analysis"]["detections"] if d["enabled"]]
        ask(2, "exporter", {"ids": ids, "mode": "pseudonymiser", "destination": os.path.join(work, "p.pdf")})
        assert "ok" in answers[2], answers[2]
        assert ask(3, "enregistrer_table", {"destination": table, "motDePasse": SECRETS[0]}) == {"seq": 3, "ok": None}
        assert ask(4, "ouvrir_table", {"path": table, "motDePasse": SECRETS[1]})["err"] == \
            "Mot de passe incorrect, ou fichier modifié."
        assert ask(5, "ouvrir_table", {"path": table, "motDePasse": int(SECRETS[2])})["err"] == \
            "command `ouvrir_table`: argument `motDePasse`: expected a string"
        assert ask(6, "ouvrir_table", {"path": table, "motDePasse": SECRETS[0]})["ok"]["entries"] > 0
        tables = {"separees": True, "format": "vqtable", "mot_de_passe": SECRETS[3]}
        items = ask(7, "exporter_tous", {"choix": [{"id": 1, "ids": ids}], "mode": "pseudonymiser",
                                         "dossier": out, "tables": tables})["ok"]
        assert items[0]["ok"] and items[0]["table"], items
        bad = {"separees": True, "format": "vqtable", "mot_de_passe": int(SECRETS[4])}
        assert ask(8, "exporter_tous", {"choix": [], "mode": "pseudonymiser", "dossier": out, "tables": bad})["err"] \
            == "command `exporter_tous`: argument `tables`: expected a TablesChoice"
        rest, errors = proc.communicate("")
        lines.append(rest)
        assert proc.returncode == 0
    # The opening and the first export answer with the document's own text,
    # whose numbers may hold any digits; every other line, and standard
    # error, is searched.
    kept = [line for line in "".join(lines).splitlines()
            if not line.startswith('{"seq":1,') and not line.startswith('{"seq":2,')]
    written = "\n".join(kept) + errors
    for secret in SECRETS:
        assert secret not in written, "a password reached the output"
    print("vq-cmd secrets: %d lines, none holds a password" % len(lines))


if __name__ == "__main__":
    main()
