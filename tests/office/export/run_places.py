"""Exports one small document whose values stand in a place an export once
left readable, in both modes, with every value also given as a term so that
detection plays no part: run_places.py VQ_DOC CASE

Each case builds its own document here. For each mode the export must be
written and verified; the leak checker (../check_leaks.py) must find no value
and every XML entry must parse; LibreOffice, with a profile of this run's own,
converts the output to PDF, where pdftotext shows no value and every control
text. A CSV case also checks, with Python's csv module, that every record
keeps its number of fields in both outputs and that the restored file reads
as many fields as in the source. A case whose value stands where no
export rewrites it must be refused, its message naming the place. Exits 77 (skipped) when LibreOffice or pdftotext is
absent."""
import base64
import csv
import html
import io
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unicodedata
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK_LEAKS = os.path.join(HERE, "..", "check_leaks.py")

XML = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PR = "http://schemas.openxmlformats.org/package/2006/relationships"
W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
S = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
CT = "application/vnd.openxmlformats-officedocument."
MASK = "\u2588" * 6
# In the folded text; not a column of a structured reference ("tableau_1[colonne_1]").
PSEUDONYM = re.compile(r"(?<![\w\[,])\[[a-z_]+_\d+\]")


def folded(text):
    text = "".join(c for c in unicodedata.normalize("NFD", text) if not unicodedata.combining(c)).casefold()
    return re.sub(r"\s+", " ", text)


def fail(text):
    print("ÉCHEC : " + text)
    sys.exit(1)


def rels(*relationships):
    body = "".join('<Relationship Id="%s" Type="%s/%s" Target="%s"/>' % (rid, R, kind, target)
                   for rid, kind, target in relationships)
    return XML + '<Relationships xmlns="%s">%s</Relationships>' % (PR, body)


def content_types(overrides):
    body = ('<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>')
    body += "".join('<Override PartName="/%s" ContentType="%s"/>' % (name, kind) for name, kind in overrides)
    return XML + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">%s</Types>' % body


