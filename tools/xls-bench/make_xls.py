#!/usr/bin/python3
"""Writes an .xls workbook of ROWS rows of fictitious clients (name, e-mail,
birth date, amount, note) by way of LibreOffice, which must be installed.

Usage: make_xls.py ROWS OUT.xls
"""
import csv
import os
import random
import subprocess
import sys
import tempfile

FIRST = ["Clémence", "Jean", "Aurélie", "Mathis", "Inès", "Bastien", "Lou", "Yanis"]
LAST = ["Zorbec", "Quillard", "Vermot", "Drassin", "Pellevoix", "Morvandel", "Kerbiquet"]


def main():
    rows, out = int(sys.argv[1]), os.path.abspath(sys.argv[2])
    rng = random.Random(7)
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, os.path.splitext(os.path.basename(out))[0] + ".csv")
        with open(source, "w", newline="", encoding="utf-8") as f:
            writer = csv.writer(f)
            writer.writerow(["Nom", "Courriel", "Date de naissance", "Montant", "Note"])
            for i in range(rows):
                first, last = rng.choice(FIRST), rng.choice(LAST)
                writer.writerow([f"{first} {last}", f"{first[0].lower()}.{last.lower()}{i}@exemple.fr",
                                 f"{rng.randint(1940, 2005)}-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}",
                                 f"{rng.randint(0, 99999) / 100:.2f}", f"Dossier {i} suivi par {first}"])
        subprocess.run(["soffice", "--headless", "--norestore", f"-env:UserInstallation=file://{folder}/profil",
                        "--convert-to", "xls", "--outdir", os.path.dirname(out), source],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
