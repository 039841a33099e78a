#!/usr/bin/python3
"""Every speed and memory figure of the engine beside the floor tools a user
compares it with, measured in one run on the same pinned cores and printed
as ratios (the machine is shared and noisy: the ratios are the figures).

- detection of generated French legal text by vq-detect (no profile), 1 and
  10 MB, in MB/s and against `grep -P` with two simple patterns;
- automatic type and profile choice: vq-detect with "doctype" and "profil"
  set to auto against the same run without them;
- a 100-page text PDF: vq-doc analyse and export (both modes) against
  pdftotext;
- peak memory of analyse and export of a 500-page text PDF against its size;
- OCR of a 20-page scanned PDF by vq-doc analyse on 1 and on 4 cores, and
  pdftoppm + tesseract on 1 core.

Usage: ratios.py BUILD_DIR [--cores FIRST] [--quick]
  BUILD_DIR holds tools/vq-detect/vq-detect and tools/vq-doc/vq-doc; PDFium
  comes from VQ_PDFIUM_DIR or the build's own folder. Single-core runs are
  pinned to core FIRST (default 2), the 4-core run to FIRST..FIRST+3.
  --quick: 1 MB only, 20 and 100 pages instead of 100 and 500, 4 scanned pages.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE_PDF = os.path.join(HERE, "..", "vq-doc", "bench", "make_pdf.py")
sys.path.insert(0, os.path.join(HERE, "..", "vq-doc", "bench"))
from pdf_file import write_pdf  # noqa: E402


def run(argv, cores, env=None, stdout=subprocess.DEVNULL):
    """Seconds and peak resident kilobytes of one child, pinned to `cores`."""
    start = time.perf_counter()
    child = subprocess.Popen(["taskset", "-c", cores] + argv, stdout=stdout, stderr=subprocess.PIPE, env=env)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    err = child.stderr.read().decode("utf-8", "replace")
    child.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"échec de {' '.join(argv)} :\n{err}")
    return seconds, usage.ru_maxrss


def best(argv, cores, repeat=3, env=None):
    """The fastest of a few runs (the least disturbed by the other users)."""
    return min((run(argv, cores, env) for _ in range(repeat)), key=lambda r: r[0])


FIRST = ["Jean", "Marie", "Claire", "Pierre", "Hélène", "Louis", "Sophie", "Élodie", "Yves", "Nathalie"]
LAST = ["DURAND", "MARTIN", "LEROY", "MOREAU", "LEFEBVRE", "GARNIER", "FAURE", "DUPUIS", "BOYER", "MERCIER"]
STREETS = ["rue de la République", "avenue Jean Jaurès", "boulevard Voltaire", "place Bellecour"]
TOWNS = ["Lyon", "Paris", "Marseille", "Bordeaux", "Nantes", "Rennes"]
MONTHS = ["janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre",
          "novembre", "décembre"]
PROSE = ["Attendu que les parties ont été régulièrement convoquées à l'audience et que la procédure a été "
         "suivie conformément aux dispositions applicables. ",
         "Il ressort des pièces versées aux débats que le contrat a été exécuté dans des conditions contestées "
         "par la partie adverse. ",
         "La juridiction observe que les sommes réclamées ne sont pas sérieusement contestées dans leur principe. ",
         "Par ailleurs, il convient de rappeler que la charge de la preuve incombe à celui qui se prévaut d'un "
         "droit. ",
         "En conséquence, la demande formée à ce titre sera rejetée et les dépens partagés par moitié. "]


def legal_text(size, seed=18):
    """French legal prose with a person, an address, a date, a telephone
    number or an IBAN about every 150 bytes, as a judgment reads."""
    rng = random.Random(seed)
    out, length = [], 0
    while length < size:
        person = f"{rng.choice(FIRST)} {rng.choice(LAST)}"
        date = f"{rng.randint(1, 28)} {rng.choice(MONTHS)} {rng.randint(1990, 2024)}"
        k = rng.randrange(4)
        if k == 0:
            town = rng.randrange(len(TOWNS))
            p = (f"Monsieur {person}, demeurant {rng.randint(1, 120)} {rng.choice(STREETS)}, "
                 f"{10000 + 1000 * town + rng.randint(0, 99):05d} {TOWNS[town]}, né le {date}, "
                 f"{rng.choice(PROSE)}{rng.choice(PROSE)}\n")
        elif k == 1:
            p = (f"{rng.choice(PROSE)}Maître {person} a été entendu le {date} ; il peut être joint au "
                 f"0{rng.randint(1, 7)} {rng.randint(10, 99)} {rng.randint(10, 99)} {rng.randint(10, 99)} "
                 f"{rng.randint(10, 99)}. {rng.choice(PROSE)}{rng.choice(PROSE)}\n")
        elif k == 2:
            p = (f"Le virement a été porté au crédit du compte FR76 {rng.randint(1000, 9999)} "
                 f"{rng.randint(1000, 9999)} {rng.randint(1000, 9999)} {rng.randint(1000, 9999)} "
                 f"{rng.randint(1000, 9999)} {rng.randint(1000, 9999)} {rng.randint(100, 999)} le {date}. "
                 f"{rng.choice(PROSE)}{rng.choice(PROSE)}\n")
        else:
            p = f"Madame {person} a saisi la juridiction le {date}. {rng.choice(PROSE)}{rng.choice(PROSE)}\n"
        out.append(p)
        length += len(p.encode("utf-8"))
    return "".join(out)


def scanned_pdf(work, pages, dpi):
    """A PDF of `pages` page images (grey, no text layer) rendered from a
    generated text PDF, and the folder of those images as PGM files."""
    import zlib
    source = os.path.join(work, "scan-source.pdf")
    subprocess.run([sys.executable, MAKE_PDF, str(pages), source, "5", "45"], check=True)
    images = os.path.join(work, "scan-pages")
    os.makedirs(images)
    subprocess.run(["pdftoppm", "-r", str(dpi), "-gray", source, os.path.join(images, "p")], check=True)
    names = sorted(os.listdir(images))
    kids = " ".join(f"{3 + 3 * i} 0 R" for i in range(len(names)))
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               f"<< /Type /Pages /Kids [{kids}] /Count {len(names)} >>".encode()]
    for i, name in enumerate(names):
        data = open(os.path.join(images, name), "rb").read()
        magic, w, h, _, pix = data.split(maxsplit=4)
        img = zlib.compress(pix)
        content = b"q 595 0 0 842 0 0 cm /Im1 Do Q"
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Im1 %d 0 R >> >> "
                       b"/Contents %d 0 R >>" % (5 + 3 * i, 4 + 3 * i))
        objects.append(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
        objects.append(b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                       b"/BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n"
                       % (int(w), int(h), len(img)) + img + b"\nendstream")
    path = os.path.join(work, "scan.pdf")
    write_pdf(path, objects)
    return path, [os.path.join(images, n) for n in names]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--cores", type=int, default=2)
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()
    vq_detect = os.path.join(args.build, "tools", "vq-detect", "vq-detect")
    vq_doc = os.path.join(args.build, "tools", "vq-doc", "vq-doc")
    one = str(args.cores)
    four = f"{args.cores}-{args.cores + 3}"
    sizes = [1_000_000] if args.quick else [1_000_000, 10_000_000]
    text_pages, memory_pages, scan_pages = (20, 100, 4) if args.quick else (100, 500, 20)
    rows = []

    def row(name, value, unit, ratio=None, against=""):
        rows.append((name, value, unit, ratio, against))
        print(f"{name:44} {value:10.2f} {unit:6}" + (f" {ratio:8.2f} x {against}" if ratio is not None else ""),
              flush=True)

    with tempfile.TemporaryDirectory() as work:
        no_terms = os.path.join(work, "none.txt")
        auto_terms = os.path.join(work, "auto.txt")
        open(no_terms, "w").close()
        with open(auto_terms, "w", encoding="utf-8") as f:
            f.write("doctype\x1fauto\nprofil\x1fauto\n")
        print(f"-- detection (core {one})")
        for size in sizes:
            path = os.path.join(work, f"legal-{size}.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write(legal_text(size))
            mb = os.path.getsize(path) / 1e6
            detect, _ = best([vq_detect, path, no_terms], one)
            grep = sum(best(["grep", "-P", "-c", pattern, path], one)[0]
                       for pattern in (r"\b\d{5}\b", r"\b[A-Z]{2,}\b"))
            row(f"vq-detect {mb:.0f} MB, no profile", mb / detect, "MB/s", detect / grep, "grep -P (two patterns)")
            if size == sizes[0]:
                chosen, _ = best([vq_detect, path, auto_terms], one)
                row(f"vq-detect {mb:.0f} MB, type and profile auto", mb / chosen, "MB/s", chosen / detect,
                    "detection without them")

        print(f"-- {text_pages}-page text PDF (core {one})")
        pdf = os.path.join(work, "text.pdf")
        subprocess.run([sys.executable, MAKE_PDF, str(text_pages), pdf], check=True)
        floor, _ = best(["pdftotext", "-q", pdf, os.path.join(work, "text.txt")], one)
        row("pdftotext", text_pages / floor, "pages/s")
        analyse, _ = best([vq_doc, "analyse", pdf], one, repeat=2)
        row("vq-doc analyse", text_pages / analyse, "pages/s", analyse / floor, "pdftotext")
        for mode in ("masquer", "pseudonymiser"):
            export, _ = best([vq_doc, "export", pdf, mode, os.path.join(work, f"out-{mode}.pdf")], one, repeat=2)
            row(f"vq-doc export {mode}", text_pages / export, "pages/s", export / floor, "pdftotext")
            os.remove(os.path.join(work, f"out-{mode}.pdf"))

        print(f"-- peak memory, {memory_pages}-page text PDF (core {one})")
        big = os.path.join(work, "big.pdf")
        subprocess.run([sys.executable, MAKE_PDF, str(memory_pages), big], check=True)
        file_mb = os.path.getsize(big) / 1e6
        row("file size", file_mb, "MB")
        _, rss = run(["pdftotext", "-q", big, os.path.join(work, "big.txt")], one)
        row("pdftotext peak", rss / 1024, "MB", rss / 1024 / file_mb, "file")
        _, rss = run([vq_doc, "analyse", big], one)
        row("vq-doc analyse peak", rss / 1024, "MB", rss / 1024 / file_mb, "file")
        _, rss = run([vq_doc, "export", big, "masquer", os.path.join(work, "big-out.pdf")], one)
        row("vq-doc export peak", rss / 1024, "MB", rss / 1024 / file_mb, "file")

        print(f"-- OCR, {scan_pages}-page scanned PDF (cores {one} and {four})")
        scan, images = scanned_pdf(work, scan_pages, 150)
        single = dict(os.environ, OMP_THREAD_LIMIT="1")
        reference = 0.0
        for image in images:
            reference += run(["tesseract", image, os.path.join(work, "ocr"), "-l", "fra+eng"], one, single)[0]
        reference += run(["pdftoppm", "-r", "150", "-gray", scan, os.path.join(work, "again")], one)[0]
        row("pdftoppm + tesseract, 1 core", scan_pages / reference, "pages/s")
        ocr_one, _ = run([vq_doc, "analyse", scan], one)
        row("vq-doc analyse, 1 core", scan_pages / ocr_one, "pages/s", ocr_one / reference, "pdftoppm + tesseract")
        ocr_four, _ = run([vq_doc, "analyse", scan], four)
        row("vq-doc analyse, 4 cores", scan_pages / ocr_four, "pages/s", ocr_one / ocr_four,
            "faster than on 1 core")


if __name__ == "__main__":
    main()
