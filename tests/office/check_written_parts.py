"""Parses every part the Office rewriting tests wrote, with Python's expat.

Each NAME.out.xml was written from NAME.in.xml; it must be well-formed
whenever its input is. Usage: check_written_parts.py FOLDER
"""
import os
import sys
import xml.parsers.expat


def parse_error(path):
    parser = xml.parsers.expat.ParserCreate()
    try:
        with open(path, "rb") as f:
            parser.Parse(f.read(), True)
    except xml.parsers.expat.ExpatError as error:
        return str(error)
    return None


def main(folder):
    outputs = sorted(n for n in os.listdir(folder) if n.endswith(".out.xml")) if os.path.isdir(folder) else []
    if not outputs:
        print(f"no written part in {folder}")
        return 1
    failures = []
    skipped = 0
    for name in outputs:
        source = os.path.join(folder, name[: -len(".out.xml")] + ".in.xml")
        if parse_error(source) is not None:
            skipped += 1
            continue
        error = parse_error(os.path.join(folder, name))
        if error is not None:
            failures.append(f"{name}: {error}")
    print(f"{len(outputs) - skipped} parts parsed, {skipped} left aside (their input is not well-formed)")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
