#!/usr/bin/python3
"""A client of vq-cmd for scripts: starts it, sends one request a line and
waits for the answer of the same sequence number (events are kept aside).

    with VqCmd("build/tools/vq-cmd/vq-cmd") as cmd:
        answer = cmd.call("ouvrir_document", {"path": "a.pdf"})   # the "ok" value
        error = cmd.fail("rendu_page", {...})                      # the "err" text

Nothing but the standard library.
"""
import json
import subprocess


class CommandError(Exception):
    pass


class VqCmd:
    def __init__(self, program, *options):
        self.process = subprocess.Popen([program, *options], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, encoding="utf-8")
        self.seq = 0
        self.events = []

    def __enter__(self):
        return self

    def __exit__(self, *unused):
        self.process.stdin.close()
        self.process.wait(timeout=60)

    def answer(self, command, args=None):
        """The whole answer line of one request."""
        self.seq += 1
        self.process.stdin.write(json.dumps({"seq": self.seq, "cmd": command, "args": args or {}}) + "\n")
        self.process.stdin.flush()
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise CommandError(f"vq-cmd ended before answering {command}")
            reply = json.loads(line)
            if "event" in reply:
                self.events.append(reply)
            elif reply.get("seq") == self.seq:
                return reply

    def call(self, command, args=None):
        reply = self.answer(command, args)
        if "err" in reply:
            raise CommandError(f"{command}: {reply['err']}")
        return reply["ok"]

    def fail(self, command, args=None):
        reply = self.answer(command, args)
        if "err" not in reply:
            raise CommandError(f"{command} answered {reply['ok']!r}")
        return reply["err"]
