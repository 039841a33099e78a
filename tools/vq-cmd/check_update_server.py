#!/usr/bin/python3
"""The update check and links through vq-cmd and the real curl, against a
loopback HTTPS server started here with a certificate made here (curl trusts
it through CURL_CA_BUNDLE; HOME is a fresh folder, so no .curlrc of the
machine plays a part).

Usage: check_update_server.py VQ_CMD
"""
import http.server
import json
import os
import ssl
import subprocess
import sys
import tempfile
import threading
import time

UNREACHABLE = "Serveur des mises à jour injoignable. Vérifiez la connexion Internet, puis réessayez."
PATH = "/velmorandique/version.json"


def make_certificate(folder):
    key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return key, cert


def serve(key, cert):
    answers = {
        "/nouvelle" + PATH: (200, json.dumps({"version": "0.7.0", "date": "2026-12-01", "notes": "Corrections.",
                                              "telechargement": "https://exemple.fr/telecharger"})),
        "/http" + PATH: (200, json.dumps({"version": "0.6.0", "telechargement_linux": "http://exemple.fr/linux",
                                          "telechargement": "https://exemple.fr/telecharger"})),
        "/tableau" + PATH: (200, '[{"version":"0.7.0"}]'),
        "/nombre" + PATH: (200, '{"version":7}'),
        "/texte" + PATH: (200, "<html>Bonjour</html>"),
        "/gros" + PATH: (200, " " * (2 << 20) + '{"version":"0.7.0"}'),
    }

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            if self.path == "/redirection" + PATH:
                self.send_response(302)
                self.send_header("Location", "http://127.0.0.1:%d/nouvelle%s" % (self.server.server_port, PATH))
                self.end_headers()
                return
            status, body = answers.get(self.path, (404, "absent"))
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

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def run(tool, options, requests, env):
    """vq-cmd without an engine, fed the requests; its lines, parsed."""
    lines = "".join(json.dumps(r) + "\n" for r in requests)
    done = subprocess.run([tool, "--no-engine"] + options, input=lines, capture_output=True, text=True, env=env,
                          timeout=120)
    assert done.returncode == 0, done
    records = [json.loads(line) for line in done.stdout.splitlines()]
    return records


def check(tool, options, env):
    (record,) = run(tool, options, [{"seq": 1, "cmd": "verifier_mises_a_jour"}], env)
    return record


def main():
    tool = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        key, cert = make_certificate(work)
        server = serve(key, cert)
        base = "https://127.0.0.1:%d" % server.server_port
        home = os.path.join(work, "home")
        os.mkdir(home)
        env = dict(os.environ, CURL_CA_BUNDLE=cert, HOME=home)
        env.pop("CURL_HOME", None)

        def host(name):
            return ["--update-host", base + "/" + name]

        assert check(tool, host("nouvelle"), env) == {"seq": 1, "ok": {
            "locale": "0.6.0", "disponible": "0.7.0", "nouvelle": True, "date": "2026-12-01",
            "notes": "Corrections.", "telechargement": "https://exemple.fr/telecharger",
            "message": "La version 0.7.0 est disponible (vous avez la 0.6.0)."}}
        answer = check(tool, host("http"), env)["ok"]
        assert answer["telechargement"] is None and answer["message"] == "Vous avez la dernière version (0.6.0).", answer
        for name, error in [("tableau", "Réponse du serveur incomplète."), ("nombre", "Réponse du serveur incomplète."),
                            ("texte", "Réponse du serveur illisible."), ("absent", UNREACHABLE),
                            ("redirection", UNREACHABLE)]:
            assert check(tool, host(name), env) == {"seq": 1, "err": error}, name
        started = time.monotonic()
        assert check(tool, host("gros"), env) == {"seq": 1, "err": "Réponse du serveur illisible."}
        assert time.monotonic() - started < 10, "a 2 MiB answer is cut short"
        # Without the certificate the server is not trusted.
        untrusted = dict(env, CURL_CA_BUNDLE=os.path.join(work, "absent.pem"))
        assert check(tool, host("nouvelle"), untrusted) == {"seq": 1, "err": UNREACHABLE}

        record = check(tool, ["--curl", os.path.join(work, "absent", "curl")], env)
        assert record == {"seq": 1, "err": "Vérification impossible : No such file or directory"}, record
        endless = os.path.join(work, "endless")
        with open(endless, "w") as f:
            f.write("#!/bin/sh\nexec sleep 60\n")
        os.chmod(endless, 0o755)
        started = time.monotonic()
        assert check(tool, ["--curl", endless, "--child-time-limit", "500"], env) == {"seq": 1, "err": UNREACHABLE}
        assert time.monotonic() - started < 10

        # The opener's own output never reaches vq-cmd's lines.
        opener = os.path.join(work, "opener")
        seen = os.path.join(work, "seen")
        with open(opener, "w") as f:
            f.write("#!/bin/sh\necho BRUIT\nprintf '%%s' \"$1\" > '%s'\n" % seen)
        os.chmod(opener, 0o755)
        records = run(tool, ["--opener", opener], [
            {"seq": 1, "cmd": "ouvrir_lien", "args": {"url": "https://exemple.fr/telecharger"}},
            {"seq": 2, "cmd": "ouvrir_lien", "args": {"url": "https://exemple.fr/\u0001"}},
        ], env)
        assert sorted(records, key=lambda r: r["seq"]) == [{"seq": 1, "ok": None}, {"seq": 2, "err": "Lien refusé."}]
        deadline = time.monotonic() + 10
        while not os.path.exists(seen) and time.monotonic() < deadline:
            time.sleep(0.05)
        with open(seen) as f:
            assert f.read() == "https://exemple.fr/telecharger"
        server.shutdown()
    print("update check over HTTPS: ok")


if __name__ == "__main__":
    main()
