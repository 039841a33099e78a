#!/usr/bin/python3
"""A PDF whose page tree holds an /Annots dictionary where its second page
stands, through vq-doc (export in both modes) and vq-cmd: refused with the
message that names the page, never an abort, and vq-cmd answers afterwards.

Usage: check_page_nodes.py VQ_DOC VQ_CMD TOOLS_DIR
"""
import os
import subprocess
import sys
import tempfile

REFUSAL = ("Page 2 : le fichier est endommagé, son arbre des pages tient à cette place un objet qui n'est pas "
           "une page.")


def pdf(objects):
    out = b"%PDF-1.7\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def page(kind):
    return (b"<< /Type /%s /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R "
            b"/Resources << /Font << /F1 4 0 R >> >> >>" % kind)


def main():
    vq_doc, vq_cmd, tools = sys.argv[1:4]
    sys.path.insert(0, os.path.join(tools, "vq-cmd"))
    from vq_cmd_client import VqCmd

    content = b"BT /F1 12 Tf 72 720 Td (Clemence Zorbec, 12 rue des Lilas) Tj ET"
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "arbre.pdf")
        with open(source, "wb") as f:
            f.write(pdf([b"<< /Type /Catalog /Pages 2 0 R >>",
                         b"<< /Type /Pages /Kids [5 0 R 6 0 R 7 0 R] /Count 3 >>",
                         b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
                         b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                         page(b"Page"), page(b"Annots"), page(b"Page")]))
        for mode in ("masquer", "pseudonymiser"):
            output = os.path.join(folder, mode + ".pdf")
            run = subprocess.run([vq_doc, "export", source, mode, output], capture_output=True, text=True,
                                 timeout=300)
            if run.returncode != 1 or run.stderr.strip() != "vq-doc : " + REFUSAL or os.path.exists(output):
                failures.append(f"vq-doc export {mode}: status {run.returncode}, {run.stderr.strip()!r}")
        with VqCmd(vq_cmd) as cmd:
            error = cmd.fail("ouvrir_document", {"path": source})
            if error != REFUSAL:
                failures.append(f"vq-cmd: {error!r}")
            fine = os.path.join(folder, "lettre.pdf")
            subprocess.run([sys.executable, os.path.join(tools, "vq-doc", "bench", "make_pdf.py"), "1", fine, "7",
                            "12"], check=True)
            opened = cmd.call("ouvrir_document", {"path": fine})
            if len(opened["analysis"]["pages"]) != 1:
                failures.append(f"vq-cmd after the refusal: {opened['analysis']['pages']}")
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("arbre des pages avec un objet qui n'est pas une page : refusé partout, OK")


if __name__ == "__main__":
    main()
