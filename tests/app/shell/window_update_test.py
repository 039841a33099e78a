"""The update check in the real window, end to end: the settings dialog asks
the commands, whose curl asks a loopback HTTPS server started here with a
certificate made here (trusted through CURL_CA_BUNDLE, nothing else), and
"Télécharger la version …" hands the address to a recorder standing for
xdg-open. A screenshot of the answer in the build's test output.

usage: window_update_test.py VELMORANDIQUE SCREENSHOT_FOLDER
"""

import http.server
import json
import os
import ssl
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from virtual_session import VirtualSession  # noqa: E402
from webdriver import Driver, screenshot_showing, wait_for  # noqa: E402

PATH = "/velmorandique/version.json"
UNREACHABLE = "Serveur des mises à jour injoignable. Vérifiez la connexion Internet, puis réessayez."
NOTES = "<b>Plus rapide</b> <img src=x onerror=\"document.title='piégé'\">"
DOWNLOAD = "https://exemple.fr/telecharger/linux?v=9.1.0&canal=stable"


def check(condition, message):
    if not condition:
        raise SystemExit(f"FAILED: {message}")


def certificate(folder, name):
    key, cert = os.path.join(folder, name + "-key.pem"), os.path.join(folder, name + ".pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return cert, context


class UpdateServer:
    """Answers the version file with what the test set; each answer waits
    until the test releases it, so the page's waiting state can be seen.
    `untrusted` makes it present a certificate curl was not given."""

    def __init__(self, trusted, untrusted):
        self.answer = (404, "")
        self.asked = []
        self.release = threading.Semaphore(0)
        self.untrusted = False
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                outer.asked.append(self.path)
                outer.release.acquire()
                status, body = outer.answer
                data = body.encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                try:
                    self.wfile.write(data)
                except (BrokenPipeError, ConnectionResetError):
                    pass

            def log_message(self, *args):
                pass

        def pick(tls, server_name, context):
            if outer.untrusted:
                tls.context = untrusted

        trusted.sni_callback = pick
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.socket = trusted.wrap_socket(self.server.socket, server_side=True)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.base = "https://127.0.0.1:%d" % self.server.server_port

    def close(self):
        self.server.shutdown()


def main():
    program, shots = sys.argv[1], sys.argv[2]
    os.makedirs(shots, exist_ok=True)
    with VirtualSession() as session:
        ca, trusted = certificate(session.folder, "serveur")
        _, untrusted = certificate(session.folder, "inconnu")
        server = UpdateServer(trusted, untrusted)
        links = session.path("links.txt")
        opener = session.path("opener")
        with open(opener, "w") as f:
            f.write("#!/bin/sh\nprintf '%%s\\n' \"$#\" \"$@\" > '%s.part' && mv '%s.part' '%s'\n" % (links, links, links))
        os.chmod(opener, 0o755)
        env = {"VQ_UPDATE_HOST": server.base, "CURL_CA_BUNDLE": ca, "VQ_LINK_OPENER": opener}
        try:
            with Driver(session, program, env) as d:
                # A fresh profile: the welcome tour first, ended.
                wait_for(d, "return typeof tour !== 'undefined' && tour !== null;", "the welcome tour")
                d.evaluate("endTour(true); return null;")
                d.click("#btnSettings")
                wait_for(d, "return !!document.getElementById('updCheck');", "the settings dialog")
                local = d.evaluate("return INSTALLED_VERSION;")

                def ask(status, body, what):
                    server.answer = (status, body)
                    asked = len(server.asked)
                    d.click("#updCheck")
                    # The server holds its answer: the page shows its wait.
                    waiting = wait_for(d, "const b = $('updCheck'), o = $('updOut');"
                                          "return b.disabled && o.textContent === 'Recherche…' ? [b.disabled] : null;",
                                       f"{what}: the search shown")
                    check(waiting == [True], f"{what}: {waiting}")
                    deadline = time.monotonic() + 60
                    while len(server.asked) == asked and time.monotonic() < deadline:
                        time.sleep(0.05)
                    check(server.asked[asked:] == [PATH], f"{what}: asked {server.asked}")
                    server.release.release()
                    wait_for(d, "return !$('updCheck').disabled;", f"{what}: the answer shown")
                    return d.evaluate("const o = $('updOut'); return {cls: o.className, text: o.textContent,"
                                      " lines: [...o.children].map((c) => c.textContent),"
                                      " notes: o.querySelector('.upd-notes')?.textContent ?? null,"
                                      " markup: o.querySelectorAll('b, img').length,"
                                      " buttons: [...o.querySelectorAll('button')].map((b) => b.textContent)};")

                newer = ask(200, json.dumps({"version": "9.1.0", "date": "2026-12-01", "notes": NOTES,
                                             "telechargement": "https://exemple.fr/telecharger",
                                             "telechargement_linux": DOWNLOAD}), "a newer version")
                check(newer == {"cls": "set-result ok",
                                "text": f"La version 9.1.0 est disponible (vous avez la {local})." + NOTES
                                        + "Télécharger la version 9.1.0",
                                "lines": [f"La version 9.1.0 est disponible (vous avez la {local}).", NOTES,
                                          "Télécharger la version 9.1.0"],
                                "notes": NOTES, "markup": 0, "buttons": ["Télécharger la version 9.1.0"]},
                      f"a newer version: {newer}")
                check(d.evaluate("return document.title;") != "piégé", "the notes' markup ran")
                screenshot_showing(d, session, os.path.join(shots, "window-update.png"), "#updOut .btn.primary")
                d.click("#updOut button")
                deadline = time.monotonic() + 60
                while not os.path.exists(links) and time.monotonic() < deadline:
                    time.sleep(0.05)
                check(os.path.exists(links), "the opener never ran")
                with open(links) as f:
                    check(f.read() == "1\n" + DOWNLOAD + "\n", "the opener's arguments")

                same = ask(200, json.dumps({"version": local, "notes": "rien", "telechargement": DOWNLOAD}),
                           "the same version")
                check(same == {"cls": "set-result", "text": f"Vous avez la dernière version ({local}).",
                               "lines": [f"Vous avez la dernière version ({local})."], "notes": None, "markup": 0,
                               "buttons": []}, f"the same version: {same}")

                failed = ask(500, "panne", "a server error")
                check(failed == {"cls": "set-result err", "text": UNREACHABLE, "lines": [], "notes": None,
                                 "markup": 0, "buttons": []}, f"a server error: {failed}")

                # A certificate curl was not given: refused before any request.
                server.untrusted = True
                asked = len(server.asked)
                d.click("#updCheck")
                wait_for(d, "return !$('updCheck').disabled && $('updOut').className === 'set-result err';",
                         "the untrusted server refused")
                check(d.evaluate("return $('updOut').textContent;") == UNREACHABLE, "the untrusted server's message")
                check(len(server.asked) == asked, f"a request reached the untrusted server: {server.asked}")
        finally:
            server.close()
    print("update check over loopback HTTPS in the window: newer, same, server error, untrusted certificate; "
          "link handed to the opener")


if __name__ == "__main__":
    main()
