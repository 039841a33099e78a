#!/usr/bin/python3
"""Office documents for benchmarks (nothing but the standard library):

  make_office.py docx PAGES OUT.docx [SEED]   PAGES pages of about 500 words,
      with names, addresses, dates and IBANs at a realistic density, and a
      header and a footer naming the firm and the client;
  make_office.py xlsx ROWS OUT.xlsx [SEED]    a client list of ROWS rows by
      10 columns (Nom, Prénom, Téléphone, Date de naissance, Adresse, Code
      postal, Ville, Montant, Statut, Commentaire), strings shared as Excel
      writes them, numbers and dates as numbers.
"""
import random
import sys
import zipfile
from xml.sax.saxutils import escape

DATE = (1980, 1, 1, 0, 0, 0)
FIRST = ["Jean", "Marie", "Pierre", "Sophie", "Luc", "Claire", "Paul", "Anne", "Louis", "Julie", "Hélène",
         "Marc", "Élodie", "Thomas", "Camille", "Nicolas", "Léa", "Antoine", "Manon", "Hugo"]
SYLLABLES = ["mar", "ber", "tin", "gar", "nier", "lav", "igne", "rou", "ssel", "fab", "re", "mo", "rel", "du",
             "fres", "ne", "que", "ssac", "zor", "bec", "lam", "bert", "char", "pen", "tier", "vau", "tard"]
STREETS = ["rue des Lilas", "avenue Victor Hugo", "boulevard Voltaire", "rue de la Paix", "place du Marché",
           "chemin des Vignes", "allée des Tilleuls", "impasse des Roses"]
TOWNS = [("75011", "Paris"), ("69001", "Lyon"), ("13008", "Marseille"), ("31000", "Toulouse"), ("33000", "Bordeaux"),
         ("59000", "Lille"), ("44000", "Nantes"), ("67000", "Strasbourg"), ("97411", "Saint-Paul"), ("06000", "Nice")]
WORDS = ("le la les des un une et de du pour avec dans sur par contrat société client dossier paiement "
         "facture montant délai article clause partie accord conditions date signature service").split()
IBANS = ["FR76 3000 6000 0112 3456 7890 189", "FR14 2004 1010 0505 0001 3M02 606"]
CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types '
                 'xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                 '<Default Extension="xml" ContentType="application/xml"/>{}</Types>')
PACKAGE_RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships '
                'xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" '
                'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
                'Target="{}"/></Relationships>')
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def surnames(rng, count):
    names = set()
    while len(names) < count:
        names.add("".join(rng.choice(SYLLABLES) for _ in range(rng.randint(2, 3))).capitalize())
    return sorted(names)


def write_package(out, parts):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts:
            z.writestr(zipfile.ZipInfo(name, DATE), data.encode("utf-8"), compress_type=zipfile.ZIP_DEFLATED)


def sentence(rng, last):
    out = []
    while len(out) < 20:
        r = rng.random()
        if r < 0.02:
            out.append(f"M. {rng.choice(FIRST)} {rng.choice(last).upper()},")
        elif r < 0.03:
            postal, town = rng.choice(TOWNS)
            out.append(f"au {rng.randint(1, 99)} {rng.choice(STREETS)}, {postal} {town},")
        elif r < 0.04:
            out.append(f"le {rng.randint(1, 28):02d}/{rng.randint(1, 12):02d}/20{rng.randint(10, 24)},")
        elif r < 0.045:
            out.append("IBAN : " + rng.choice(IBANS) + ".")
        else:
            out.append(rng.choice(WORDS))
    text = " ".join(out)
    return text[0].upper() + text[1:] + "."


def docx(pages, out, rng):
    w = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="' + R + '"'
    last = surnames(rng, 200)
    paragraphs = []
    for page in range(pages):
        words = 0
        while words < 500:
            text = " ".join(sentence(rng, last) for _ in range(5))
            words += len(text.split())
            paragraphs.append(f'<w:p><w:r><w:t xml:space="preserve">{escape(text)}</w:t></w:r></w:p>')
        if page + 1 < pages:
            paragraphs.append('<w:p><w:r><w:br w:type="page"/></w:r></w:p>')
    body = ('<w:sectPr><w:headerReference w:type="default" r:id="rId1"/>'
            '<w:footerReference w:type="default" r:id="rId2"/></w:sectPr>')
    document = f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {w}><w:body>' \
               + "".join(paragraphs) + body + "</w:body></w:document>"
    header = f'<w:hdr {w}><w:p><w:r><w:t>Cabinet {last[0].upper()} et associés — dossier de Madame ' \
             f'Claire {last[1].upper()}</w:t></w:r></w:p></w:hdr>'
    footer = f'<w:ftr {w}><w:p><w:r><w:t>12 rue des Lilas, 75011 Paris — Tél. 01 23 45 67 89</w:t></w:r></w:p></w:ftr>'
    rels = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{R}/header" Target="header1.xml"/>'
            f'<Relationship Id="rId2" Type="{R}/footer" Target="footer1.xml"/></Relationships>')
    main = "application/vnd.openxmlformats-officedocument.wordprocessingml"
    types = CONTENT_TYPES.format(
        f'<Override PartName="/word/document.xml" ContentType="{main}.document.main+xml"/>'
        f'<Override PartName="/word/header1.xml" ContentType="{main}.header+xml"/>'
        f'<Override PartName="/word/footer1.xml" ContentType="{main}.footer+xml"/>')
    write_package(out, [("[Content_Types].xml", types), ("_rels/.rels", PACKAGE_RELS.format("word/document.xml")),
                        ("word/document.xml", document), ("word/header1.xml", header),
                        ("word/footer1.xml", footer), ("word/_rels/document.xml.rels", rels)])


