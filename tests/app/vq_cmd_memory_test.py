#!/usr/bin/python3
"""vq-cmd under a lowered memory limit: a CSV file too large for it answers
"Mémoire insuffisante pour traiter ce document.", and the document opened
before stays open and usable, as does the program.

Usage: vq_cmd_memory_test.py VQ_CMD
"""
import json
import os
import resource
import subprocess
import sys
import tempfile

OUT_OF_MEMORY = "Mémoire insuffisante pour traiter ce document."


class Session:
    def __init__(self, program, limit=None):
        def lower():
            if limit is not None:
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                        preexec_fn=lower)
        self.seq = 0

    def call(self, command, args):
        self.seq += 1
        self.process.stdin.write(json.dumps({"seq": self.seq, "cmd": command, "args": args}) + "\n")
        self.process.stdin.flush()
        while True:
            record = json.loads(self.process.stdout.readline())
            if record.get("seq") == self.seq:
                return record

    def virtual_size(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmSize:"):
                    return int(line.split()[1]) * 1024
        raise AssertionError("no VmSize")

    def close(self):
        self.process.stdin.close()
        return self.process.wait(timeout=60)


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        small = os.path.join(folder, "note.txt")
        with open(small, "w", encoding="utf-8") as f:
            f.write("Bonjour Madame Camille Zorbec.\n")
        large = os.path.join(folder, "clients.csv")
        with open(large, "w", encoding="utf-8") as f:
            f.write("Nom;Prénom;Ville;Téléphone\n")
            for i in range(150000):
                f.write(f"Zorbec{i % 977};Camille;Lyon;06 12 {i % 90 + 10} 34 {i % 80 + 10}\n")

        # What the program takes with one small document open and every
        # thread of the session below started (the main queue's and a task's
        # allocator arenas reserve address space of their own), measured once
        # without a limit; the limit leaves far less than the CSV file needs.
        probe = Session(program)
        assert "ok" in probe.call("ouvrir_document", {"path": small})
        assert "ok" in probe.call("retirer_selection", {"id": "m1", "doc": 1})
        assert "ok" in probe.call("definir_termes", {"terms": ["Bonjour"], "doc": 1})
        limit = probe.virtual_size() + (96 << 20)
        assert probe.close() == 0

        cmd = Session(program, limit)
        opened = cmd.call("ouvrir_document", {"path": small})
        assert "ok" in opened, opened
        failed = cmd.call("ouvrir_document", {"path": large})
        assert failed.get("err") == OUT_OF_MEMORY, str(failed)[:200]
        kept = cmd.call("retirer_selection", {"id": "m1", "doc": 1})
        assert "ok" in kept and kept["ok"]["detections"], kept
        again = cmd.call("definir_termes", {"terms": ["Bonjour"], "doc": 1})
        assert "ok" in again, again
        assert cmd.call("fermer_document", {"id": 1}) == {"seq": cmd.seq, "ok": None}
        assert cmd.close() == 0
    print("vq-cmd, mémoire insuffisante : OK")


if __name__ == "__main__":
    main()
