#!/usr/bin/python3
"""Small documents for the browser tests of tabs and views, written with the
standard library only.

Usage: make_fixtures.py FOLDER

Writes into FOLDER: one.pdf (one page), two.pdf (two pages), landscape.pdf,
guess.pdf (a name guessed without a title), photo.png, lettre.docx,
classeur.xlsx (a sheet of 2,500 rows, a hidden sheet, a sheet of 70 columns),
lignes.csv (three cells a line), notes.txt (an emoji before a finding, markup
characters), blanc.txt (white space only), abime.pdf (unreadable).
"""
import os
import struct
import sys
import zipfile
import zlib
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "vq-doc", "bench"))
from pdf_file import write_pdf  # noqa: E402


def pdf_text(text):
    return text.encode("cp1252").replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)")


def text_pdf(path, pages, size=(595, 842)):
    """`pages`: one list of lines per page."""
    width, height = size
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None,
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    kids = []
    for lines in pages:
        stream = b"BT /F1 12 Tf 60 %d Td 16 TL " % (height - 80)
        stream += b"".join(b"(" + pdf_text(line) + b") Tj T* " for line in lines) + b"ET"
        content = len(objects) + 1
        objects.append(b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream")
        kids.append(b"%d 0 R" % (len(objects) + 1))
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources << /Font << /F1 3 0 R >> >> "
                       b"/Contents %d 0 R >>" % (width, height, content))
    objects[1] = b"<< /Type /Pages /Kids [" + b" ".join(kids) + b"] /Count %d >>" % len(kids)
    write_pdf(path, objects)


def png(path, width, height):
    rows = b"".join(b"\x00" + bytes([230, 235, 245]) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
TYPES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types '
         'xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>{}</Types>')
ROOT_RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships '
             'xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" '
             f'Type="{R}/officeDocument" Target="{{}}"/></Relationships>')


def package(path, parts):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts:
            z.writestr(zipfile.ZipInfo(name, (1980, 1, 1, 0, 0, 0)), data.encode("utf-8"),
                       compress_type=zipfile.ZIP_DEFLATED)


def docx(path, paragraphs):
    w = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
    body = "".join(f'<w:p><w:r><w:t xml:space="preserve">{escape(p)}</w:t></w:r></w:p>' for p in paragraphs)
    main = "application/vnd.openxmlformats-officedocument.wordprocessingml"
    package(path, [
        ("[Content_Types].xml", TYPES.format(f'<Override PartName="/word/document.xml" ContentType="{main}.document.main+xml"/>')),
        ("_rels/.rels", ROOT_RELS.format("word/document.xml")),
        ("word/document.xml", f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {w}><w:body>'
                              f'{body}</w:body></w:document>'),
    ])


def col(n):
    name = ""
    while n > 0:
        n, r = divmod(n - 1, 26)
        name = chr(65 + r) + name
    return name


