"""The installed application, away from the build folder.

Installs into a temporary prefix, checks the desktop entry and the icons,
then starts the installed program with the build folder hidden (a private
mount over it): it opens the sample and exports a PDF (PDFium and the
poppler module found from the install), and under LANG=C a message dialog
shows its French labels (screenshot kept beside the build). Without PDFium
in the install, the line on standard error and the commands' answer say why.

usage: install_test.py BUILD_DIR
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from virtual_session import VirtualSession  # noqa: E402
from webdriver import Driver  # noqa: E402


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def hiding_wrapper(folder, build, program):
    """A program that runs `program` with `build` hidden, or None when the
    system does not let us make a private mount."""
    empty = os.path.join(folder, "empty")
    os.makedirs(empty, exist_ok=True)
    # As root a mount namespace is enough; otherwise one in a user namespace.
    flags = next((f for f in ("-m", "-mr")
                  if subprocess.run(["unshare", f, "true"], capture_output=True).returncode == 0), None)
    if flags is None:
        return None
    wrapper = os.path.join(folder, "velmorandique-sans-build")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\n"
                f"exec unshare {flags} sh -c 'mount --bind \"$0\" \"$1\" && shift && exec \"$@\"' "
                f"'{empty}' '{build}' '{program}' \"$@\"\n")
    os.chmod(wrapper, 0o755)
    return wrapper


def exports_and_asks(session, program, build):
    env = {"LANG": "C", "LC_ALL": "C", "LANGUAGE": ""}
    with Driver(session, program, env) as d:
        opened = d.invoke("ouvrir_exemple", {}, timeout=120)
        check("ok" in opened, str(opened)[:300])
        ids = [x["id"] for x in opened["ok"]["analysis"]["detections"] if x["enabled"]]
        out = session.path("exemple-masque.pdf")
        exported = d.invoke("exporter", {"ids": ids, "mode": "masquer", "destination": out}, timeout=120)
        check("ok" in exported, str(exported)[:300])
        with open(out, "rb") as f:
            check(f.read(5) == b"%PDF-", "the export is not a PDF")

        d.evaluate("window.closed_with = undefined;"
                   "window.vq.dialog.ask('Le document a été exporté. Ouvrir le dossier ?', "
                   "{title: 'Velmorandique', kind: 'info'}).then((v) => { window.closed_with = v; });")
        deadline = time.monotonic() + 20
        dialog = None
        while dialog is None and time.monotonic() < deadline:
            dialog = next((w for w in session.windows() if w[0] == "Velmorandique" and w[1] < 900), None)
            time.sleep(0.2)
        check(dialog is not None, f"no dialog: {session.windows()}")
        time.sleep(1)
        shot = os.path.join(build, "app", "message-dialog-lang-c.png")
        session.screenshot(shot)
        print("screenshot:", shot)
        session.key(dialog[5], "Return")
        deadline = time.monotonic() + 10
        while d.evaluate("return window.closed_with;") is None and time.monotonic() < deadline:
            time.sleep(0.2)
        check(d.evaluate("return window.closed_with;") is True, "Return did not choose « Oui »")


def without_engine(session, program):
    with Driver(session, program) as d:
        answer = d.invoke("ouvrir_document", {"path": "/nulle/part.pdf"}, timeout=60)
        check(answer == {"err": "PDFium n'a pas pu être chargé.\n\nDétail : bibliothèque introuvable dans "
                                "l'application"}, answer)
    with open(session.path("webdriver.log"), encoding="utf-8", errors="replace") as f:
        log = f.read()
    check("PDFium : bibliothèque introuvable dans l'application\n" in log, log[-2000:])


def main():
    build = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp(prefix="vq-install-")
    try:
        prefix = os.path.join(folder, "prefix")
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
        entry = os.path.join(prefix, "share", "applications", "fr.velmorandique.app.desktop")
        subprocess.run(["desktop-file-validate", entry], check=True)
        for size in (32, 128, 256):
            icon = os.path.join(prefix, "share", "icons", "hicolor", f"{size}x{size}", "apps", "velmorandique.png")
            check(png_size(icon) == (size, size), icon)
        resources = os.path.join(prefix, "lib", "velmorandique")
        for name in ("pdfium/libpdfium.so", "libvq_poppler_module.so", "exemple/Exemple fictif.pdf"):
            check(os.path.isfile(os.path.join(resources, name)), name)

        program = os.path.join(prefix, "bin", "velmorandique")
        hidden = hiding_wrapper(folder, build, program)
        if hidden is None:
            print("no private mount here: the build folder stays visible")
        with VirtualSession() as session:
            exports_and_asks(session, hidden or program, build)
        shutil.rmtree(os.path.join(resources, "pdfium"))
        with VirtualSession() as session:
            without_engine(session, hidden or program)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
