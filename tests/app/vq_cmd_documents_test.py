#!/usr/bin/python3
"""vq-cmd as the page drives it while tabs switch: a long re-analysis holds
the documents while zones are drawn on tab A, word boxes of A are fetched
and the page switches between A and B. Without "doc" the calls act on
whatever is current when they run (the count is printed); with "doc" every
zone and every word list belongs to A. A closed document's "doc" answers
its error.

Usage: vq_cmd_documents_test.py VQ_CMD TOOLS_DIR
"""
import json
import os
import subprocess
import sys
import tempfile

ROUNDS = 20


def run(program, prelude, requests, epilogue=()):
    """Opens the files (or calls the commands) of the prelude one after the
    other, then sends every request at once; their answers, in the order of
    the requests, followed by those of the epilogue, sent once every request
    has answered."""
    process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    answers = {}

    def read(seq):
        while seq not in answers:
            record = json.loads(process.stdout.readline())
            if "seq" in record:
                answers[record["seq"]] = record
        return answers[seq]

    for i, step in enumerate(prelude):
        seq = 100000 + i
        command, args = step if isinstance(step, tuple) else ("ouvrir_document", {"path": step})
        process.stdin.write(json.dumps({"seq": seq, "cmd": command, "args": args}) + "\n")
        process.stdin.flush()
        assert "ok" in read(seq), answers[seq]
    process.stdin.write("".join(json.dumps({"seq": i + 1, "cmd": c, "args": a}) + "\n"
                                for i, (c, a) in enumerate(requests)))
    process.stdin.flush()
    result = [read(i + 1) for i in range(len(requests))]
    for i, (command, args) in enumerate(epilogue):
        seq = 200000 + i
        process.stdin.write(json.dumps({"seq": seq, "cmd": command, "args": args}) + "\n")
        process.stdin.flush()
        result.append(read(seq))
    process.stdin.close()
    assert process.wait(timeout=120) == 0
    return result


def session(program, a, b, busy, with_doc):
    requests = [("mots_page", {"page": 0, "doc": 1})]
    rounds = []
    for _ in range(ROUNDS):
        # The page shows A, draws a zone and scrolls, then the user goes to B;
        # meanwhile the busy document's re-analysis holds everything.
        requests.append(("definir_termes", {"terms": ["Kestrel"], "doc": 3}))
        requests.append(("activer_document", {"id": 1}))
        zone = {"page": 0, "x": 300, "y": 300, "w": 40, "h": 40}
        words = {"page": 0}
        if with_doc:
            zone["doc"] = words["doc"] = 1
        rounds.append(len(requests))
        requests.append(("selection_manuelle", zone))
        requests.append(("mots_page", words))
        requests.append(("activer_document", {"id": 2}))
    epilogue = [("retirer_selection", {"id": "aucune", "doc": 1}), ("retirer_selection", {"id": "aucune", "doc": 2})]
    answers = run(program, [a, b, busy], requests, epilogue)
    # Without "doc" a zone or a word query that runs while the text document
    # is current gets the PDF reader's refusal: the race itself.
    for (command, _), answer in zip(requests, answers):
        assert "ok" in answer or not with_doc and command in ("selection_manuelle", "mots_page"), (command, answer)
    reference = answers[0]["ok"]
    words_of_a = sum(answers[i + 1].get("ok") == reference for i in rounds)

    def zones(analysis):
        return sum(d["id"].startswith("m") for d in analysis["detections"])
    return zones(answers[-2]["ok"]), zones(answers[-1]["ok"]), words_of_a


def main():
    program, tools = sys.argv[1], sys.argv[2]
    make_pdf = os.path.join(tools, "vq-doc", "bench", "make_pdf.py")
    with tempfile.TemporaryDirectory() as folder:
        a, b = os.path.join(folder, "a.pdf"), os.path.join(folder, "b.pdf")
        subprocess.run([sys.executable, make_pdf, "1", a, "7", "12"], check=True)
        subprocess.run([sys.executable, make_pdf, "1", b, "8", "30"], check=True)
        busy = os.path.join(folder, "long.txt")
        with open(busy, "w", encoding="utf-8") as f:
            for i in range(1500):
                f.write(f"Le {i % 28 + 1:02d}/03/2024, Madame Camille Zorbec a écrit à jean.{i}@exemple.fr, code Kestrel.\n")

        on_a, on_b, words = session(program, a, b, busy, with_doc=False)
        print(f"sans doc : {on_a} zones sur A, {on_b} sur B, {words}/{ROUNDS} listes de mots de A")
        on_a, on_b, words = session(program, a, b, busy, with_doc=True)
        print(f"avec doc : {on_a} zones sur A, {on_b} sur B, {words}/{ROUNDS} listes de mots de A")
        assert (on_a, on_b, words) == (ROUNDS, 0, ROUNDS), (on_a, on_b, words)

        closed = run(program, [a, b, ("fermer_document", {"id": 1})], [
                               ("mots_page", {"page": 0, "doc": 1}),
                               ("selection_manuelle", {"page": 0, "x": 1, "y": 1, "w": 9, "h": 9, "doc": 1}),
                               ("nom_par_defaut", {"mode": "masquer", "doc": 1})])
        assert [r.get("err") for r in closed] == ["Document fermé."] * 3, closed
    print("vq-cmd, documents nommés : OK")


if __name__ == "__main__":
    main()
