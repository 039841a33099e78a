#!/usr/bin/python3
"""A scanned PDF for benchmarks: PAGES pages of 40 lines of text with names,
addresses and dates (the lines of make_pdf.py at 11 points), drawn by
pdftoppm at 200 dpi and wrapped as one grey picture a page. With --footer
each page also gets a one-line text footer ("Page 3 / 50"), as a tool adds
to a scan, so that the page has a text layer over its picture.

Usage: make_scan.py PAGES OUT.pdf [--footer]    (needs poppler-utils)
"""
import os
import random
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pdf import escape, line  # noqa: E402


def write_pdf(path, pages):
    """pages: list of (content bytes, resources bytes, [image objects])."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"",
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    kids = []
    for content, resources, images in pages:
        number = len(objects) + 1
        kids.append(f"{number} 0 R")
        first_image = number + 2
        xobjects = " ".join(f"/Im{k} {first_image + k} 0 R" for k in range(len(images)))
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> "
                       + resources + b" /XObject << " + xobjects.encode() + b" >> >> /Contents %d 0 R >>" % (number + 1))
        objects.append(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
        objects.extend(images)
    objects[1] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {len(pages)} >>".encode()
    pdf, offsets = b"%PDF-1.4\n", []
    for i, body in enumerate(objects):
        offsets.append(len(pdf))
        pdf += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(pdf)
    pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    pdf += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(pdf)


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P5" or fields[3] != b"255":
        raise SystemExit("pdftoppm wrote something other than an 8-bit PGM")
    return int(fields[1]), int(fields[2]), data[pos + 1:]


def main():
    pages, out = int(sys.argv[1]), sys.argv[2]
    footer = "--footer" in sys.argv[3:]
    rng = random.Random(11)
    text_pages = []
    for _ in range(pages):
        rows = "".join(f"1 0 0 1 50 {800 - 19 * k} Tm ({escape(line(rng))}) Tj\n" for k in range(40))
        text_pages.append((("BT /F1 11 Tf\n" + rows + "ET").encode("cp1252"), b"", []))
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "text.pdf")
        write_pdf(source, text_pages)
        subprocess.run(["pdftoppm", "-r", "200", "-gray", source, os.path.join(work, "page")], check=True)
        scans = []
        for number in range(1, pages + 1):
            name = [f for f in os.listdir(work) if f.startswith("page-") and int(f[5:-4]) == number][0]
            width, height, pixels = read_pgm(os.path.join(work, name))
            data = zlib.compress(pixels, 6)
            image = (b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                     b"/BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n" % (width, height, len(data))
                     + data + b"\nendstream")
            content = b"q 595 0 0 842 0 0 cm /Im0 Do Q"
            if footer:
                content += f"\nBT /F1 9 Tf 270 20 Td (Page {number} / {pages}) Tj ET".encode()
            scans.append((content, b"", [image]))
    write_pdf(out, scans)


if __name__ == "__main__":
    main()
