"""Writes the documents the export's end-to-end test treats, with personal
data planted in every place a package can hide it: make_export_fixtures.py
OUT_FOLDER

Writes lettre.docx, clients.xlsx, reunion.pptx, lettre-classeur.docx (a
letter whose embedded workbook holds a name of its text), clients.csv,
clients.tsv and notes.txt, and planted.json: for each file the values no
output may still hold. Every value also stands where detection finds it."""
import json
import os
import struct
import sys
import zipfile
import zlib

NAME = "Clémence Zorbec"
SURNAME = "Zorbec"
OTHER = "Bastien Quérel"
OTHER_SURNAME = "Quérel"
EMAIL = "clemence.zorbec@exemple.fr"
PHONE = "06 12 34 56 78"
PLANTED = [NAME, SURNAME, OTHER, OTHER_SURNAME, EMAIL, PHONE]

XML = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PR = "http://schemas.openxmlformats.org/package/2006/relationships"
W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
S = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
P = "http://schemas.openxmlformats.org/presentationml/2006/main"
A = "http://schemas.openxmlformats.org/drawingml/2006/main"
C = "http://schemas.openxmlformats.org/drawingml/2006/chart"
CT = "application/vnd.openxmlformats-officedocument."
STORE_ID = "{6C3C8BC8-F283-45AE-878A-BAB7291924A1}"


def png():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"\x00\x80\x80\x80")) + chunk(b"IEND", b""))


def rels(*relationships):
    body = "".join('<Relationship Id="%s" Type="%s" Target="%s"%s/>' %
                   (rid, kind if kind.startswith("http") else R + "/" + kind, target,
                    ' TargetMode="External"' if external else "")
                   for rid, kind, target, external in relationships)
    return XML + '<Relationships xmlns="%s">%s</Relationships>' % (PR, body)


def content_types(overrides):
    body = ('<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Default Extension="png" ContentType="image/png"/>'
            '<Default Extension="jpeg" ContentType="image/jpeg"/>'
            '<Default Extension="vml" ContentType="' + CT + 'vmlDrawing"/>'
            '<Default Extension="xlsx" ContentType="' + CT + 'spreadsheetml.sheet"/>')
    body += "".join('<Override PartName="/%s" ContentType="%s"/>' % (name, kind) for name, kind in overrides)
    return XML + ('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">%s</Types>' % body)


def core_properties():
    return XML + ('<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/'
                  'core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/'
                  'terms/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><dc:title>Dossier %s</dc:title>'
                  '<dc:creator>%s</dc:creator><cp:lastModifiedBy>%s</cp:lastModifiedBy>'
                  '<dcterms:created xsi:type="dcterms:W3CDTF">2024-01-02T03:04:05Z</dcterms:created>'
                  '</cp:coreProperties>' % (SURNAME, NAME, OTHER))


def app_properties(titles=()):
    parts = ""
    if titles:
        parts = ('<TitlesOfParts><vt:vector size="%d" baseType="lpstr">%s</vt:vector></TitlesOfParts>' %
                 (len(titles), "".join("<vt:lpstr>%s</vt:lpstr>" % t for t in titles)))
    return XML + ('<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties" '
                  'xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">'
                  '<Company>Cabinet %s</Company><Manager>%s</Manager><HyperlinkBase>C:\\Users\\czorbec'
                  '</HyperlinkBase>%s</Properties>' % (OTHER_SURNAME, OTHER, parts))


def package_rels(main):
    return rels(("rId1", "officeDocument", main, False),
                ("rId2", PR + "/metadata/core-properties", "docProps/core.xml", False),
                ("rId3", "extended-properties", "docProps/app.xml", False),
                ("rId4", PR + "/metadata/thumbnail", "docProps/thumbnail.jpeg", False))


