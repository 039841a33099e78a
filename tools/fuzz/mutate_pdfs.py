#!/usr/bin/python3
"""Mutation run over PDF files: each seed is mutated many times (bytes
flipped, runs of bytes repeated or dropped, numbers and names of the
structure changed), and every mutant is exported by vq-doc (analysis, then
the masked output). The run counts how each ended: an output, a refusal by
message (numbers in the message folded to #), or an abort (a signal, or a
sanitizer report on standard error), whose inputs are kept.

Usage: mutate_pdfs.py VQ_DOC OUT_DIR COUNT SEED.pdf... [--jobs N] [--timeout S] [--large-kib K]

Mutants past the memory mark are kept too, with the peak of each.
"""
import argparse
import collections
import concurrent.futures
import os
import random
import re
import signal
import subprocess
import tempfile
import threading

NAMES = [b"/Page", b"/Pages", b"/Annots", b"/Kids", b"/Count", b"/Contents", b"/Resources", b"/XObject",
         b"/Font", b"/Length", b"/Filter", b"/FlateDecode", b"/Type", b"/Parent", b"/MediaBox", b"/Form"]


def mutate(data, rng):
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        kind = rng.randrange(5)
        if kind == 0 and data:  # flip bytes
            for _ in range(rng.randint(1, 8)):
                data[rng.randrange(len(data))] = rng.randrange(256)
        elif kind == 1 and len(data) > 16:  # repeat a run
            start = rng.randrange(len(data) - 8)
            run = data[start:start + rng.randint(1, 256)]
            data[start:start] = run * rng.randint(1, 4)
        elif kind == 2 and len(data) > 16:  # drop a run
            start = rng.randrange(len(data) - 8)
            del data[start:start + rng.randint(1, 64)]
        elif kind == 3:  # change a number
            numbers = [m for m in re.finditer(rb"\d+", bytes(data))]
            if numbers:
                m = rng.choice(numbers)
                value = rng.choice([b"0", b"1", b"-1", b"65535", b"2147483648", b"99999999", str(rng.randrange(
                    1 << 16)).encode()])
                data[m.start():m.end()] = value
        else:  # swap a name of the structure for another
            names = [m for m in re.finditer(rb"/[A-Za-z]+", bytes(data))]
            if names:
                m = rng.choice(names)
                data[m.start():m.end()] = rng.choice(NAMES)
    return bytes(data)


def run_one(vq_doc, path, timeout):
    """How the export of one mutant ended, the detail, and its peak memory in KiB."""
    with tempfile.TemporaryDirectory() as folder:
        output = os.path.join(folder, "sortie.pdf")
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:allocator_may_return_null=1",
                   UBSAN_OPTIONS="print_stacktrace=1")
        with open(os.path.join(folder, "err"), "w+b") as errors:
            child = subprocess.Popen([vq_doc, "export", path, "masquer", output], stdout=subprocess.DEVNULL,
                                     stderr=errors, env=env)
            timer = threading.Timer(timeout, child.kill)
            timer.start()
            _, status, usage = os.wait4(child.pid, 0)
            timer.cancel()
            child.returncode = os.waitstatus_to_exitcode(status)
            errors.seek(0)
            stderr = errors.read().decode("utf-8", "replace")
    peak = usage.ru_maxrss
    if child.returncode == -signal.SIGKILL:
        return "délai", "", peak
    report = re.search(r"(ERROR: AddressSanitizer: [\w-]+|runtime error: [^\n]{0,80}|ERROR: LeakSanitizer)", stderr)
    if report:
        return "sanitizer", report.group(1), peak
    if child.returncode < 0:
        return "signal", f"signal {-child.returncode}", peak
    if child.returncode == 0:
        return "écrit", "", peak
    message = stderr.strip().splitlines()[-1] if stderr.strip() else f"code {child.returncode}"
    return "refus", re.sub(r"\d+", "#", message.removeprefix("vq-doc : ")), peak


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("vq_doc")
    parser.add_argument("out")
    parser.add_argument("count", type=int)
    parser.add_argument("seeds", nargs="+")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--large-kib", type=int, default=1 << 20, help="peak memory past which a mutant is kept")
    args = parser.parse_args()
    os.makedirs(os.path.join(args.out, "mutants"), exist_ok=True)
    kept = os.path.join(args.out, "aborts")
    os.makedirs(kept, exist_ok=True)
    rng = random.Random(39)
    seeds = [open(s, "rb").read() for s in args.seeds]
    paths = []
    for i in range(args.count):
        path = os.path.join(args.out, "mutants", f"m{i:05d}.pdf")
        with open(path, "wb") as f:
            f.write(mutate(seeds[i % len(seeds)], rng))
        paths.append(path)
    ends = collections.Counter()
    messages = collections.Counter()
    peaks = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        results = pool.map(lambda p: run_one(args.vq_doc, p, args.timeout), paths)
        for path, (end, detail, peak) in zip(paths, results):
            ends[end] += 1
            peaks.append((peak, os.path.basename(path), end))
            if end == "refus":
                messages[detail] += 1
            elif end != "écrit":
                messages[f"[{end}] {detail}"] += 1
            if end in ("sanitizer", "signal", "délai") or peak > args.large_kib:
                os.link(path, os.path.join(kept, os.path.basename(path)))
            else:
                os.remove(path)
    print(f"{args.count} mutants: " + ", ".join(f"{k} {v}" for k, v in ends.most_common()))
    for message, n in messages.most_common():
        print(f"{n:6d}  {message}")
    peaks.sort(reverse=True)
    large = [p for p in peaks if p[0] > args.large_kib]
    print(f"peak memory: median {peaks[len(peaks) // 2][0] // 1024} MiB, "
          f"{len(large)} mutants over {args.large_kib // 1024} MiB")
    for peak, name, end in peaks[:10]:
        print(f"  {peak // 1024:6d} MiB  {name}  {end}")


if __name__ == "__main__":
    main()
