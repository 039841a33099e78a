#!/usr/bin/python3
"""A fixed corpus for comparing two builds of vq-doc: text PDFs, the
vq-detect sample drawn as a PDF, as PNG and JPEG renders and as a scanned
PDF, a few files that loading refuses, and two term lists.

Usage: make_corpus.py OUT_FOLDER
"""
import os, subprocess, sys, zlib
out = sys.argv[1]
main = os.path.abspath(os.path.join(os.path.dirname(__file__), "../../.."))
os.makedirs(out, exist_ok=True)
mk = os.path.join(main, "tools/vq-doc/bench/make_pdf.py")
subprocess.run([sys.executable, mk, "4", os.path.join(out, "bench4.pdf"), "7"], check=True)
subprocess.run([sys.executable, mk, "2", os.path.join(out, "bench2.pdf"), "11"], check=True)

def esc(t): return t.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
def write_pdf(path, objects):
    pdf, offsets = b"%PDF-1.4\n", []
    for i, body in enumerate(objects):
        offsets.append(len(pdf)); pdf += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(pdf)
    pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    pdf += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    open(path, "wb").write(pdf)

lines = open(os.path.join(main, "tools/vq-detect/testdata/sample.txt"), encoding="utf-8").read().splitlines()
rows, y = [], 800.0
for l in lines:
    rows.append(f"1 0 0 1 40 {y:.1f} Tm ({esc(l)}) Tj\n"); y -= 14
data = ("BT /F1 9 Tf\n" + "".join(rows) + "ET").encode("cp1252", "replace")
write_pdf(os.path.join(out, "sample.pdf"), [b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R >>",
    b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"])
# Rendered forms of the sample page: images and a scanned PDF (no text layer).
s = os.path.join(out, "sample")
subprocess.run(["pdftoppm", "-r", "110", "-png", "-singlefile", s + ".pdf", s], check=True)
subprocess.run(["pdftoppm", "-r", "110", "-jpeg", "-singlefile", s + ".pdf", s], check=True)
subprocess.run(["pdftoppm", "-r", "110", "-singlefile", s + ".pdf", s], check=True)
ppm = open(s + ".ppm", "rb").read()
parts = ppm.split(maxsplit=4)
w, h, pix = int(parts[1]), int(parts[2]), parts[4]
os.remove(s + ".ppm")
img = zlib.compress(pix)
content = b"q 595 0 0 842 0 0 cm /Im1 Do Q"
write_pdf(os.path.join(out, "scan.pdf"), [b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Im1 5 0 R >> >> /Contents 4 0 R >>",
    b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n" % (w, h, len(img)) + img + b"\nendstream"])
for name, data in [("photo.heic", b"\0\0\0\x18ftypheic"), ("lettre.docx", b"PK\3\4 not really"), ("notes.txt", "Jean Dupont\n".encode()),
                   ("vieux.xls", b"\xd0\xcf\x11\xe0"), ("vide.pdf", b""), ("abime.pdf", b"%PDF-1.4\ngarbage")]:
    open(os.path.join(out, name), "wb").write(data)
open(os.path.join(out, "terms.txt"), "wb").write(open(os.path.join(main, "tools/vq-detect/testdata/sample_terms.txt"), "rb").read())
open(os.path.join(out, "terms2.txt"), "w", encoding="utf-8").write("personne\x1fZorbec\nterme\x1fcontrat\nchamps_off\x1fIBAN\n")
