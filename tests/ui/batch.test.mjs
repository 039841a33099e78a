// The folder batch screen: the file list and its destination, the typed
// terms, the run with its progress events and its stop, the result with the
// batch's table and report, and the way back after a save by hand.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { startSuite } from "./harness.mjs";
import { dialogButtons, dialogLog, dialogText, queueDialogs, writePdf } from "./fixtures.mjs";

let suite;
let work;
before(async () => {
  suite = await startSuite();
  work = mkdtempSync(path.join(tmpdir(), "vq-ui-batch-"));
});
after(async () => {
  await suite?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

const MAKE_PDF = path.join(path.dirname(process.env.VQ_SCAN_MAKER ?? ""), "make_pdf.py");
const waitDialog = (page, text) => page.waitForFunction((t) =>
  document.getElementById("modalBody")?.innerText.includes(t), text, { timeout: 120000 });

function textFiles(dir, names) {
  mkdirSync(dir, { recursive: true });
  return names.map((name, i) => {
    const file = path.join(dir, name);
    writeFileSync(file, `Contrat signé par M. Jean Zorbec${i} le 12/03/2024, courriel jean${i}@exemple.fr.\n`);
    return file;
  });
}

test("set-up: files listed once, the destination, the typed terms, the profession line, an empty list", async () => {
  const { page, problems } = await suite.open();
  const folder = path.join(work, "dossier");
  const [a, b] = textFiles(folder, ["a.txt", "b.txt"]);
  const [c] = textFiles(path.join(work, "autre"), ["c.txt"]);

  const calls = [];
  page.on("request", (r) => { if (r.url().endsWith("/invoke")) calls.push(JSON.parse(r.postData()).name); });
  await page.evaluate(() => startBatch());
  await waitDialog(page, "Traitement par lot");
  assert.ok((await dialogText(page)).includes(
    "Aucun document. Ajoutez des fichiers ou un dossier (PDF, Word, Excel, PowerPoint, texte, images)."));
  assert.ok((await dialogText(page)).includes("Métier : reconnu automatiquement pour chaque document — se change dans le panneau de gauche."));
  await page.click("#modalActions .btn.primary");
  await page.waitForFunction(() => !document.getElementById("toast").hidden);
  assert.equal(await page.textContent("#toast"), "Ajoutez au moins un document.");
  assert.deepEqual(calls, [], "nothing invoked");

  // The terms typed are kept through the adding buttons.
  await page.fill("#batchTerms", [
    "Société : Durand SA", "  personne : Claire Quessac  ", "Lieu:Paris", "AB : court", "Inconnu : X", "",
    "Numéro / référence : RG 12/345", "simple mot",
  ].join("\n"));
  await page.click(".batch [data-bmode=pseudonymiser]");
  assert.equal(await page.textContent("#batchModeHint"),
    "Une même personne garde le même pseudonyme dans tous les documents ; une seule table pour le lot.");
  await queueDialogs(suite.bridge, [[c, a], folder]);
  const logStart = (await dialogLog(suite.bridge)).length;
  await page.click("#batchAddFiles");
  await page.waitForFunction(() => document.getElementById("batchCount")?.textContent === "2 document(s)");
  await page.click("#batchAddDir");
  await page.waitForFunction(() => document.getElementById("batchCount")?.textContent === "3 document(s)");
  assert.deepEqual(await page.evaluate(() => batch.files), [c, a, b], "a file of the folder already listed comes once");
  assert.equal(await page.evaluate(() => batch.dest), path.dirname(c), "the first file's folder");
  assert.deepEqual(await page.evaluate(() => batch.terms), [
    "societe\u001fDurand SA", "personne\u001fClaire Quessac", "Lieu:Paris", "AB : court", "Inconnu : X",
    "identifiant\u001fRG 12/345", "simple mot",
  ]);
  assert.equal(await page.inputValue("#batchTerms"), "Société : Durand SA\nPersonne : Claire Quessac\nLieu:Paris\n" +
    "AB : court\nInconnu : X\nNuméro / référence : RG 12/345\nsimple mot");
  assert.equal(await page.evaluate(() => document.querySelector(".batch [data-bmode].active").dataset.bmode),
    "masquer", "drawn again with the toolbar's mode");
  const [files, dir] = (await dialogLog(suite.bridge)).slice(logStart);
  assert.deepEqual([files.multiple, files.filters[0].name, files.filters[0].extensions.includes("docx")], [true, "Documents", true]);
  assert.deepEqual([dir.directory, dir.multiple], [true, false]);
  assert.equal(await page.textContent("#modalActions .btn.primary"), "Traiter 3 document(s)");

  // A destination chosen by hand stays when files are added; a refused
  // path leaves the list as it was.
  await queueDialogs(suite.bridge, [work]);
  await page.click("#batchChooseDest");
  await page.waitForFunction((w) => document.getElementById("batchDest").title === w, work);
  await page.route("**/invoke", (route) => JSON.parse(route.request().postData()).name === "lister_lot"
    ? route.fulfill({ status: 422, contentType: "text/plain; charset=utf-8", body: "Dossier illisible : Permission non accordée" })
    : route.continue());
  await page.evaluate((p) => addToBatch([p]), path.join(work, "fermé"));
  assert.equal(await page.textContent("#toast"), "Dossier illisible : Permission non accordée");
  await page.unroute("**/invoke");
  assert.deepEqual(await page.evaluate(() => [batch.files.length, batch.dest]), [3, work]);
  const again = await page.evaluate((f) => startBatch([f]).then(() => [batch.files, batch.dest]), path.join(folder, "b.txt"));
  assert.deepEqual(again, [[b], work], "a new start empties the list and keeps the destination");
  assert.deepEqual(problems, []);
});

test("a run of five: progress as events come, stop during the second, the result", async () => {
  const { page, problems } = await suite.open();
  const dir = path.join(work, "cinq");
  mkdirSync(dir, { recursive: true });
  const out = path.join(work, "cinq-sortie");
  mkdirSync(out);
  const files = [];
  for (let i = 1; i <= 5; i++) {
    const file = path.join(dir, `doc${i}.pdf`);
    execFileSync("python3", [MAKE_PDF, "40", file, String(i)]);
    files.push(file);
  }
  await page.evaluate(({ files, out }) => startBatch(files).then(() => { batch.dest = out; batchSetup(); }), { files, out });
  await page.evaluate(() => {
    window.seen = [];
    vq.listen("lot-progression", (e) => window.seen.push([e.index, document.getElementById("batchProgress")?.textContent]));
  });
  await page.click("#modalActions .btn.primary");
  await waitDialog(page, "Traitement en cours…");
  assert.equal(await page.getAttribute("[role=progressbar]", "aria-valuenow"), "0");
  // The first file done: the bar and its line follow.
  await page.waitForFunction(() => document.querySelector("#batchFiles li[data-i='0'] .st:not([class='st'])"), null, { timeout: 120000 });
  const first = await page.evaluate(() => ({
    count: document.getElementById("batchProgress").textContent,
    now: document.querySelector("[role=progressbar]").getAttribute("aria-valuenow"),
    width: document.querySelector("#batchBar > div").style.width,
    line: document.querySelector("#batchFiles li[data-i='0']").innerText.replace(/\s+/g, " ").trim(),
  }));
  assert.deepEqual([first.count, first.now, first.width], ["1 / 5", "1", "20%"]);
  assert.match(first.line, /^[✓!✕] doc1\.pdf (Vérifié|Refusé|Erreur)/);
  await suite.shot(page, "batch-progress");
  await page.click("#modalActions >> text=Arrêter");
  await page.waitForFunction(() => !document.getElementById("toast").hidden);
  assert.equal(await page.textContent("#toast"), "Arrêt après le document en cours…");
  await waitDialog(page, "Lot terminé");
  // The bridge sends events on a stream of their own: the last ones may
  // reach the page just after the run's answer.
  await page.waitForFunction(() => window.seen.length >= 5, null, { timeout: 10000 }).catch(() => {});
  assert.deepEqual(await page.evaluate(() => window.seen.map((s) => s[0])), [0, 1, 2, 3, 4], "every file an event");
  const summary = await page.evaluate(() => [...document.querySelectorAll(".batch .files li")].map((li) =>
    li.innerText.replace(/\s+/g, " ").trim()));
  assert.equal(summary.length, 5);
  assert.match(summary[1], /^[✓!✕] doc2\.pdf/, "the file under way when stopped is finished");
  assert.doesNotMatch(summary[1], /Annulé/);
  for (const line of summary.slice(2)) assert.match(line, /^– doc\d\.pdf Annulé/);
  const text = await dialogText(page);
  assert.ok(text.includes("3 annulé(s)"), text);
  assert.ok(text.includes(`Fichiers enregistrés dans …/${path.basename(work)}/cinq-sortie. Les originaux n'ont pas été modifiés.`), text);
  assert.deepEqual(await dialogButtons(page), ["Rapport (CSV)…", "Fermer*"], "mode masquer: no table");
  assert.deepEqual(problems, []);
});

test("result: the table offered, the report saved, a cancelled or failed save returns to the result", async () => {
  const { page, problems } = await suite.open();
  const files = textFiles(path.join(work, "pseudo"), ["p1.txt", "p2.txt"]);
  const out = path.join(work, "pseudo-sortie");
  mkdirSync(out);
  await page.evaluate(({ files, out }) => { state.mode = "pseudonymiser"; return startBatch(files).then(() => { batch.dest = out; batchSetup(); }); },
    { files, out });
  await page.click("#modalActions .btn.primary");
  await waitDialog(page, "Lot terminé");
  const today = new Date().toISOString().slice(0, 10);
  const stem = `${out}/lot-${today}`;
  assert.deepEqual(await dialogButtons(page), ["Enregistrer la table chiffrée…*", "Rapport (CSV)…", "Fermer"]);
  assert.match(await dialogText(page), /Une table de correspondance commune aux 2 document\(s\) a été préparée \([1-9]\d* pseudonyme\(s\)\)\. Enregistrez-la chiffrée pour pouvoir restaurer plus tard ; elle n'est pas conservée après la fermeture de l'app\./);
  await suite.shot(page, "batch-result");

  // The report.
  let logStart = (await dialogLog(suite.bridge)).length;
  await queueDialogs(suite.bridge, [`${out}/rapport`]);
  await page.click("#modalActions >> text=Rapport (CSV)…");
  await page.waitForFunction(() => document.getElementById("toast").textContent === "Rapport enregistré.");
  const [save] = (await dialogLog(suite.bridge)).slice(logStart);
  assert.deepEqual([save.defaultPath, save.filters], [`${stem}-rapport.csv`, [{ name: "CSV", extensions: ["csv"] }]]);
  assert.ok(readFileSync(`${out}/rapport.csv`, "utf8").startsWith("\ufeffFichier;Résultat;"));

  const backToResult = () => page.waitForFunction(() => document.getElementById("modalBody")?.innerText.includes("Lot terminé"));
  const cases = [
    { why: "the password dialog cancelled", steps: async () => {
      await page.waitForFunction(() => document.activeElement?.id === "pwFirst");
      // Seven characters: the length comes before the comparison.
      await page.fill("#pwFirst", "sept-ch");
      await page.fill("#pwSecond", "autre");
      await page.keyboard.press("Enter");
      assert.equal(await page.textContent("#pwErr"), "Le mot de passe doit contenir au moins 8 caractères.");
      await page.fill("#pwFirst", "huit-car");
      await page.click("#modalActions .btn.primary");
      assert.equal(await page.textContent("#pwErr"), "Les deux mots de passe ne correspondent pas. Retapez-les.");
      await page.click("#modalActions >> text=Annuler");
    } },
    { why: "the save dialog cancelled", dialogs: [null], steps: async () => {
      await page.fill("#pwFirst", "𝔸𝔹𝔻𝔼𝔽𝔾𝕀𝕁");
      await page.fill("#pwSecond", "𝔸𝔹𝔻𝔼𝔽𝔾𝕀𝕁");
      await page.keyboard.press("Enter");
    } },
    { why: "the save failed, its error dialog closed", dialogs: [path.join(work, "absent", "t.vqtable")], steps: async () => {
      await page.fill("#pwFirst", "huit-car");
      await page.fill("#pwSecond", "huit-car");
      await page.keyboard.press("Enter");
      await waitDialog(page, "Enregistrement impossible");
      await page.click("#modalActions >> text=Fermer");
    } },
  ];
  for (const c of cases) {
    if (c.dialogs) await queueDialogs(suite.bridge, c.dialogs);
    await page.click("#modalActions >> text=Enregistrer la table chiffrée…");
    await waitDialog(page, "Protéger la table de correspondance");
    await c.steps();
    await backToResult();
    assert.deepEqual(await dialogButtons(page), ["Enregistrer la table chiffrée…*", "Rapport (CSV)…", "Fermer"], c.why);
  }

  logStart = (await dialogLog(suite.bridge)).length;
  await queueDialogs(suite.bridge, [`${out}/commune`]);
  await page.click("#modalActions >> text=Enregistrer la table chiffrée…");
  await waitDialog(page, "Protéger la table de correspondance");
  await page.fill("#pwFirst", "mot-de-passe");
  await page.fill("#pwSecond", "mot-de-passe");
  await page.keyboard.press("Enter");
  await waitDialog(page, "Table de correspondance enregistrée");
  assert.ok((await dialogText(page)).includes("commune.vqtable est protégée par votre mot de passe."));
  const [tableSave] = (await dialogLog(suite.bridge)).slice(logStart);
  assert.equal(tableSave.defaultPath, `${stem}-table.vqtable`);
  assert.ok(existsSync(`${out}/commune.vqtable`));
  assert.deepEqual(problems, []);

  // A summary with an empty table offers no table; the stem's date is UTC.
  await page.evaluate(() => batchResult({ items: [], table: [] }, "pseudonymiser", "/d"));
  assert.deepEqual(await dialogButtons(page), ["Rapport (CSV)…", "Fermer*"]);
  assert.deepEqual(await page.evaluate(() => [batchStem("/d", new Date(Date.UTC(2026, 2, 5, 23, 30))),
    batchStem("/", new Date(Date.UTC(2026, 11, 31, 0, 5)))]), ["/d/lot-2026-03-05", "/lot-2026-12-31"]);
});
