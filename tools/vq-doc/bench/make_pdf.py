#!/usr/bin/python3
"""A text PDF for benchmarks: PAGES pages of about 3,000 words each, with
names, addresses, dates and IBANs at a realistic density, drawn in Helvetica
by hand-written content streams (nothing but the standard library).

Usage: make_pdf.py PAGES OUT.pdf [SEED [LINES]]    (LINES per page; a full page by default)
"""
import random
import sys

from pdf_file import write_pdf

FIRST = ["Jean", "Marie", "Pierre", "Sophie", "Luc", "Claire", "Paul", "Anne", "Louis", "Julie"]
LAST = ["Zorbec", "Quessac", "Marlin", "Dufresne", "Lavigne", "Bertin", "Roussel", "Garnier", "Morel", "Fabre"]
WORDS = ("le la les des un une et de du pour avec dans sur par contrat société client dossier paiement "
         "facture montant délai article clause partie accord conditions date signature service").split()
IBANS = ["FR76 3000 6000 0112 3456 7890 189", "FR14 2004 1010 0505 0001 3M02 606"]


def line(rng):
    out = []
    while len(" ".join(out)) < 85:
        r = rng.random()
        if r < 0.02:
            out.append(f"par M. {rng.choice(FIRST)} {rng.choice(LAST)},")
        elif r < 0.03:
            out.append(f"au {rng.randint(1, 99)} rue des Lilas, 75011 Paris,")
        elif r < 0.04:
            out.append(f"le {rng.randint(1, 28):02d}/{rng.randint(1, 12):02d}/20{rng.randint(10, 24)},")
        elif r < 0.045:
            out.append("IBAN : " + rng.choice(IBANS) + ".")
        else:
            out.append(rng.choice(WORDS))
    return " ".join(out)


def escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def main():
    pages, out = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 7)
    lines = int(sys.argv[4]) if len(sys.argv) > 4 else None
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"",
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    kids = []
    for _ in range(pages):
        rows, y = [], 820.0
        while y > 20 and (lines is None or len(rows) < lines):
            rows.append(f"1 0 0 1 20 {y:.1f} Tm ({escape(line(rng))}) Tj\n")
            y -= 4.4
        data = ("BT /F1 3.6 Tf\n" + "".join(rows) + "ET").encode("cp1252")
        number = len(objects) + 1
        kids.append(f"{number} 0 R")
        objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
                       f"/Contents {number + 1} 0 R >>".encode())
        objects.append(b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream")
    objects[1] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {pages} >>".encode()
    write_pdf(out, objects)


if __name__ == "__main__":
    main()
