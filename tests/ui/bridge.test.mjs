// The test bridge itself: the same answers as vq-cmd, byte for byte; the
// token and the origin it requires; the page's files with their headers;
// the channel object with its scripted dialogs, their log and the events.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { bridgeFetch, startSuite } from "./harness.mjs";

let suite;
before(async () => { suite = await startSuite(); });
after(async () => { await suite?.stop(); });

// Each request's answer line from vq-cmd.
async function throughVqCmd(requests) {
  const child = spawn(process.env.VQ_CMD, [], { stdio: ["pipe", "pipe", "inherit"] });
  let out = "";
  child.stdout.on("data", (chunk) => { out += chunk; });
  child.stdin.end(requests.map((r, i) => JSON.stringify({ seq: i, cmd: r.name, args: r.args })).join("\n") + "\n");
  await new Promise((resolve) => child.once("exit", resolve));
  const bySeq = new Map();
  for (const line of out.split("\n").filter(Boolean)) {
    const seq = /^\{"seq":(\d+),/.exec(line)[1];
    bySeq.set(Number(seq), line);
  }
  return requests.map((_, i) => bySeq.get(i));
}

test("commands answer through the bridge byte for byte as through vq-cmd", async () => {
  const requests = [
    { why: "a catalogue", name: "profils", args: {} },
    { why: "the other catalogue", name: "types_documents", args: {} },
    { why: "a missing argument: the English argument error", name: "activer_document", args: {} },
    { why: "an ill-typed argument", name: "activer_document", args: { id: "1" } },
    { why: "a French failure with accents", name: "nom_par_defaut", args: { mode: "masquer" } },
    { why: "a pasted text with no table", name: "restaurer_texte", args: { texte: "Bonjour [PERSONNE_1]" } },
    { why: "a task's failure", name: "definir_termes", args: { terms: [] } },
    { why: "no such command", name: "exporter_tout", args: {} },
  ];
  const lines = await throughVqCmd(requests);
  for (const [i, r] of requests.entries()) {
    const got = await bridgeFetch(suite.bridge, "/invoke", { method: "POST", body: { name: r.name, args: r.args } });
    const line = lines[i];
    const ok = `{"seq":${i},"ok":`;
    if (line.startsWith(ok)) {
      assert.equal(got.status, 200, r.why);
      assert.ok(got.bytes.equals(Buffer.from(line.slice(ok.length, -1))), r.why);
    } else {
      const err = JSON.parse(line).err;
      assert.equal(got.status, r.name === "exporter_tout" ? 404 : 422, r.why);
      assert.ok(got.bytes.equals(Buffer.from(err)), `${r.why}: ${got.bytes} vs ${err}`);
    }
  }
});

test("the token, the host and the origin are checked on every request", async () => {
  const { bridge } = suite;
  const plain = (route, init = {}) => fetch(bridge.base + route, init).then((r) => r.status);
  const cases = [
    { why: "no token: no page", route: "/index.html", init: {}, want: 403 },
    { why: "no token: no command", route: "/invoke", init: { method: "POST", body: "{\"name\":\"profils\"}" }, want: 403 },
    { why: "no token: no events", route: "/events", init: {}, want: 403 },
    { why: "a wrong token", route: "/index.html", init: { headers: { Cookie: "vq_bridge=" + "0".repeat(32) } }, want: 403 },
    { why: "a token one character short", route: "/index.html", init: { headers: { Cookie: bridge.cookie.slice(0, -1) } }, want: 403 },
    { why: "another site's page", route: "/invoke",
      init: { method: "POST", body: "{\"name\":\"profils\"}", headers: { Cookie: bridge.cookie, Origin: "http://127.0.0.1:1" } }, want: 403 },
    { why: "the token among other cookies", route: "/index.html", init: { headers: { Cookie: `a=b; ${bridge.cookie}; c=d` } }, want: 200 },
  ];
  for (const c of cases) assert.equal(await plain(c.route, c.init), c.want, c.why);
});

test("the page's files are served with their type and the policy header", async () => {
  const { bridge } = suite;
  const policy = "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; script-src 'self'; " +
    "connect-src 'self'; font-src 'self'; object-src 'none'; frame-src 'none'; form-action 'none'; base-uri 'none'";
  for (const [route, status, type] of [
    ["/index.html", 200, "text/html; charset=utf-8"],
    ["/app.js", 200, "text/javascript; charset=utf-8"],
    ["/style.css", 200, "text/css; charset=utf-8"],
    ["/app/foundation.js", 404, "text/plain; charset=utf-8"],
    ["/", 404, "text/plain; charset=utf-8"],
  ]) {
    const got = await bridgeFetch(bridge, route, { headers: { "Accept-Encoding": "gzip, br" } });
    assert.equal(got.status, status, route);
    assert.equal(got.headers.get("content-type"), type, route);
    assert.equal(got.headers.get("content-security-policy"), policy, route);
    assert.equal(got.headers.get("content-encoding"), null, `${route} is sent as it is`);
  }
  // The page's own script is the joined sources, unchanged.
  const app = (await bridgeFetch(bridge, "/app.js")).bytes.toString();
  assert.ok(app.startsWith("\"use strict\";\n// The page's foundation"));
});

test("the channel object: frozen, rejects with text, scripted dialogs and their log", async () => {
  const { bridge } = suite;
  const { page } = await suite.open();
  const basics = await page.evaluate(async () => ({
    frozen: Object.isFrozen(vq) && Object.isFrozen(vq.dialog),
    keys: Object.keys(vq).join(","),
    cookie: document.cookie,
    unknown: await vq.invoke("nope").then(() => "resolved", (e) => `${typeof e}:${e}`),
    argument: await vq.invoke("activer_document", { id: "1" }).then(() => "resolved", (e) => typeof e),
  }));
  assert.deepEqual(basics, { frozen: true, keys: "invoke,listen,dialog", cookie: "", unknown: "string:command nope not found",
    argument: "string" }, "the page's scripts never see the token");

  const before = JSON.parse((await bridgeFetch(bridge, "/test/dialog-log")).bytes.toString()).length;
  await bridgeFetch(bridge, "/test/dialogs", { method: "POST", body: [["/tmp/a.pdf", "/tmp/b b.pdf"], "/tmp/out.pdf", true] });
  const answers = await page.evaluate(async () => [
    await vq.dialog.open({ title: "Ouvrir des documents", multiple: true,
      filters: [{ name: "Documents", extensions: ["pdf", "docx"] }] }),
    await vq.dialog.save({ title: "Enregistrer", defaultPath: "/tmp/x-masque.pdf" }),
    await vq.dialog.ask("Fermer « a.pdf » ?", { title: "Velmorandique", kind: "warning", okLabel: "Fermer", cancelLabel: "Annuler" }),
    await vq.dialog.ask("Encore ?"),
    await vq.dialog.open({ directory: true }),
    await vq.dialog.message("Terminé.", { title: "Velmorandique" }),
    confirm("Continuer ?"),
  ]);
  assert.deepEqual(answers, [["/tmp/a.pdf", "/tmp/b b.pdf"], "/tmp/out.pdf", true, false, null, null, false]);
  const log = JSON.parse((await bridgeFetch(bridge, "/test/dialog-log")).bytes.toString()).slice(before);
  const line = (o) => JSON.stringify({ dialog: null, title: null, text: null, kind: null, labels: [], multiple: false,
    directory: false, defaultPath: null, filters: [], answer: null, ...o });
  assert.deepEqual(log.map((l) => JSON.stringify(l)), [
    line({ dialog: "open", title: "Ouvrir des documents", multiple: true,
      filters: [{ name: "Documents", extensions: ["pdf", "docx"] }], answer: ["/tmp/a.pdf", "/tmp/b b.pdf"] }),
    line({ dialog: "save", title: "Enregistrer", defaultPath: "/tmp/x-masque.pdf", answer: "/tmp/out.pdf" }),
    line({ dialog: "ask", title: "Velmorandique", text: "Fermer « a.pdf » ?", kind: "warning", labels: ["Fermer", "Annuler"], answer: true }),
    line({ dialog: "ask", text: "Encore ?", labels: ["Oui", "Non"], answer: false }),
    line({ dialog: "open", directory: true }),
    line({ dialog: "message", title: "Velmorandique", text: "Terminé.", labels: ["OK"] }),
    line({ dialog: "ask", title: "Velmorandique", text: "Continuer ?", labels: ["OK", "Annuler"], answer: false }),
  ]);
});

test("events: a drop, and a batch's progress, heard until unlisten", async () => {
  const { bridge } = suite;
  const work = mkdtempSync(path.join(tmpdir(), "vq-ui-events-"));
  try {
    const { page } = await suite.open();
    await page.evaluate(async () => {
      window.heard = [];
      window.stopDrop = await vq.listen("drag-drop", (p) => window.heard.push(["drop", p]));
      await vq.listen("drag-enter", (p) => window.heard.push(["enter", p]));
      await vq.listen("lot-progression", (p) => window.heard.push(["lot", p.index, p.total, p.item.name]));
    });
    await bridgeFetch(bridge, "/test/drop", { method: "POST", body: { paths: ["/tmp/un document.pdf", "/tmp/b.docx"] } });
    await page.waitForFunction(() => window.heard.length === 2);
    assert.deepEqual(await page.evaluate(() => window.heard), [
      ["enter", { paths: ["/tmp/un document.pdf", "/tmp/b.docx"] }],
      ["drop", { paths: ["/tmp/un document.pdf", "/tmp/b.docx"] }],
    ]);

    const files = ["a.txt", "b.txt"].map((name) => {
      const file = path.join(work, name);
      writeFileSync(file, "Contrat signé par M. Jean Dupont le 12/03/2024.\n");
      return file;
    });
    await page.evaluate(async ({ files, out }) => {
      window.stopDrop();
      window.stopDrop();
      window.summary = await vq.invoke("lancer_lot", { fichiers: files, dossier: out, mode: "masquer", termes: [] });
    }, { files, out: work });
    await bridgeFetch(bridge, "/test/drop", { method: "POST", body: { paths: [] } });
    await page.waitForFunction(() => window.heard.length === 5);
    assert.deepEqual(await page.evaluate(() => window.heard.slice(2)), [
      ["lot", 0, 2, "a.txt"],
      ["lot", 1, 2, "b.txt"],
      ["enter", { paths: [] }],
    ], "progress per file, in order; no drop after unlisten");
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});