def write(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as package:
        for name, data in entries:
            package.writestr(name, data.encode("utf-8") if isinstance(data, str) else data)


def docx(path, embedded=None):
    def p(*runs):
        return "<w:p>%s</w:p>" % "".join(runs)

    def r(text, bold=False):
        return ('<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' %
                ("<w:rPr><w:b/></w:rPr>" if bold else "", text))

    drawing = ('<w:r><w:drawing><wp:inline><wp:extent cx="914400" cy="914400"/><wp:docPr id="1" name="Photo" '
               'descr="Photo de Madame %s"/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/'
               'drawingml/2006/picture"><pic:pic><pic:nvPicPr><pic:cNvPr id="1" name="Photo"/><pic:cNvPicPr/>'
               '</pic:nvPicPr><pic:blipFill><a:blip r:embed="rId11"/><a:stretch><a:fillRect/></a:stretch>'
               '</pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="914400"/></a:xfrm>'
               '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>'
               '</wp:inline></w:drawing></w:r>' % NAME)
    body = "".join([
        p(r("Rendez-vous avec Madame "), r("Clémence"), r(" Zorbec", True), r(" le lundi 4 mars.")),
        p('<w:commentRangeStart w:id="0"/>', r("Le dossier de Monsieur %s est complet." % OTHER),
          '<w:commentRangeEnd w:id="0"/><w:r><w:commentReference w:id="0"/></w:r>'),
        p(r("Texte retiré : "), '<w:del w:id="5" w:author="%s" w:date="2024-01-02T00:00:00Z"><w:r>'
          '<w:delText>Madame %s</w:delText></w:r></w:del>' % (OTHER, NAME)),
        p(r("Écrire à "), '<w:hyperlink r:id="rId10">%s</w:hyperlink>' % r(EMAIL)),
        p(r("Téléphone : %s" % PHONE), '<w:r><w:footnoteReference w:id="1"/></w:r>'),
        p(drawing),
        '<w:sdt><w:sdtPr><w:alias w:val="Client"/><w:dataBinding w:xpath="/dossier[1]/client[1]" '
        'w:storeItemID="%s"/><w:text/></w:sdtPr><w:sdtContent>%s</w:sdtContent></w:sdt>' %
        (STORE_ID, p(r("Madame %s" % NAME))),
        p(r("Cliente : "), '<w:fldSimple w:instr=" DOCVARIABLE client ">%s</w:fldSimple>' % r(NAME)),
        '<w:sectPr><w:headerReference w:type="default" r:id="rId3"/><w:footerReference w:type="default" '
        'r:id="rId4"/></w:sectPr>',
    ])
    namespaces = ('xmlns:w="%s" xmlns:r="%s" xmlns:a="%s" xmlns:wp="http://schemas.openxmlformats.org/drawingml/'
                  '2006/wordprocessingDrawing" xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"'
                  % (W, R, A))
    document = XML + "<w:document %s><w:body>%s</w:body></w:document>" % (namespaces, body)
    header = XML + '<w:hdr xmlns:w="%s">%s</w:hdr>' % (W, p(r("Dossier suivi pour Madame %s" % NAME)))
    footer = XML + '<w:ftr xmlns:w="%s">%s</w:ftr>' % (W, p(r("Contact : %s" % EMAIL)))
    footnotes = XML + ('<w:footnotes xmlns:w="%s"><w:footnote w:type="separator" w:id="-1">%s</w:footnote>'
                       '<w:footnote w:type="continuationSeparator" w:id="0">%s</w:footnote><w:footnote w:id="1">'
                       '%s</w:footnote></w:footnotes>' %
                       (W, p('<w:r><w:separator/></w:r>'), p('<w:r><w:continuationSeparator/></w:r>'),
                        p(r("Joindre Monsieur %s au %s." % (OTHER, PHONE)))))
    comments = XML + ('<w:comments xmlns:w="%s"><w:comment w:id="0" w:author="%s" w:initials="BQ" '
                      'w:date="2024-01-02T00:00:00Z">%s</w:comment></w:comments>' %
                      (W, OTHER, p(r("Vérifier l'adresse de Madame %s." % NAME))))
    settings = XML + ('<w:settings xmlns:w="%s" xmlns:r="%s"><w:attachedTemplate r:id="rId1"/><w:docVars>'
                      '<w:docVar w:name="client" w:val="%s"/></w:docVars></w:settings>' % (W, R, NAME))
    document_rels = [("rId1", "settings", "settings.xml", False), ("rId3", "header", "header1.xml", False),
                     ("rId4", "footer", "footer1.xml", False), ("rId5", "footnotes", "footnotes.xml", False),
                     ("rId6", "comments", "comments.xml", False), ("rId7", "customXml", "../customXml/item1.xml", False),
                     ("rId10", "hyperlink", "mailto:" + EMAIL, True), ("rId11", "image", "media/image1.png", False)]
    overrides = [("word/document.xml", CT + "wordprocessingml.document.main+xml"),
                 ("word/settings.xml", CT + "wordprocessingml.settings+xml"),
                 ("word/header1.xml", CT + "wordprocessingml.header+xml"),
                 ("word/footer1.xml", CT + "wordprocessingml.footer+xml"),
                 ("word/footnotes.xml", CT + "wordprocessingml.footnotes+xml"),
                 ("word/comments.xml", CT + "wordprocessingml.comments+xml"),
                 ("customXml/itemProps1.xml", CT + "customXmlProperties+xml"),
                 ("docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml"),
                 ("docProps/app.xml", CT + "extended-properties+xml")]
    entries = [
        ("[Content_Types].xml", content_types(overrides)),
        ("_rels/.rels", package_rels("word/document.xml")),
        ("word/document.xml", document),
        ("word/_rels/document.xml.rels", None),
        ("word/settings.xml", settings),
        ("word/_rels/settings.xml.rels",
         rels(("rId1", "attachedTemplate", "file:///C:/Users/czorbec/Modeles/Lettre.dotm", True))),
        ("word/header1.xml", header),
        ("word/footer1.xml", footer),
        ("word/footnotes.xml", footnotes),
        ("word/comments.xml", comments),
        ("word/media/image1.png", png()),
        ("customXml/item1.xml", XML + "<dossier><client>%s</client></dossier>" % NAME),
        ("customXml/itemProps1.xml", XML + '<ds:datastoreItem ds:itemID="%s" xmlns:ds="http://schemas.'
                                           'openxmlformats.org/officeDocument/2006/customXml"><ds:schemaRefs/>'
                                           '</ds:datastoreItem>' % STORE_ID),
        ("customXml/_rels/item1.xml.rels", rels(("rId1", "customXmlProps", "itemProps1.xml", False))),
        ("docProps/core.xml", core_properties()),
        ("docProps/app.xml", app_properties()),
        ("docProps/thumbnail.jpeg", ("JPEG " + NAME).encode("utf-8")),
    ]
    if embedded is not None:
        document_rels.append(("rId12", "package", "embeddings/Feuille.xlsx", False))
        entries.append(("word/embeddings/Feuille.xlsx", embedded))
    entries[3] = ("word/_rels/document.xml.rels", rels(*document_rels))
    write(path, entries)


def shared_strings(items):
    return XML + '<sst xmlns="%s" count="%d" uniqueCount="%d">%s</sst>' % (
        S, len(items), len(items), "".join("<si><t>%s</t></si>" % item for item in items))


def xlsx(path):
    strings = ["Nom", "Téléphone", "Date de naissance", NAME, PHONE, OTHER, "06 98 76 54 32",
               "Notes de %s" % OTHER, "Ancienne cliente Madame %s" % NAME, "Courriel", EMAIL]

    def s(ref, index):
        return '<c r="%s" t="s"><v>%d</v></c>' % (ref, index)

    sheet1 = XML + ('<worksheet xmlns="%s" xmlns:r="%s"><cols><col min="1" max="6" width="36" customWidth="1"/>'
                    '</cols><sheetData>'
                    '<row r="1">%s%s%s%s</row>'
                    '<row r="2">%s%s<c r="C2" s="1"><v>31118</v></c><c r="D2" t="str"><f>"Dossier de "&amp;A2</f>'
                    '<v>Dossier de %s</v></c><c r="E2" t="str"><f>\'%s\'!A1</f><v>Notes de %s</v></c>'
                    '<c r="F2" t="s"><v>10</v></c></row>'
                    '<row r="3">%s%s<c r="C3" s="1"><v>29000</v></c></row>'
                    '</sheetData><hyperlinks><hyperlink ref="F2" r:id="rId1" display="%s"/></hyperlinks>'
                    '<drawing r:id="rId2"/><legacyDrawing r:id="rId3"/></worksheet>' %
                    (S, R, s("A1", 0), s("B1", 1), s("C1", 2), s("F1", 9), s("A2", 3), s("B2", 4), NAME, OTHER,
                     OTHER, s("A3", 5), s("B3", 6), EMAIL))
    sheet2 = XML + '<worksheet xmlns="%s"><sheetData><row r="1">%s</row></sheetData></worksheet>' % (S, s("A1", 7))
    sheet3 = XML + '<worksheet xmlns="%s"><sheetData><row r="1">%s</row></sheetData></worksheet>' % (S, s("A1", 8))
    workbook = XML + ('<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="Clients" sheetId="1" r:id="rId1"/>'
                      '<sheet name="%s" sheetId="2" r:id="rId2"/><sheet name="Archives" sheetId="3" state="hidden" '
                      'r:id="rId3"/></sheets><definedNames><definedName name="Contact">\'%s\'!$A$1</definedName>'
                      '<definedName name="_xlnm.Print_Area" localSheetId="1">\'%s\'!$A$1:$B$2</definedName>'
                      '</definedNames><pivotCaches><pivotCache cacheId="1" r:id="rId6"/></pivotCaches></workbook>' %
                      (S, R, OTHER, OTHER, OTHER))
    styles = XML + ('<styleSheet xmlns="%s"><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
                    '<fills count="1"><fill><patternFill patternType="none"/></fill></fills><borders count="1">'
                    '<border/></borders><cellStyleXfs count="1"><xf/></cellStyleXfs><cellXfs count="2">'
                    '<xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/></cellXfs></styleSheet>' % S)
    comments = XML + ('<comments xmlns="%s"><authors><author>%s</author></authors><commentList><comment ref="A2" '
                      'authorId="0"><text><r><t>Rappeler Madame %s</t></r></text></comment></commentList></comments>'
                      % (S, OTHER, NAME))
    vml = ('<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
           'xmlns:x="urn:schemas-microsoft-com:office:excel"><v:shape id="_x0000_s1025" type="#_x0000_t202" '
           'style="position:absolute;width:108pt;height:59pt;visibility:hidden"><v:textbox/><x:ClientData '
           'ObjectType="Note"><x:Row>1</x:Row><x:Column>0</x:Column></x:ClientData></v:shape></xml>')
    drawing = XML + ('<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
                     'xmlns:a="%s" xmlns:r="%s" xmlns:c="%s"><xdr:twoCellAnchor><xdr:from><xdr:col>7</xdr:col>'
                     '<xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to>'
                     '<xdr:col>12</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>12</xdr:row><xdr:rowOff>0</xdr:rowOff>'
                     '</xdr:to><xdr:graphicFrame macro=""><xdr:nvGraphicFramePr><xdr:cNvPr id="2" name="Graphique" '
                     'descr="Graphique de %s"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x="0" '
                     'y="0"/><a:ext cx="0" cy="0"/></xdr:xfrm><a:graphic><a:graphicData uri="%s"><c:chart r:id="rId1"/>'
                     '</a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>'
                     % (A, R, C, NAME, C))
    pivot = XML + ('<pivotCacheDefinition xmlns="%s" xmlns:r="%s" r:id="rId1" refreshOnLoad="0" recordCount="2">'
                   '<cacheSource type="worksheet"><worksheetSource ref="A1:B3" sheet="Clients"/></cacheSource>'
                   '<cacheFields count="2"><cacheField name="Nom" numFmtId="0"><sharedItems count="2"><s v="%s"/>'
                   '<s v="%s"/></sharedItems></cacheField><cacheField name="Téléphone" numFmtId="0"><sharedItems '
                   'count="2"><s v="%s"/><s v="06 98 76 54 32"/></sharedItems></cacheField></cacheFields>'
                   '</pivotCacheDefinition>' % (S, R, NAME, OTHER, PHONE))
    records = XML + ('<pivotCacheRecords xmlns="%s" count="2"><r><x v="0"/><x v="0"/></r><r><x v="1"/><x v="1"/>'
                     '</r></pivotCacheRecords>' % S)
    overrides = [("xl/workbook.xml", CT + "spreadsheetml.sheet.main+xml"),
                 ("xl/worksheets/sheet1.xml", CT + "spreadsheetml.worksheet+xml"),
                 ("xl/worksheets/sheet2.xml", CT + "spreadsheetml.worksheet+xml"),
                 ("xl/worksheets/sheet3.xml", CT + "spreadsheetml.worksheet+xml"),
                 ("xl/sharedStrings.xml", CT + "spreadsheetml.sharedStrings+xml"),
                 ("xl/styles.xml", CT + "spreadsheetml.styles+xml"),
                 ("xl/comments1.xml", CT + "spreadsheetml.comments+xml"),
                 ("xl/drawings/drawing1.xml", CT + "drawing+xml"),
                 ("xl/charts/chart1.xml", CT + "drawingml.chart+xml"),
                 ("xl/pivotCache/pivotCacheDefinition1.xml", CT + "spreadsheetml.pivotCacheDefinition+xml"),
                 ("xl/pivotCache/pivotCacheRecords1.xml", CT + "spreadsheetml.pivotCacheRecords+xml"),
                 ("docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml"),
                 ("docProps/app.xml", CT + "extended-properties+xml")]
    write(path, [
        ("[Content_Types].xml", content_types(overrides)),
        ("_rels/.rels", package_rels("xl/workbook.xml")),
        ("xl/workbook.xml", workbook),
        ("xl/_rels/workbook.xml.rels", rels(("rId1", "worksheet", "worksheets/sheet1.xml", False),
                                           ("rId2", "worksheet", "worksheets/sheet2.xml", False),
                                           ("rId3", "worksheet", "worksheets/sheet3.xml", False),
                                           ("rId4", "sharedStrings", "sharedStrings.xml", False),
                                           ("rId5", "styles", "styles.xml", False),
                                           ("rId6", "pivotCacheDefinition", "pivotCache/pivotCacheDefinition1.xml",
                                            False))),
        ("xl/worksheets/sheet1.xml", sheet1),
        ("xl/worksheets/_rels/sheet1.xml.rels", rels(("rId1", "hyperlink", "mailto:" + EMAIL, True),
                                                     ("rId2", "drawing", "../drawings/drawing1.xml", False),
                                                     ("rId3", "vmlDrawing", "../drawings/vmlDrawing1.vml", False),
                                                     ("rId4", "comments", "../comments1.xml", False))),
        ("xl/worksheets/sheet2.xml", sheet2),
        ("xl/worksheets/sheet3.xml", sheet3),
        ("xl/sharedStrings.xml", shared_strings(strings)),
        ("xl/styles.xml", styles),
        ("xl/comments1.xml", comments),
        ("xl/drawings/vmlDrawing1.vml", vml),
        ("xl/drawings/drawing1.xml", drawing),
        ("xl/drawings/_rels/drawing1.xml.rels", rels(("rId1", "chart", "../charts/chart1.xml", False))),
        ("xl/charts/chart1.xml", chart("Clients!$A$2:$A$3", "Clients!$C$2:$C$3")),
        ("xl/pivotCache/pivotCacheDefinition1.xml", pivot),
        ("xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels",
         rels(("rId1", "pivotCacheRecords", "pivotCacheRecords1.xml", False))),
        ("xl/pivotCache/pivotCacheRecords1.xml", records),
        ("docProps/core.xml", core_properties()),
        ("docProps/app.xml", app_properties(["Clients", OTHER, "Archives", "'%s'!Print_Area" % OTHER, "Contact"])),
        ("docProps/thumbnail.jpeg", ("JPEG " + NAME).encode("utf-8")),
    ])


def chart(categories, values):
    return XML + ('<c:chartSpace xmlns:c="%s" xmlns:a="%s" xmlns:r="%s"><c:chart><c:title><c:tx><c:rich>'
                  '<a:bodyPr/><a:p><a:r><a:t>Suivi de %s</a:t></a:r></a:p></c:rich></c:tx></c:title><c:plotArea>'
                  '<c:layout/><c:barChart><c:barDir val="col"/><c:grouping val="clustered"/><c:ser><c:idx val="0"/>'
                  '<c:order val="0"/><c:cat><c:strRef><c:f>%s</c:f><c:strCache><c:ptCount val="2"/><c:pt idx="0">'
                  '<c:v>%s</c:v></c:pt><c:pt idx="1"><c:v>%s</c:v></c:pt></c:strCache></c:strRef></c:cat><c:val>'
                  '<c:numRef><c:f>%s</c:f><c:numCache><c:ptCount val="2"/><c:pt idx="0"><c:v>3</c:v></c:pt>'
                  '<c:pt idx="1"><c:v>5</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser><c:axId val="1"/>'
                  '<c:axId val="2"/></c:barChart><c:catAx><c:axId val="1"/><c:scaling><c:orientation val="minMax"/>'
                  '</c:scaling><c:axPos val="b"/><c:crossAx val="2"/></c:catAx><c:valAx><c:axId val="2"/><c:scaling>'
                  '<c:orientation val="minMax"/></c:scaling><c:axPos val="l"/><c:crossAx val="1"/></c:valAx>'
                  '</c:plotArea></c:chart></c:chartSpace>' % (C, A, R, NAME, categories, NAME, OTHER, values))


def pptx(path):
    def shape(sid, name, text, placeholder=""):
        return ('<p:sp><p:nvSpPr><p:cNvPr id="%d" name="%s"/><p:cNvSpPr/><p:nvPr>%s</p:nvPr></p:nvSpPr><p:spPr>'
                '<a:xfrm><a:off x="457200" y="%d"/><a:ext cx="8229600" cy="1143000"/></a:xfrm><a:prstGeom '
                'prst="rect"><a:avLst/></a:prstGeom></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r>'
                '<a:rPr lang="fr-FR"/><a:t>%s</a:t></a:r></a:p></p:txBody></p:sp>' %
                (sid, name, placeholder, 300000 + sid * 1200000, text))

    ns = 'xmlns:a="%s" xmlns:r="%s" xmlns:p="%s"' % (A, R, P)
    tree = ('<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm>'
            '<a:off x="0" y="0"/><a:ext cx="0" cy="0"/><a:chOff x="0" y="0"/><a:chExt cx="0" cy="0"/></a:xfrm>'
            '</p:grpSpPr>')
    picture = ('<p:pic><p:nvPicPr><p:cNvPr id="4" name="Photo" descr="Photo de Madame %s" title="%s"/><p:cNvPicPr/>'
               '<p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed="rId3"/><a:stretch><a:fillRect/></a:stretch>'
               '</p:blipFill><p:spPr><a:xfrm><a:off x="457200" y="4000000"/><a:ext cx="914400" cy="914400"/>'
               '</a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:pic>' % (NAME, NAME))
    frame = ('<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="5" name="Graphique"/><p:cNvGraphicFramePr/><p:nvPr/>'
             '</p:nvGraphicFramePr><p:xfrm><a:off x="4000000" y="4000000"/><a:ext cx="4000000" cy="2000000"/>'
             '</p:xfrm><a:graphic><a:graphicData uri="%s"><c:chart xmlns:c="%s" r:id="rId4"/></a:graphicData>'
             '</a:graphic></p:graphicFrame>' % (C, C))
    slide = XML + ('<p:sld %s><p:cSld><p:spTree>%s%s%s%s%s</p:spTree></p:cSld></p:sld>' %
                   (ns, tree, shape(2, "Titre", "Réunion avec Madame %s" % NAME, '<p:ph type="title"/>'),
                    shape(3, "Texte", "Joindre Monsieur %s au %s, %s" % (OTHER, PHONE, EMAIL)), picture, frame))
    notes = XML + ('<p:notes %s><p:cSld><p:spTree>%s%s</p:spTree></p:cSld></p:notes>' %
                   (ns, tree, shape(2, "Notes", "Rappeler Madame %s demain." % NAME, '<p:ph type="body" idx="1"/>')))
    master = XML + ('<p:sldMaster %s><p:cSld><p:spTree>%s</p:spTree></p:cSld><p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" '
                    'tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" accent4="accent4" '
                    'accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/><p:sldLayoutIdLst>'
                    '<p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst></p:sldMaster>' % (ns, tree))
    layout = XML + ('<p:sldLayout %s type="blank"><p:cSld name="Vide"><p:spTree>%s</p:spTree></p:cSld>'
                    '</p:sldLayout>' % (ns, tree))
    colors = "".join('<a:%s><a:srgbClr val="%s"/></a:%s>' % (n, v, n) for n, v in [
        ("dk1", "000000"), ("lt1", "FFFFFF"), ("dk2", "1F497D"), ("lt2", "EEECE1"), ("accent1", "4F81BD"),
        ("accent2", "C0504D"), ("accent3", "9BBB59"), ("accent4", "8064A2"), ("accent5", "4BACC6"),
        ("accent6", "F79646"), ("hlink", "0000FF"), ("folHlink", "800080")])
    fills = '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
    lines = '<a:ln><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>'
    theme = XML + ('<a:theme xmlns:a="%s" name="Theme"><a:themeElements><a:clrScheme name="c">%s</a:clrScheme>'
                   '<a:fontScheme name="f"><a:majorFont><a:latin typeface="Calibri"/><a:ea typeface=""/><a:cs '
                   'typeface=""/></a:majorFont><a:minorFont><a:latin typeface="Calibri"/><a:ea typeface=""/><a:cs '
                   'typeface=""/></a:minorFont></a:fontScheme><a:fmtScheme name="s"><a:fillStyleLst>%s%s%s'
                   '</a:fillStyleLst><a:lnStyleLst>%s%s%s</a:lnStyleLst><a:effectStyleLst><a:effectStyle>'
                   '<a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle>'
                   '<a:effectLst/></a:effectStyle></a:effectStyleLst><a:bgFillStyleLst>%s%s%s</a:bgFillStyleLst>'
                   '</a:fmtScheme></a:themeElements></a:theme>' %
                   (A, colors, fills, fills, fills, lines, lines, lines, fills, fills, fills))
    presentation = XML + ('<p:presentation %s><p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/>'
                          '</p:sldMasterIdLst><p:sldIdLst><p:sldId id="256" r:id="rId2"/></p:sldIdLst><p:sldSz '
                          'cx="9144000" cy="6858000"/><p:notesSz cx="6858000" cy="9144000"/></p:presentation>' % ns)
    legacy_authors = XML + ('<p:cmAuthorLst %s><p:cmAuthor id="0" name="%s" initials="BQ" lastIdx="1" clrIdx="0"/>'
                            '</p:cmAuthorLst>' % (ns, OTHER))
    legacy = XML + ('<p:cmLst %s><p:cm authorId="0" dt="2024-01-02T00:00:00.000" idx="1"><p:pos x="10" y="10"/>'
                    '<p:text>Vérifier avec Madame %s</p:text></p:cm></p:cmLst>' % (ns, NAME))
    modern_ns = "http://schemas.microsoft.com/office/powerpoint/2018/8/main"
    authors = XML + ('<p188:authorLst xmlns:a="%s" xmlns:r="%s" xmlns:p188="%s"><p188:author '
                     'id="{11111111-2222-3333-4444-555555555555}" name="%s" initials="BQ" userId="%s" '
                     'providerId="None"/></p188:authorLst>' % (A, R, modern_ns, OTHER, OTHER))
    modern = XML + ('<p188:cmLst xmlns:a="%s" xmlns:r="%s" xmlns:p188="%s"><p188:cm '
                    'id="{66666666-7777-8888-9999-000000000000}" authorId="{11111111-2222-3333-4444-555555555555}" '
                    'created="2024-01-02T00:00:00.000"><p188:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>Appeler '
                    'Madame %s</a:t></a:r></a:p></p188:txBody></p188:cm></p188:cmLst>' % (A, R, modern_ns, NAME))
    overrides = [("ppt/presentation.xml", CT + "presentationml.presentation.main+xml"),
                 ("ppt/slides/slide1.xml", CT + "presentationml.slide+xml"),
                 ("ppt/slideMasters/slideMaster1.xml", CT + "presentationml.slideMaster+xml"),
                 ("ppt/slideLayouts/slideLayout1.xml", CT + "presentationml.slideLayout+xml"),
                 ("ppt/notesSlides/notesSlide1.xml", CT + "presentationml.notesSlide+xml"),
                 ("ppt/theme/theme1.xml", CT + "theme+xml"),
                 ("ppt/commentAuthors.xml", CT + "presentationml.commentAuthors+xml"),
                 ("ppt/comments/comment1.xml", CT + "presentationml.comments+xml"),
                 ("ppt/authors.xml", "application/vnd.ms-powerpoint.authors+xml"),
                 ("ppt/comments/modernComment_100_0.xml", "application/vnd.ms-powerpoint.comments+xml"),
                 ("ppt/charts/chart1.xml", CT + "drawingml.chart+xml"),
                 ("docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml"),
                 ("docProps/app.xml", CT + "extended-properties+xml")]
    write(path, [
        ("[Content_Types].xml", content_types(overrides)),
        ("_rels/.rels", package_rels("ppt/presentation.xml")),
        ("ppt/presentation.xml", presentation),
        ("ppt/_rels/presentation.xml.rels",
         rels(("rId1", "slideMaster", "slideMasters/slideMaster1.xml", False),
              ("rId2", "slide", "slides/slide1.xml", False), ("rId3", "theme", "theme/theme1.xml", False),
              ("rId4", "commentAuthors", "commentAuthors.xml", False),
              ("rId5", "http://schemas.microsoft.com/office/2018/10/relationships/authors", "authors.xml", False))),
        ("ppt/slides/slide1.xml", slide),
        ("ppt/slides/_rels/slide1.xml.rels",
         rels(("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml", False),
              ("rId2", "notesSlide", "../notesSlides/notesSlide1.xml", False),
              ("rId3", "image", "../media/image1.png", False), ("rId4", "chart", "../charts/chart1.xml", False),
              ("rId5", "comments", "../comments/comment1.xml", False),
              ("rId6", "http://schemas.microsoft.com/office/2018/10/relationships/comments",
               "../comments/modernComment_100_0.xml", False))),
        ("ppt/slideMasters/slideMaster1.xml", master),
        ("ppt/slideMasters/_rels/slideMaster1.xml.rels",
         rels(("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml", False),
              ("rId2", "theme", "../theme/theme1.xml", False))),
        ("ppt/slideLayouts/slideLayout1.xml", layout),
        ("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
         rels(("rId1", "slideMaster", "../slideMasters/slideMaster1.xml", False))),
        ("ppt/notesSlides/notesSlide1.xml", notes),
        ("ppt/notesSlides/_rels/notesSlide1.xml.rels", rels(("rId1", "slide", "../slides/slide1.xml", False))),
        ("ppt/theme/theme1.xml", theme),
        ("ppt/commentAuthors.xml", legacy_authors),
        ("ppt/comments/comment1.xml", legacy),
        ("ppt/authors.xml", authors),
        ("ppt/comments/modernComment_100_0.xml", modern),
        ("ppt/charts/chart1.xml", chart("Feuil1!$A$2:$A$3", "Feuil1!$B$2:$B$3")),
        ("ppt/media/image1.png", png()),
        ("docProps/core.xml", core_properties()),
        ("docProps/app.xml", app_properties(["Réunion avec Madame %s" % NAME])),
        ("docProps/thumbnail.jpeg", ("JPEG " + NAME).encode("utf-8")),
    ])


def embedded_workbook():
    """A workbook whose one cell names someone the letter names."""
    path = os.path.join(OUT, "feuille.xlsx.tmp")
    write(path, [
        ("[Content_Types].xml", content_types([("xl/workbook.xml", CT + "spreadsheetml.sheet.main+xml")])),
        ("_rels/.rels", rels(("rId1", "officeDocument", "xl/workbook.xml", False))),
        ("xl/workbook.xml", XML + '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="Feuil1" sheetId="1" '
                                  'r:id="rId1"/></sheets></workbook>' % (S, R)),
        ("xl/_rels/workbook.xml.rels", rels(("rId1", "worksheet", "worksheets/sheet1.xml", False))),
        ("xl/worksheets/sheet1.xml", XML + '<worksheet xmlns="%s"><sheetData><row r="1"><c r="A1" t="inlineStr">'
                                           '<is><t>Madame %s</t></is></c></row></sheetData></worksheet>' % (S, NAME)),
    ])
    data = open(path, "rb").read()
    os.remove(path)
    return data


OUT = sys.argv[1]
os.makedirs(OUT, exist_ok=True)
docx(os.path.join(OUT, "lettre.docx"))
docx(os.path.join(OUT, "lettre-classeur.docx"), embedded_workbook())
xlsx(os.path.join(OUT, "clients.xlsx"))
pptx(os.path.join(OUT, "reunion.pptx"))
with open(os.path.join(OUT, "clients.csv"), "w", encoding="utf-8", newline="") as out:
    out.write("Nom;Téléphone;Courriel\r\n%s;%s;%s\r\n%s;06 98 76 54 32;b.querel@exemple.fr\r\n" %
              (NAME, PHONE, EMAIL, OTHER))
with open(os.path.join(OUT, "clients.tsv"), "w", encoding="cp1252", newline="") as out:
    out.write("Nom\tAdresse\tVille\n%s\t12 rue des Lilas\tParis\n%s\t3 avenue Foch\tLyon\n" % (NAME, OTHER))
with open(os.path.join(OUT, "notes.txt"), "w", encoding="utf-8", newline="") as out:
    out.write("\ufeffNotes du 4 mars\r\nRendez-vous avec Madame %s.\r\nLa joindre au %s ou à %s.\n"
              "Monsieur %s confirmera.\n" % (NAME, PHONE, EMAIL, OTHER))
planted = {name: PLANTED for name in ["lettre.docx", "lettre-classeur.docx", "clients.xlsx", "reunion.pptx",
                                      "clients.csv", "notes.txt"]}
planted["clients.tsv"] = [NAME, SURNAME, OTHER, OTHER_SURNAME]
with open(os.path.join(OUT, "planted.json"), "w", encoding="utf-8") as out:
    json.dump(planted, out, ensure_ascii=False, indent=1)
