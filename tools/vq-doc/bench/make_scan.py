#!/usr/bin/python3
"""A scanned PDF for benchmarks: the pages of make_pdf.py (LINES lines each)
rendered by pdftoppm in grey at DPI and put back as one image per page, with
no text layer; with --footer each page also gets a one-line text footer
("Page 3 / 50"), as a tool stamps on a scan, so that it has a text layer over
its picture.

Usage: make_scan.py PAGES OUT.pdf [LINES [DPI]] [--footer]    (default 25 lines, 150 dpi)
"""
import os
import subprocess
import sys

from pdf_file import write_pdf
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    footer = "--footer" in sys.argv[1:]
    args = [a for a in sys.argv[1:] if a != "--footer"]
    pages, out = int(args[0]), args[1]
    lines = args[2] if len(args) > 2 else "25"
    dpi = args[3] if len(args) > 3 else "150"
    with tempfile.TemporaryDirectory() as work:
        text = os.path.join(work, "text.pdf")
        subprocess.run([sys.executable, os.path.join(HERE, "make_pdf.py"), str(pages), text, "5", lines], check=True)
        subprocess.run(["pdftoppm", "-r", dpi, "-gray", text, os.path.join(work, "p")], check=True)
        images = sorted(f for f in os.listdir(work) if f.endswith(".pgm"))
        objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None,
                   b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
        kids = []
        for name in images:
            raw = open(os.path.join(work, name), "rb").read()
            magic, width, height, _, pixels = raw.split(maxsplit=4)
            data = zlib.compress(pixels)
            page = len(objects) + 1
            kids.append(b"%d 0 R" % page)
            content = b"q 595 0 0 842 0 0 cm /Im1 Do Q"
            if footer:
                content += b"\nBT /F1 9 Tf 270 20 Td (Page %d / %d) Tj ET" % (len(kids), len(images))
            objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Im1 %d 0 R >>"
                           b" /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % (page + 2, page + 1))
            objects.append(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
            objects.append(b"<< /Type /XObject /Subtype /Image /Width %s /Height %s /ColorSpace /DeviceGray "
                           b"/BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n" % (width, height, len(data))
                           + data + b"\nendstream")
        objects[1] = b"<< /Type /Pages /Kids [" + b" ".join(kids) + b"] /Count %d >>" % len(kids)
    write_pdf(out, objects)


if __name__ == "__main__":
    main()