def xlsx(rows, out, rng):
    main = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    last = surnames(rng, 2000)
    shared, index = [], {}

    def s(text):
        if text not in index:
            index[text] = len(shared)
            shared.append(text)
        return index[text]

    def column(i):
        return "ABCDEFGHIJ"[i]

    headers = ["Nom", "Prénom", "Téléphone", "Date de naissance", "Adresse", "Code postal", "Ville", "Montant",
               "Statut", "Commentaire"]
    lines = ['<row r="1">' + "".join(f'<c r="{column(i)}1" t="s"><v>{s(h)}</v></c>' for i, h in enumerate(headers))
             + "</row>"]
    for r in range(2, rows + 2):
        postal, town = rng.choice(TOWNS)
        name = rng.choice(last).upper() if rng.random() < 0.3 else rng.choice(last)
        comment = (f"RDV avec {rng.choice(FIRST)} {rng.choice(last)} le {rng.randint(1, 28):02d}/03/2024"
                   if rng.random() < 0.2 else rng.choice(["à relancer", "dossier complet", "en attente", "RAS"]))
        cells = [
            ("s", s(name)), ("s", s(rng.choice(FIRST))), ("n", str(600000000 + rng.randint(0, 99999999))),
            ("d", str(rng.randint(18000, 38000))), ("s", s(f"{rng.randint(1, 199)} {rng.choice(STREETS)}")),
            ("n", str(int(postal))), ("s", s(town)), ("n", f"{rng.randint(0, 999999) / 100:.2f}"),
            ("s", s(rng.choice(["actif", "clos", "suspendu"]))), ("s", s(comment)),
        ]
        row = [f'<row r="{r}">']
        for i, (kind, value) in enumerate(cells):
            ref = f"{column(i)}{r}"
            if kind == "s":
                row.append(f'<c r="{ref}" t="s"><v>{value}</v></c>')
            elif kind == "d":
                row.append(f'<c r="{ref}" s="1"><v>{value}</v></c>')
            else:
                row.append(f'<c r="{ref}"><v>{value}</v></c>')
        lines.append("".join(row) + "</row>")
    sheet = f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><worksheet {main}><sheetData>' \
            + "".join(lines) + "</sheetData></worksheet>"
    sst = f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><sst {main} count="{len(shared)}" ' \
          f'uniqueCount="{len(shared)}">' + "".join(f"<si><t>{escape(t)}</t></si>" for t in shared) + "</sst>"
    styles = f'<styleSheet {main}><numFmts count="0"/><cellXfs count="2"><xf numFmtId="0"/>' \
             '<xf numFmtId="14" applyNumberFormat="1"/></cellXfs></styleSheet>'
    workbook = f'<workbook {main} xmlns:r="{R}"><sheets><sheet name="Clients" sheetId="1" r:id="rId1"/>' \
               "</sheets></workbook>"
    rels = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{R}/worksheet" Target="worksheets/sheet1.xml"/>'
            f'<Relationship Id="rId2" Type="{R}/sharedStrings" Target="sharedStrings.xml"/>'
            f'<Relationship Id="rId3" Type="{R}/styles" Target="styles.xml"/></Relationships>')
    ml = "application/vnd.openxmlformats-officedocument.spreadsheetml"
    types = CONTENT_TYPES.format(
        f'<Override PartName="/xl/workbook.xml" ContentType="{ml}.sheet.main+xml"/>'
        f'<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{ml}.worksheet+xml"/>'
        f'<Override PartName="/xl/sharedStrings.xml" ContentType="{ml}.sharedStrings+xml"/>'
        f'<Override PartName="/xl/styles.xml" ContentType="{ml}.styles+xml"/>')
    write_package(out, [("[Content_Types].xml", types), ("_rels/.rels", PACKAGE_RELS.format("xl/workbook.xml")),
                        ("xl/workbook.xml", workbook), ("xl/_rels/workbook.xml.rels", rels),
                        ("xl/worksheets/sheet1.xml", sheet), ("xl/sharedStrings.xml", sst),
                        ("xl/styles.xml", styles)])


def main():
    kind, count, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 7)
    (docx if kind == "docx" else xlsx)(count, out, rng)


if __name__ == "__main__":
    main()
