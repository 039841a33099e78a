#!/usr/bin/python3
"""Hostile .xls workbooks (inputs that made FreeXL crash, read out of bounds
or ask for gigabytes, found by tools/fuzz) refused with the conversion's
message by vq-doc and vq-cmd, and vq-cmd going on to open a sound workbook
afterwards: the reader runs in a child process, never in theirs.

Usage: check_hostile_xls.py VQ_DOC VQ_CMD FIXTURES_DIR TOOLS_DIR
"""
import os
import subprocess
import sys

UNREADABLE = "Ce classeur ne peut pas être lu ("
UNREADABLE_END = "). S'il est protégé par un mot de passe, retirez la protection puis réessayez."

# File, and the reason the message gives for it.
HOSTILE = [
    ("pointeur-invalide.xls", "fichier endommagé : sa lecture s'est arrêtée sur le signal 11"),
    ("lecture-hors-limites.xls", "structure du fichier endommagée"),
    ("demande-4-gio.xls", "mémoire insuffisante"),
]


def main():
    vq_doc, vq_cmd, fixtures, tools = sys.argv[1:5]
    sys.path.insert(0, os.path.join(tools, "vq-cmd"))
    from vq_cmd_client import VqCmd

    failures = []
    for name, reason in HOSTILE:
        path = os.path.join(fixtures, name)
        run = subprocess.run([vq_doc, "analyse", path], capture_output=True, text=True, timeout=300)
        expected = "vq-doc : " + UNREADABLE + reason + UNREADABLE_END
        if run.returncode != 1 or run.stderr.strip() != expected:
            failures.append(f"vq-doc {name}: status {run.returncode}, {run.stderr.strip()!r}")

    with VqCmd(vq_cmd) as cmd:
        for name, reason in HOSTILE:
            error = cmd.fail("ouvrir_document", {"path": os.path.join(fixtures, name)})
            if error != UNREADABLE + reason + UNREADABLE_END:
                failures.append(f"vq-cmd {name}: {error!r}")
        opened = cmd.call("ouvrir_document", {"path": os.path.join(fixtures, "classeur.xls")})
        sheets = [s["name"] for s in opened["analysis"]["sheets"]]
        if sheets != ["Clients", "Notes"]:
            failures.append(f"vq-cmd classeur.xls after the hostile ones: sheets {sheets}")
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("classeurs .xls hostiles refusés, vq-cmd toujours là : OK")


if __name__ == "__main__":
    main()