def xlsx(path, sheets):
    """`sheets`: (name, hidden, rows) with rows a list of lists of texts or numbers."""
    main = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    shared, index = [], {}

    def s(text):
        if text not in index:
            index[text] = len(shared)
            shared.append(text)
        return index[text]

    parts, entries, rels, overrides = [], [], [], []
    ml = "application/vnd.openxmlformats-officedocument.spreadsheetml"
    for i, (name, hidden, rows) in enumerate(sheets, start=1):
        lines = []
        for r, row in enumerate(rows, start=1):
            cells = []
            for c, value in enumerate(row, start=1):
                ref = f"{col(c)}{r}"
                if isinstance(value, str):
                    cells.append(f'<c r="{ref}" t="s"><v>{s(value)}</v></c>')
                else:
                    cells.append(f'<c r="{ref}"><v>{value}</v></c>')
            lines.append(f'<row r="{r}">' + "".join(cells) + "</row>")
        parts.append((f"xl/worksheets/sheet{i}.xml", f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                      f'<worksheet {main}><sheetData>' + "".join(lines) + "</sheetData></worksheet>"))
        state = ' state="hidden"' if hidden else ""
        entries.append(f'<sheet name="{escape(name)}" sheetId="{i}"{state} r:id="rId{i}"/>')
        rels.append(f'<Relationship Id="rId{i}" Type="{R}/worksheet" Target="worksheets/sheet{i}.xml"/>')
        overrides.append(f'<Override PartName="/xl/worksheets/sheet{i}.xml" ContentType="{ml}.worksheet+xml"/>')
    n = len(sheets)
    rels.append(f'<Relationship Id="rId{n + 1}" Type="{R}/sharedStrings" Target="sharedStrings.xml"/>')
    overrides.append(f'<Override PartName="/xl/workbook.xml" ContentType="{ml}.sheet.main+xml"/>')
    overrides.append(f'<Override PartName="/xl/sharedStrings.xml" ContentType="{ml}.sharedStrings+xml"/>')
    sst = f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><sst {main} count="{len(shared)}" ' \
          f'uniqueCount="{len(shared)}">' + "".join(f"<si><t>{escape(t)}</t></si>" for t in shared) + "</sst>"
    package(path, [
        ("[Content_Types].xml", TYPES.format("".join(overrides))),
        ("_rels/.rels", ROOT_RELS.format("xl/workbook.xml")),
        ("xl/workbook.xml", f'<workbook {main} xmlns:r="{R}"><sheets>' + "".join(entries) + "</sheets></workbook>"),
        ("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
                                       'relationships">' + "".join(rels) + "</Relationships>"),
        *parts,
        ("xl/sharedStrings.xml", sst),
    ])


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)  # noqa: E731
    text_pdf(p("one.pdf"), [["Contrat de bail", "Signé par M. Jean Dupont le 12/03/2024."]])
    text_pdf(p("two.pdf"), [["Première page : M. Jean Dupont, 12 rue des Lilas, 75011 Paris."],
                            ["Seconde page : Mme Claire Martin, IBAN FR76 3000 6000 0112 3456 7890 189."]])
    text_pdf(p("landscape.pdf"), [["Tableau en paysage pour M. Paul Durand."]], size=(842, 595))
    text_pdf(p("guess.pdf"), [["Compte rendu de la réunion", "Présents : Jean ZORBEC et Marie QUESSAC."]])
    png(p("photo.png"), 320, 200)
    docx(p("lettre.docx"), ["Madame, Monsieur,", "Je soussigné M. Jean Dupont, demeurant 12 rue des Lilas à Paris."])
    clients = [["Code", "Statut", "Valeur"]] + [[f"C{r}", "actif", r] for r in range(2, 2501)]
    clients[4] = ["Dupont", "Claire", "jean.dupont@exemple.fr"]
    wide = [[f"Col{c}" for c in range(1, 71)], [c for c in range(1, 71)]]
    xlsx(p("classeur.xlsx"), [("Clients", False, clients), ("Archives", True, [["Note"], ["Appeler M. Jean Dupont"]]),
                              ("Large", False, wide)])
    with open(p("lignes.csv"), "w", encoding="utf-8") as f:
        f.write("nom;email;ville\n")
        f.write("Dupont;jean.dupont@exemple.fr;Lyon\n")
        f.write("Martin;claire.martin@exemple.fr;Nantes\n")
    with open(p("notes.txt"), "w", encoding="utf-8") as f:
        f.write("Réunion 📅 avec jean.dupont@exemple.fr demain.\n")
        f.write("Balises <b>gras</b> & \"guillemets\" restent du texte.\n")
    with open(p("blanc.txt"), "w", encoding="utf-8") as f:
        f.write("   \n\n   \n")
    with open(p("abime.pdf"), "wb") as f:
        f.write(b"%PDF-1.4\nceci n'est pas un PDF\n")
    with open(p("casse.docx"), "wb") as f:
        f.write(b"PK\x03\x04 pas un paquet")


if __name__ == "__main__":
    main()
