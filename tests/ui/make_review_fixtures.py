#!/usr/bin/python3
"""Small documents for the browser tests of the review tools, written with the
standard library only (the writers of make_fixtures.py).

Usage: make_review_fixtures.py FOLDER

Writes into FOLDER: lignes.pdf (four lines of text and a grey picture below
them), paragraphes.txt (two paragraphs), trois.csv (three cells a line),
dates.xlsx (rows 1 and 2 empty, the header row in row 3 and five dates in
column B, two of them unreadable), onglet.xlsx (a sheet whose name holds a user
term), beaucoup.txt (2,000 findings).
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "vq-doc", "bench"))
from make_fixtures import pdf_text, xlsx  # noqa: E402
from pdf_file import write_pdf  # noqa: E402


def pdf_with_picture(path, lines):
    """One A4 page: the lines from the top (12 pt, 16 pt apart) and a grey
    picture of 200 x 100 pt at x 60, y 300 from the top, without any text."""
    width, height = 595, 842
    stream = b"BT /F1 12 Tf 60 %d Td 16 TL " % (height - 80)
    stream += b"".join(b"(" + pdf_text(line) + b") Tj T* " for line in lines) + b"ET "
    stream += b"q 200 0 0 100 60 %d cm /Im1 Do Q" % (height - 400)
    pixels = bytes([120, 120, 120]) * 4
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources << /Font << /F1 3 0 R >> "
        b"/XObject << /Im1 6 0 R >> >> /Contents 4 0 R >>" % (width, height),
        b"<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        b"/Length %d >>\nstream\n" % len(pixels) + pixels + b"\nendstream",
    ]
    write_pdf(path, objects)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)  # noqa: E731
    pdf_with_picture(p("lignes.pdf"), [
        "Le locataire Zorblax Quintal occupe le logement",
        "depuis le premier janvier avec son voisin",
        "Xandor Brunel qui garde les clefs du local",
        "et signe ce bail en deux exemplaires.",
    ])
    with open(p("paragraphes.txt"), "w", encoding="utf-8") as f:
        f.write("M. Jean Dupont habite à Lyon depuis longtemps.\n")
        f.write("Le dossier Orphée reste ouvert.\n")
    with open(p("trois.csv"), "w", encoding="utf-8") as f:
        f.write("code;ville;note\n")
        f.write("A1;Lyon;rappeler Zéphyrin demain\n")
    xlsx(p("dates.xlsx"), [("Suivi", False, [
        [], [], ["Code", "Date", "Note"],
        ["V1", "02/06/1985", "rien"], ["V2", "14/07/1990", "rien"], ["V3", "bientôt", "rien"],
        ["V4", "01/01/2001", "rien"], ["V5", "inconnue", "rien"],
    ])])
    xlsx(p("onglet.xlsx"), [("Relevé Zo du trimestre 2024", False, [["Note"], ["rien"]])])
    with open(p("beaucoup.txt"), "w", encoding="utf-8") as f:
        for i in range(1000):
            f.write(f"Ligne {i} : écrire à agent{i}@exemple.fr ou appeler le 01 23 45 {i // 100:02d} {i % 100:02d}.\n")


if __name__ == "__main__":
    main()
