#!/usr/bin/python3
"""vq-cmd end to end: a generated PDF opened, a zone drawn by hand, the page
picture (a PNG data URL), a re-analysis that keeps the hand selection after
the new findings, and its removal.

Usage: vq_cmd_test.py VQ_CMD TOOLS_DIR
"""
import base64
import os
import struct
import subprocess
import sys
import tempfile


def main():
    program, tools = sys.argv[1], sys.argv[2]
    sys.path.insert(0, os.path.join(tools, "vq-cmd"))
    from vq_cmd_client import VqCmd

    with tempfile.TemporaryDirectory() as folder:
        pdf = os.path.join(folder, "lettre.pdf")
        subprocess.run([sys.executable, os.path.join(tools, "vq-doc", "bench", "make_pdf.py"), "1", pdf, "7", "12"],
                       check=True)
        with VqCmd(program) as cmd:
            opened = cmd.call("ouvrir_document", {"path": pdf})
            doc = opened["id"]
            page = opened["analysis"]["pages"][0]
            engine_findings = len(opened["analysis"]["detections"])

            analysis, ids = cmd.call("selection_manuelle",
                                     {"page": 0, "x": 100, "y": page["height"] - 100, "w": 120, "h": 40})
            assert ids == ["m1"], ids
            zone = analysis["detections"][-1]
            assert zone["category"] == "zone" and zone["text"] == "Zone de 120 × 40 pt", zone

            url = cmd.call("rendu_page", {"doc": doc, "page": 0, "largeur": 800})
            prefix = "data:image/png;base64,"
            assert url.startswith(prefix), url[:40]
            png = base64.b64decode(url[len(prefix):], validate=True)
            assert png[:8] == b"\x89PNG\r\n\x1a\n", png[:8]
            width, height, depth, colour = struct.unpack(">IIBB", png[16:26])
            assert (width, depth, colour) == (800, 8, 6), (width, depth, colour)  # 8-bit RGBA
            assert height == round(page["height"] * 800 / page["width"]), height

            reanalysed = cmd.call("definir_termes", {"terms": ["Lavigne", "contrat"]})
            detections = reanalysed["detections"]
            assert len(detections) > engine_findings, "the terms found nothing"
            assert [d["id"] for d in detections if d["id"].startswith("m")] == ["m1"]
            assert detections[-1]["id"] == "m1", detections[-1]

            removed = cmd.call("retirer_selection", {"id": "m1"})
            assert all(d["id"] != "m1" for d in removed["detections"])
            assert len(removed["detections"]) == len(detections) - 1
            assert cmd.fail("rendu_page", {"doc": doc + 1, "page": 0, "largeur": 800}) == "Document fermé."
    print("vq-cmd de bout en bout : OK")


if __name__ == "__main__":
    main()
