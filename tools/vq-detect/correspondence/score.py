#!/usr/bin/python3
"""Scores vq-detect on the documents of make_documents.py: the share of the
planted name occurrences whose every letter is inside a finding, the extra
person findings (those that meet no planted name) per 1,000 words, and the
look-alikes that a finding touches.

Usage: score.py VQ_DETECT FOLDER [--list]
"""
import json
import os
import re
import subprocess
import sys

tool, folder = sys.argv[1], sys.argv[2]
show = "--list" in sys.argv
planted = json.load(open(os.path.join(folder, "planted.json"), encoding="utf-8"))
names_total = names_found = extra = looks_hit = looks_total = words = 0
by_kind = {}
for doc, p in sorted(planted.items()):
    data = open(os.path.join(folder, doc), "rb").read()
    words += len(re.findall(r"\w+", data.decode("utf-8")))
    out = subprocess.run([tool, os.path.join(folder, doc)], capture_output=True, check=True).stdout
    found = []
    for line in out.decode("utf-8").splitlines():
        j = json.loads(line)
        if "start" in j:
            found.append(j)
    spans = [(f["start"], f["end"]) for f in found]

    def covered(a, b):
        # Every letter of [a, b) lies in some finding.
        for i in range(a, b):
            if chr(data[i]).isalpha() or data[i] >= 0x80:
                if not any(s <= i < e for s, e in spans):
                    return False
        return True

    k = by_kind.setdefault(p["kind"], [0, 0])
    for a, b in p["names"]:
        names_total += 1
        k[1] += 1
        if covered(a, b):
            names_found += 1
            k[0] += 1
        elif show:
            print(f"missed {doc}: {data[a:b].decode()}")
    for f in found:
        if f["category"] != "personne":
            continue
        if not any(f["start"] < b and a < f["end"] for a, b in p["names"]):
            extra += 1
            if show:
                print(f"extra {doc}: {f['value']} ({f['reason']})")
    for a, b in p["look_alikes"]:
        looks_total += 1
        if any(f["category"] == "personne" and f["start"] < b and a < f["end"] for f in found):
            looks_hit += 1
            if show:
                print(f"look-alike found {doc}: {data[a:b].decode()}")
print(f"planted names found: {names_found}/{names_total} ({100 * names_found / max(names_total, 1):.1f} %)")
print(f"extra person findings: {extra} in {words} words ({1000 * extra / max(words, 1):.1f} per 1,000 words)")
print(f"look-alikes found as persons: {looks_hit}/{looks_total}")
for kind, (f, t) in sorted(by_kind.items()):
    print(f"  {kind}: {f}/{t}")
