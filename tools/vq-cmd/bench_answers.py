#!/usr/bin/python3
"""What large documents cost through vq-cmd as the page calls it: the
opening (time to the whole answer line, its size), one hand selection
answered whole and answered with only the hand selections
("selections_seules"), and the program's peak resident memory.

    bench_answers.py VQ_CMD [--quick] [--keep FOLDER]

The documents are generated: a CSV file of 200,000 client rows (about
9.8 MB), a Word document of 300 pages and a workbook of 100,000 cells
(10,000 rows by 10 columns); --quick makes each a tenth as large. Each
document runs in a vq-cmd of its own, so that its peak is its own. Timings
are wall-clock on a possibly shared machine: read them beside `uptime`.
Nothing but the standard library.
"""
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE_OFFICE = os.path.join(HERE, "..", "vq-doc", "bench", "make_office.py")

FIRST = ["Jean", "Marie", "Pierre", "Sophie", "Luc", "Claire", "Paul", "Anne", "Louis", "Julie", "Hélène"]
SYLLABLES = ["mar", "ber", "tin", "gar", "nier", "lav", "igne", "rou", "ssel", "fab", "re", "mo", "rel", "du"]
TOWNS = ["Paris", "Lyon", "Marseille", "Toulouse", "Bordeaux", "Lille", "Nantes", "Nice"]


def write_csv(rows, path):
    rng = random.Random(7)
    last = sorted({"".join(rng.choice(SYLLABLES) for _ in range(rng.randint(2, 3))).capitalize()
                   for _ in range(3000)})
    with open(path, "w", encoding="utf-8") as f:
        f.write("Nom;Prénom;Ville;Téléphone;Date de naissance\n")
        for _ in range(rows):
            f.write(f"{rng.choice(last)};{rng.choice(FIRST)};{rng.choice(TOWNS)};06 {rng.randint(10, 99)} "
                    f"{rng.randint(10, 99)} {rng.randint(10, 99)} {rng.randint(10, 99)};"
                    f"{rng.randint(1, 28):02d}/{rng.randint(1, 12):02d}/19{rng.randint(40, 99)}\n")


class Session:
    def __init__(self, program):
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        self.seq = 0
        self.pending = bytearray()

    def readline(self):
        """One output line with its end, b"" at the end of the output. Read
        in large pieces straight from the pipe: a line-buffered read of an
        answer of hundreds of megabytes costs the reader about a second,
        which would be counted against the program."""
        fd = self.process.stdout.fileno()
        searched = 0
        while True:
            end = self.pending.find(b"\n", searched)
            if end >= 0:
                with memoryview(self.pending) as view:
                    line = bytes(view[:end + 1])
                del self.pending[:end + 1]
                return line
            searched = len(self.pending)
            piece = os.read(fd, 1 << 24)
            if not piece:
                line, self.pending = bytes(self.pending), bytearray()
                return line
            self.pending += piece

    def call(self, command, args):
        """The whole answer line and the seconds until it was read."""
        self.seq += 1
        start = time.monotonic()
        self.process.stdin.write((json.dumps({"seq": self.seq, "cmd": command, "args": args}) + "\n").encode())
        self.process.stdin.flush()
        prefix = b'{"seq":%d,' % self.seq
        while True:
            line = self.readline()
            if not line:
                raise RuntimeError(f"vq-cmd ended before answering {command}")
            if line.startswith(prefix):
                return line, time.monotonic() - start

    def peak_mb(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
        return float("nan")

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=120)


def error_of(line):
    return json.loads(line).get("err") if line.startswith(b'{"seq":') and b',"err":' in line[:30] else None


def measure(program, path):
    cmd = Session(program)
    line, opened = cmd.call("ouvrir_document", {"path": path})
    if error_of(line):
        raise RuntimeError(f"{path}: {error_of(line)}")
    doc = int(re.search(rb'"ok":\{"id":(\d+)', line).group(1))
    kind = re.search(rb'"format":"(\w+)"', line).group(1).decode()
    figures = {"open_s": opened, "answer_mb": len(line) / 1e6, "open_peak_mb": cmd.peak_mb()}
    del line
    if kind in ("csv", "xlsx"):
        select = ("selection_cellules", {"onglet": 0, "cellules": ["B5"], "categorie": "personne", "doc": doc})
    else:
        select = ("selection_texte", {"bloc": 3, "debut": 0, "fin": 12, "doc": doc})
    for name, extra in (("whole", {}), ("hand", {"selections_seules": True})):
        line, took = cmd.call(select[0], {**select[1], **extra})
        if error_of(line):
            # An older vq-cmd without the argument: leave the figure out.
            figures[f"select_{name}_s"] = figures[f"select_{name}_mb"] = None
            continue
        figures[f"select_{name}_s"] = took
        figures[f"select_{name}_mb"] = len(line) / 1e6
    figures["peak_mb"] = cmd.peak_mb()
    cmd.close()
    return figures


def cell(value, form):
    return "—" if value is None else form.format(value)


def main():
    args = sys.argv[1:]
    quick = "--quick" in args
    keep = args[args.index("--keep") + 1] if "--keep" in args else None
    program = [a for a in args if not a.startswith("--") and a != keep][0]
    scale = 10 if quick else 1
    with tempfile.TemporaryDirectory() as scratch:
        folder = keep or scratch
        os.makedirs(folder, exist_ok=True)
        documents = [
            (os.path.join(folder, "clients.csv"), lambda p: write_csv(200000 // scale, p)),
            (os.path.join(folder, "dossier.docx"),
             lambda p: subprocess.run([sys.executable, MAKE_OFFICE, "docx", str(300 // scale), p], check=True)),
            (os.path.join(folder, "clients.xlsx"),
             lambda p: subprocess.run([sys.executable, MAKE_OFFICE, "xlsx", str(10000 // scale), p], check=True)),
        ]
        print(f"machine: {os.getloadavg()[0]:.1f} load, {os.cpu_count()} cores")
        print("| document | size | opening | answer | peak after opening | selection, whole | answer "
              "| selection, hand selections only | answer | peak |")
        print("|---|---|---|---|---|---|---|---|---|---|")
        for path, make in documents:
            if not os.path.exists(path):
                make(path)
            f = measure(program, path)
            print(f"| {os.path.basename(path)} | {os.path.getsize(path) / 1e6:.1f} MB | {f['open_s']:.2f} s "
                  f"| {f['answer_mb']:.1f} MB | {f['open_peak_mb']:.0f} MB | {cell(f['select_whole_s'], '{:.2f} s')} "
                  f"| {cell(f['select_whole_mb'], '{:.1f} MB')} | {cell(f['select_hand_s'], '{:.3f} s')} "
                  f"| {cell(f['select_hand_mb'], '{:.3f} MB')} | {f['peak_mb']:.0f} MB |", flush=True)


if __name__ == "__main__":
    main()