def write_zip(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            archive.writestr(name, data)


def word(path, body, extra_entries=(), extra_overrides=(), extra_rels=()):
    write_zip(path, [
        ("[Content_Types].xml", content_types([("word/document.xml", CT + "wordprocessingml.document.main+xml")] +
                                              list(extra_overrides))),
        ("_rels/.rels", rels(("rId1", "officeDocument", "word/document.xml"))),
        ("word/_rels/document.xml.rels", rels(*extra_rels)),
        ("word/document.xml", XML + '<w:document xmlns:w="%s" xmlns:r="%s"><w:body>%s</w:body></w:document>' %
         (W, R, body)),
    ] + list(extra_entries))


def workbook(path, sheet, shared, extra_entries=(), extra_overrides=()):
    """One sheet, its rows `sheet` (inner XML of sheetData and what follows
    it), the shared-string items `shared` (inner XML of each si)."""
    items = "".join("<si>%s</si>" % item for item in shared)
    write_zip(path, [
        ("[Content_Types].xml", content_types([
            ("xl/workbook.xml", CT + "spreadsheetml.sheet.main+xml"),
            ("xl/worksheets/sheet1.xml", CT + "spreadsheetml.worksheet+xml"),
            ("xl/sharedStrings.xml", CT + "spreadsheetml.sharedStrings+xml")] + list(extra_overrides))),
        ("_rels/.rels", rels(("rId1", "officeDocument", "xl/workbook.xml"))),
        ("xl/_rels/workbook.xml.rels", rels(("rId1", "worksheet", "worksheets/sheet1.xml"),
                                            ("rId2", "sharedStrings", "sharedStrings.xml"))),
        ("xl/workbook.xml", XML + '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="Feuil1" sheetId="1" '
         'r:id="rId1"/></sheets></workbook>' % (S, R)),
        ("xl/worksheets/sheet1.xml", XML + '<worksheet xmlns="%s" xmlns:r="%s">%s</worksheet>' % (S, R, sheet)),
        ("xl/sharedStrings.xml", XML + '<sst xmlns="%s" count="%d" uniqueCount="%d">%s</sst>' %
         (S, len(shared), len(shared), items)),
    ] + list(extra_entries))


def run(path):
    return '<w:r><w:t xml:space="preserve">%s</w:t></w:r>' % path


# Each case: file name, builder, values that must go, control texts that must stay.
def csv_records(folder):
    path = os.path.join(folder, "clients.csv")
    rows = [["Nom", "Adresse", "Commentaire"],
            ["Aurèle Vintrac", "12 rue Carnot\r\nBâtiment B", "appeler \"avant\" midi\r\nsuite\r\nfin"],
            ["Ninon Quessard", "3 place Verte", "rien"],
            ["Témoin Libre", "x", "contrôle"]]
    data = io.StringIO(newline="")
    csv.writer(data, delimiter=";", lineterminator="\r\n").writerows(rows)
    with open(path, "wb") as out:
        out.write(b"\xef\xbb\xbf" + data.getvalue().encode("utf-8"))
    return path, ["Aurèle Vintrac", "Ninon Quessard", "12 rue Carnot"], ["appeler \"\"avant\"\" midi\r\nsuite", "rien"]


def tracked_changes(folder):
    path = os.path.join(folder, "suivi.docx")
    body = ('<w:p>' + run("Le dossier de ") +
            '<w:del w:id="1" w:author="Relecteur" w:date="2024-01-02T10:00:00Z"><w:r><w:delText>Paul Girardin'
            '</w:delText></w:r></w:del><w:ins w:id="2" w:author="Relecteur" w:date="2024-01-02T10:00:00Z">'
            '<w:r><w:t>Anne Verlac</w:t></w:r></w:ins>' + run(" est complet, témoin du contrôle.") + '</w:p>'
            '<w:p>' + run("Rendez-vous à Montsalvy") + '<w:ins w:id="3" w:author="Relecteur" '
            'w:date="2024-01-02T10:00:00Z"><w:r><w:t xml:space="preserve"> demain</w:t></w:r></w:ins>' + run(" matin.") + '</w:p>')
    word(path, body)
    return path, ["Paul Girardin", "Anne Verlac", "Montsalvy"], ["Le dossier de ", "demain", "contrôle"]


def cell_rows(rows):
    """Rows of shared-string cells: (reference, item index)."""
    return "<sheetData>%s</sheetData>" % "".join(
        '<row r="%d">%s</row>' % (r, "".join('<c r="%s%d" t="s"><v>%d</v></c>' % (col, r, item) for col, item in cells))
        for r, cells in rows)


def print_headers(folder):
    path = os.path.join(folder, "entetes.xlsx")
    sheet = (cell_rows([(1, [("A", 0)]), (2, [("A", 1)])]) +
             '<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>'
             '<headerFooter><oddHeader>&amp;L&amp;BAurèle Vintrac&amp;R12 rue Carnot</oddHeader>'
             '<oddFooter>&amp;C&amp;"Arial,Gras"&amp;12Ninon Quessard &amp;&amp; associés</oddFooter></headerFooter>')
    workbook(path, sheet, ["<t>Relevé témoin</t>", "<t>contrôle</t>"])
    return path, ["Aurèle Vintrac", "12 rue Carnot", "Ninon Quessard"], ["Relevé témoin", "associés"]


def phonetic_runs(folder):
    path = os.path.join(folder, "phonetique.xlsx")
    sheet = cell_rows([(1, [("A", 0)]), (2, [("A", 1)]), (3, [("A", 2)])])
    workbook(path, sheet, ["<t>Statut</t>",
                           '<t>Baptiste Rouxel</t><rPh sb="0" eb="15"><t>バティスト</t></rPh><phoneticPr fontId="0"/>',
                           "<t>contrôle</t>"])
    return path, ["Baptiste Rouxel"], ["Statut", "contrôle"]


# One white pixel, baseline JPEG, made with libjpeg.
WHITE_JPEG = base64.b64decode(
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5"
    "PTgyPC4zNDL/2wBDAQkJCQwLDBgNDRgyIRwhMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjL/wAAR"
    "CAABAAEDASIAAhEBAxEB/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUFBAQAAAF9AQIDAAQRBRIhMUEG"
    "E1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWG"
    "h4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi4+Tl5ufo6erx8vP09fb3+Pn6/8QAHwEAAwEBAQEB"
    "AQEBAQAAAAAAAAECAwQFBgcICQoL/8QAtREAAgECBAQDBAcFBAQAAQJ3AAECAxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAVYnLRChYk"
    "NOEl8RcYGRomJygpKjU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVmZ2hpanN0dXZ3eHl6goOEhYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0"
    "tba3uLm6wsPExcbHyMnK0tPU1dbX2Nna4uPk5ebn6Onq8vP09fb3+Pn6/9oADAMBAAIRAxEAPwD3+iiigD//2Q==")


def jpeg_with_metadata(text):
    """The white pixel with an EXIF segment, an XMP segment and a comment
    that all hold `text`."""
    def segment(marker, data):
        return bytes([0xFF, marker]) + (len(data) + 2).to_bytes(2, "big") + data
    data = text.encode("utf-8")
    return (WHITE_JPEG[:20] + segment(0xE1, b"Exif\0\0MM\0*" + data) +
            segment(0xE1, b"http://ns.adobe.com/xap/1.0/\0<x:xmpmeta><dc:creator>" + data + b"</dc:creator>") +
            segment(0xFE, data) + WHITE_JPEG[20:])


def places_outside_zones(folder):
    path = os.path.join(folder, "hors-texte.docx")
    wp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"
    a = "http://schemas.openxmlformats.org/drawingml/2006/main"
    pic = "http://schemas.openxmlformats.org/drawingml/2006/picture"
    drawing = ('<w:r><w:drawing><wp:inline xmlns:wp="%s"><wp:extent cx="914400" cy="914400"/>'
               '<wp:docPr id="1" name="Aurèle Vintrac.jpg" descr="Photo de Ninon Quessard" title="Ninon Quessard"/>'
               '<a:graphic xmlns:a="%s"><a:graphicData uri="%s"><pic:pic xmlns:pic="%s"><pic:nvPicPr>'
               '<pic:cNvPr id="1" name="Aurèle Vintrac.jpg" descr="Ninon Quessard"/><pic:cNvPicPr/></pic:nvPicPr>'
               '<pic:blipFill><a:blip r:embed="rIdImage"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
               '<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="914400"/></a:xfrm>'
               '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>'
               '</wp:inline></w:drawing></w:r>' % (wp, a, pic, pic))
    body = ('<w:p>' + run("Dossier de Aurèle Vintrac, suivi par Ninon Quessard : texte témoin.") + '</w:p>'
            '<w:p>' + drawing + '</w:p>'
            '<w:p><w:hyperlink r:id="rIdMail" w:tooltip="Écrire à Ninon Quessard">' + run("écrire à ninon.quessard@exemple.fr") +
            '</w:hyperlink></w:p>'
            '<w:sdt><w:sdtPr><w:alias w:val="Client Aurèle Vintrac"/><w:tag w:val="Aurèle Vintrac"/></w:sdtPr>'
            '<w:sdtContent><w:p>' + run("contrôle") + '</w:p></w:sdtContent></w:sdt>')
    settings = (XML + '<w:settings xmlns:w="%s"><w:docVars><w:docVar w:name="Client" w:val="Aurèle Vintrac"/>'
                '</w:docVars></w:settings>' % W)
    app = (XML + '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties">'
           '<Template>Aurèle Vintrac.dotx</Template></Properties>')
    relationships = XML + ('<Relationships xmlns="%s"><Relationship Id="rIdImage" Type="%s/image" '
                           'Target="media/image1.jpeg"/><Relationship Id="rIdMail" Type="%s/hyperlink" '
                           'Target="mailto:ninon.quessard@exemple.fr" TargetMode="External"/>'
                           '<Relationship Id="rIdSettings" Type="%s/settings" Target="settings.xml"/>'
                           '</Relationships>' % (PR, R, R, R))
    write_zip(path, [
        ("[Content_Types].xml", content_types([
            ("word/document.xml", CT + "wordprocessingml.document.main+xml"),
            ("word/settings.xml", CT + "wordprocessingml.settings+xml"),
            ("docProps/app.xml", CT + "extended-properties+xml")]).replace(
                "</Types>", '<Default Extension="jpeg" ContentType="image/jpeg"/></Types>')),
        ("_rels/.rels", XML + ('<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" '
                               'Target="word/document.xml"/><Relationship Id="rId2" Type="%s/extended-properties" '
                               'Target="docProps/app.xml"/></Relationships>' % (PR, R, R))),
        ("docProps/app.xml", app),
        ("word/_rels/document.xml.rels", relationships),
        ("word/document.xml", XML + '<w:document xmlns:w="%s" xmlns:r="%s"><w:body>%s</w:body></w:document>' %
         (W, R, body)),
        ("word/settings.xml", settings),
        ("word/media/image1.jpeg", jpeg_with_metadata("Aurèle Vintrac, Ninon Quessard")),
    ])
    return path, ["Aurèle Vintrac", "Ninon Quessard", "ninon.quessard@exemple.fr"], ["texte témoin", "contrôle"]


def term_outside_text(folder):
    """A surname given as a term that the text never shows, repeated in an
    alt text, a tooltip and a document variable: no finding holds it, so it
    is treated as a term. With no pseudonym of its own, it is masked in both
    modes, and no restore gives it back."""
    path = os.path.join(folder, "terme-hors-texte.docx")
    wp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"
    drawing = ('<w:r><w:drawing><wp:inline xmlns:wp="%s"><wp:extent cx="914400" cy="914400"/>'
               '<wp:docPr id="1" name="Image 1" descr="Photo de M. Vintrac"/></wp:inline></w:drawing></w:r>' % wp)
    body = ('<w:p>' + run("Le dossier suivi par Ninon Quessard est complet : texte témoin.") + '</w:p>'
            '<w:p>' + drawing + '</w:p>'
            '<w:p><w:hyperlink w:anchor="_top" w:tooltip="Dossier Vintrac">' + run("contrôle") + '</w:hyperlink></w:p>')
    settings = (XML + '<w:settings xmlns:w="%s"><w:docVars><w:docVar w:name="Client" w:val="Vintrac"/>'
                '</w:docVars></w:settings>' % W)
    word(path, body, [("word/settings.xml", settings)],
         [("word/settings.xml", CT + "wordprocessingml.settings+xml")], [("rIdSettings", "settings", "settings.xml")])
    return path, ["Vintrac", "Ninon Quessard"], ["texte témoin", "contrôle"]


def bookmark_name(folder):
    """A bookmark named after a client and a link to it: both renamed."""
    path = os.path.join(folder, "signet.docx")
    body = ('<w:p><w:bookmarkStart w:id="0" w:name="Vintrac"/>' + run("Dossier Vintrac, témoin.") +
            '<w:bookmarkEnd w:id="0"/></w:p><w:p><w:hyperlink w:anchor="Vintrac">' + run("retour au dossier") +
            '</w:hyperlink></w:p><w:p>' + run("voir ") +
            '<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> REF Vintrac \\h '
            '</w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>' + run("page 1") +
            '<w:r><w:fldChar w:fldCharType="end"/></w:r></w:p><w:p><w:fldSimple w:instr=" PAGEREF Vintrac ">' +
            run("1") + '</w:fldSimple></w:p>')
    word(path, body)
    return path, ["Vintrac"], ["témoin", "retour au dossier", " REF Signet_1 \\h ", "page 1"]


def table_column(folder):
    """A table named after a client, with a column named after him, as its
    header cell, and formulas that use both: the table is renamed, the
    column and its header cell get one new label, the formulas follow."""
    path = os.path.join(folder, "tableau.xlsx")
    sheet = ('<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>2</v></c>'
             '<c r="D1"><f>COUNTA(Clients_Vintrac[Vintrac])</f><v>1</v></c>'
             '<c r="E1"><f>SUM(Clients_Vintrac[[#Data],[Montant]])</f><v>12</v></c></row>'
             '<row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2"><v>12</v></c></row>'
             '<row r="3"><c r="A3" t="s"><v>0</v></c></row></sheetData>'
             '<tableParts count="1"><tablePart r:id="rId1"/></tableParts>')
    table = (XML + '<table xmlns="%s" id="1" name="Clients_Vintrac" displayName="Clients_Vintrac" ref="A1:B3">'
             '<autoFilter ref="A1:B3"/><tableColumns count="2"><tableColumn id="1" name="Vintrac"/>'
             '<tableColumn id="2" name="Montant"/></tableColumns></table>' % S)
    workbook(path, sheet, ["<t>Vintrac</t>", "<t>témoin</t>", "<t>Montant</t>"],
             [("xl/tables/table1.xml", table),
              ("xl/worksheets/_rels/sheet1.xml.rels", rels(("rId1", "table", "../tables/table1.xml")))],
             [("xl/tables/table1.xml", CT + "spreadsheetml.table+xml")])
    return path, ["Vintrac"], ["témoin", "Colonne_1", "COUNTA(Tableau_1[Colonne_1])",
                               "SUM(Tableau_1[[#Data],[Montant]])"]


def defined_name(folder):
    """A defined name that is a client's name, used by a formula: renamed,
    with the formula that uses it."""
    path = os.path.join(folder, "noms.xlsx")
    sheet = ('<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><f>COUNTA(Vintrac)</f><v>1</v></c></row>'
             '<row r="2"><c r="A2" t="s"><v>1</v></c></row></sheetData>')
    workbook(path, sheet, ["<t>Statut</t>", "<t>Vintrac</t>"])
    with zipfile.ZipFile(path) as archive:
        entries = [(name, archive.read(name)) for name in archive.namelist()]
    entries = [(name, data.replace(b"</sheets>", b"</sheets><definedNames><definedName name=\"Vintrac\">"
                                                 b"Feuil1!$A$2</definedName></definedNames>"))
               if name == "xl/workbook.xml" else (name, data) for name, data in entries]
    write_zip(path, entries)
    return path, ["Vintrac"], ["Statut", "COUNTA(Nom_1)", "Feuil1!$A$2"]


def emf_with_comment(text):
    """An EMF picture whose comment record holds `text`, as a preview that
    shows it would."""
    data = text.encode("utf-16le")
    data += b"\0" * (-len(data) % 4)
    comment = struct.pack("<III", 70, 12 + len(data), len(data)) + data
    eof = struct.pack("<IIIII", 14, 20, 0, 16, 20)
    size = 88 + len(comment) + len(eof)
    header = struct.pack("<II4i4iIIIIHHIII2i2i", 1, 88, 0, 0, 99, 49, 0, 0, 2600, 1300, 0x464D4520, 0x10000,
                         size, 3, 1, 0, 0, 0, 0, 1024, 768, 320, 240)
    return header + comment + eof


def embedded_preview(folder):
    """A workbook embedded in a letter, with the preview picture Word shows in
    its place: the workbook is masked, its preview blanked."""
    path = os.path.join(folder, "apercu.docx")
    inner = os.path.join(folder, "interne.xlsx")
    workbook(inner, cell_rows([(1, [("A", 0)]), (2, [("A", 1)])]), ["<t>Vintrac</t>", "<t>témoin interne</t>"])
    with open(inner, "rb") as source:
        package = source.read()
    v = "urn:schemas-microsoft-com:vml"
    o = "urn:schemas-microsoft-com:office:office"
    body = ('<w:p>' + run("Le classeur de Vintrac suit : texte témoin.") + '</w:p>'
            '<w:p><w:r><w:object xmlns:v="%s" xmlns:o="%s" w:dxaOrig="1440" w:dyaOrig="720">'
            '<v:shape id="_x0000_i1025" style="width:72pt;height:36pt"><v:imagedata r:id="rIdPreview" o:title=""/>'
            '</v:shape><o:OLEObject Type="Embed" ProgID="Excel.Sheet.12" ShapeID="_x0000_i1025" '
            'DrawAspect="Content" ObjectID="_1000000001" r:id="rIdPackage"/></w:object></w:r></w:p>' % (v, o) +
            '<w:p>' + run("contrôle") + '</w:p>')
    word(path, body,
         [("word/media/image1.emf", emf_with_comment("Vintrac")), ("word/embeddings/Classeur.xlsx", package)],
         [],
         [("rIdPreview", "image", "media/image1.emf"), ("rIdPackage", "package", "embeddings/Classeur.xlsx")])
    with zipfile.ZipFile(path) as archive:
        entries = [(name, archive.read(name)) for name in archive.namelist()]
    entries = [(name, data.replace(b"</Types>", b'<Default Extension="emf" ContentType="image/x-emf"/>'
                                                b'<Default Extension="xlsx" ContentType="application/'
                                                b'vnd.openxmlformats-officedocument.spreadsheetml.sheet"/></Types>'))
               if name == "[Content_Types].xml" else (name, data) for name, data in entries]
    write_zip(path, entries)
    return path, ["Vintrac"], ["texte témoin", "contrôle"]


# Values that a case's pseudonymisation masks, which no restore gives back.
MASKED_ONLY = {"word-term-outside-text": ["Vintrac"]}

# Cases whose export is refused, and the place its message must name.
REFUSED = {}

CASES = {
    "csv-records": csv_records,
    "word-tracked-changes": tracked_changes,
    "xlsx-print-headers": print_headers,
    "xlsx-phonetic-runs": phonetic_runs,
    "word-outside-text": places_outside_zones,
    "word-term-outside-text": term_outside_text,
    "word-embedded-preview": embedded_preview,
    "word-bookmark-name": bookmark_name,
    "xlsx-defined-name": defined_name,
    "xlsx-table-column": table_column,
}


def vq_doc(tool, *args):
    result = subprocess.run([tool] + list(args), capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        fail("vq-doc %s : code %d\n%s" % (" ".join(args), result.returncode, result.stderr))
    return json.loads(result.stdout)


def pdf_text(output, work, tag):
    profile = os.path.join(work, "profil-" + tag)
    folder = os.path.join(work, "pdf-" + tag)
    os.makedirs(folder)
    options = ["--infilter=CSV:59,34,76,1"] if output.endswith(".csv") else []
    result = subprocess.run(["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + profile] +
                            options + ["--convert-to", "pdf", "--outdir", folder, output],
                            capture_output=True, text=True, timeout=300)
    pdfs = [name for name in os.listdir(folder) if name.endswith(".pdf")]
    if result.returncode != 0 or not pdfs:
        fail("LibreOffice ne convertit pas %s : %s" % (output, result.stderr))
    return subprocess.run(["pdftotext", os.path.join(folder, pdfs[0]), "-"], capture_output=True, text=True,
                          check=True).stdout


def written_text(path):
    """The file's text; for a package, the text of its entries, tags taken out."""
    if not zipfile.is_zipfile(path):
        with open(path, encoding="utf-8-sig", newline="") as source:
            return source.read()
    with zipfile.ZipFile(path) as archive:
        return "\n".join(html.unescape(re.sub(r"<[^>]*>", "", archive.read(name).decode("utf-8", "replace")))
                         for name in archive.namelist())


def csv_rows(path):
    with open(path, encoding="utf-8-sig", newline="") as source:
        return list(csv.reader(source, delimiter=";"))


def main():
    tool, case = sys.argv[1], sys.argv[2]
    if not shutil.which("soffice") or not shutil.which("pdftotext"):
        print("LibreOffice ou pdftotext absent : export de bout en bout sauté")
        return 77
    work = tempfile.mkdtemp(prefix="vq-places-")
    try:
        source, values, controls = CASES[case](work)
        terms = os.path.join(work, "termes.txt")
        with open(terms, "w", encoding="utf-8") as out:
            out.write("\n".join(values) + "\n")
        ext = os.path.splitext(source)[1]
        for mode in ("masquer", "pseudonymiser"):
            out = os.path.join(work, mode + ext)
            table = os.path.join(work, mode + "-table.json")
            result = vq_doc(tool, "export", source, mode, out, "--terms", terms, "--table", table)
            if case in REFUSED:
                problems = result["verification"]["problems"]
                if result["written"] or not problems or not all(REFUSED[case] in p for p in problems):
                    fail("%s %s : refus attendu « %s » : %s" % (case, mode, REFUSED[case],
                                                                json.dumps(result, ensure_ascii=False)))
                continue
            if not result["written"] or not result["verification"]["ok"]:
                fail("%s %s : %s" % (case, mode, json.dumps(result, ensure_ascii=False)))
            leaks = subprocess.run([sys.executable, CHECK_LEAKS, out] + values, capture_output=True, text=True)
            if leaks.returncode != 0:
                fail("%s %s :\n%s" % (case, mode, leaks.stdout))
            shown = folded(pdf_text(out, work, mode))
            for value in values:
                if re.search(r"(?<!\w)" + re.escape(folded(value)) + r"(?!\w)", shown):
                    fail("%s %s : « %s » lisible dans le PDF de LibreOffice\n%s" % (case, mode, value, shown))
            marker = MASK in shown if mode == "masquer" else PSEUDONYM.search(shown) is not None
            if not marker:
                fail("%s %s : ni masque ni pseudonyme dans le PDF de LibreOffice\n%s" % (case, mode, shown))
            written = written_text(out)
            for control in controls:
                if control not in written:
                    fail("%s %s : le texte témoin « %s » manque à la sortie" % (case, mode, control))
            if ext == ".csv":
                before, after = csv_rows(source), csv_rows(out)
                if [len(row) for row in before] != [len(row) for row in after]:
                    fail("%s %s : enregistrements changés\n%s\n%s" % (case, mode, before, after))
            if mode == "pseudonymiser":
                restored = os.path.join(work, "restaure" + ext)
                outcome = vq_doc(tool, "restore", out, table, restored)
                if outcome["unknown"] or outcome["replaced"] == 0:
                    fail("%s : restauration %s" % (case, outcome))
                back = written_text(restored)
                for value in values:
                    if value not in back and value not in MASKED_ONLY.get(case, []):
                        fail("%s : « %s » n'est pas restauré" % (case, value))
                if PSEUDONYM.search(folded(back)):
                    fail("%s : un pseudonyme reste lisible après restauration" % case)
                if ext == ".csv" and [len(r) for r in csv_rows(restored)] != [len(r) for r in csv_rows(source)]:
                    fail("%s : enregistrements changés par la restauration\n%s\n%s" %
                         (case, csv_rows(source), csv_rows(restored)))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
