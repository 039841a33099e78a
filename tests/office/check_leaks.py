"""Searches an exported file for values that must be gone, without any of
the program's own code: check_leaks.py OUTPUT VALUE...

A package is opened with zipfile and every entry, the entries of packages
embedded in it too, is searched in each of these forms: its bytes as UTF-8
and as UTF-16LE, entity-decoded, and with its tags stripped, the texts
between tags joined with blanks and without. Another file is searched in
its bytes as UTF-8 and UTF-16LE. Values are compared ignoring case and
accents, as whole words. Every .xml and .rels entry must parse with expat.
Prints one line per fault and exits 1 when there is one."""
import html
import io
import re
import sys
import unicodedata
import xml.parsers.expat
import zipfile


def folded(text):
    decomposed = unicodedata.normalize("NFD", text)
    text = "".join(c for c in decomposed if not unicodedata.combining(c)).casefold()
    return re.sub(r"\s+", " ", text)


def forms(data, markup):
    raw = data.decode("utf-8", "replace")
    yield "utf-8", raw
    yield "utf-16le", data.decode("utf-16le", "replace")
    yield "utf-16le+1", data[1:].decode("utf-16le", "replace")
    if markup:
        decoded = html.unescape(raw)
        yield "entities", decoded
        pieces = [html.unescape(piece) for piece in re.split(r"<[^>]*>", raw)]
        yield "tags, blanks", " ".join(pieces)
        yield "tags, no blanks", "".join(pieces)


def whole_word(value):
    return re.compile(r"(?<!\w)" + re.escape(folded(value)) + r"(?!\w)")


def check_entries(archive, where, patterns, faults, depth=0):
    for info in archive.infolist():
        name = where + info.filename
        data = archive.read(info)
        lower = info.filename.lower()
        if lower.endswith(".xml") or lower.endswith(".rels"):
            parser = xml.parsers.expat.ParserCreate()
            try:
                parser.Parse(data, True)
            except xml.parsers.expat.ExpatError as error:
                faults.append("XML %s: %s" % (name, error))
        if data.startswith(b"PK\x03\x04") and depth < 3:
            try:
                with zipfile.ZipFile(io.BytesIO(data)) as inner:
                    check_entries(inner, name + "!", patterns, faults, depth + 1)
            except zipfile.BadZipFile:
                pass
        markup = lower.endswith((".xml", ".rels", ".vml"))
        check_data(data, name, markup, patterns, faults)


def check_data(data, name, markup, patterns, faults):
    for value, pattern in patterns:
        for form, text in forms(data, markup):
            if pattern.search(folded(text)):
                faults.append("FUITE %s (%s): %s" % (name, form, value))
                break


def main():
    path, values = sys.argv[1], sys.argv[2:]
    patterns = [(value, whole_word(value)) for value in values]
    faults = []
    if zipfile.is_zipfile(path):
        with zipfile.ZipFile(path) as archive:
            check_entries(archive, "", patterns, faults)
    else:
        with open(path, "rb") as text:
            check_data(text.read(), path, False, patterns, faults)
    for line in faults:
        print(line)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
