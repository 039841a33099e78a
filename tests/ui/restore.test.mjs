// The restore screens as a user meets them: a pseudonymised PDF restored
// with the table found beside it (or another one), a pasted text restored
// with the shown document's table or a table file, the held password and
// the recent tables.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { startSuite } from "./harness.mjs";
import { clickUntilShown, dialogButtons, dialogLog, dialogText, invoke, pseudonymise, queueDialogs, waitLog as waitForLog, writePdf } from "./fixtures.mjs";

const PASSWORD = "mot-de-passe-42";
let suite;
let work;

before(async () => {
  suite = await startSuite();
  work = mkdtempSync(path.join(tmpdir(), "vq-ui-restore-"));
  // Two pseudonymised PDFs, each with its sealed table beside it.
  for (const [stem, name] of [["contrat", "Jean Zorbec"], ["autre", "Claire Quessac"]]) {
    writePdf(path.join(work, `${stem}.pdf`), [
      `Contrat signé par M. ${name} le 12/03/2024.`,
      `Courriel : ${name.split(" ")[0].toLowerCase()}.contact@exemple.fr`,
    ]);
    await pseudonymise(suite.bridge, path.join(work, `${stem}.pdf`), path.join(work, `${stem}-pseudonymise.pdf`));
    await invoke(suite.bridge, "enregistrer_table",
      { destination: path.join(work, `${stem}-pseudonymise-table.vqtable`), motDePasse: PASSWORD });
  }
});
after(async () => {
  await suite?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

const pdfText = (file) => execFileSync("pdftotext", [file, "-"]).toString("utf8");
const waitDialog = (page, text) => page.waitForFunction((t) =>
  document.getElementById("modalBody")?.innerText.includes(t), text);
const waitLog = (length) => waitForLog(suite.bridge, length);
const newDialogs = async (count) => (await dialogLog(suite.bridge)).slice(count);
// Opens the restore screen over one already shown, and waits until the new
// screen replaced it: the old one may carry the same title.
const restoreAgain = async (page, ...args) => {
  const seq = await page.evaluate(() => modalSeq);
  await page.evaluate((args) => { restoreDocument(...args); }, args);
  await page.waitForFunction((seq) => modalSeq > seq, seq);
};

test("rules of the screens: proposed output, report sentence, ages, labels counted", async () => {
  const { page, problems } = await suite.open();
  const outputs = await page.evaluate(() => [
    "/d/contrat-pseudonymise.pdf", "/d/note.docx", "/d.x/rapport.final-pseudonymise.xlsx", "/d/a-pseudonymise-bis.txt",
  ].map(restoredPath));
  assert.deepEqual(outputs, ["/d/contrat-restaure.pdf", "/d/note-restaure.docx", "/d.x/rapport.final-restaure.xlsx",
    "/d/a-pseudonymise-bis-restaure.txt"]);

  const reports = await page.evaluate(() => [
    reportText({ replaced: 0, unknown: [] }),
    reportText({ replaced: 3, unknown: ["[LIEU_9]", "[NUMERO_2]"] }),
  ]);
  assert.deepEqual(reports, ["0 étiquette(s) remplacée(s).",
    "3 étiquette(s) remplacée(s). Étiquettes absentes de la table, laissées telles quelles : [LIEU_9], [NUMERO_2]."]);

  const now = Date.UTC(2026, 2, 9, 12, 0, 0);
  const ages = await page.evaluate((now) => [
    [0, 29_000], [5, 5 * 60_000 + 20_000], [59, 59 * 60_000 + 29_000], [60, 59 * 60_000 + 31_000],
    [2, 2 * 3600_000 - 10 * 60_000], [23, 23 * 3600_000 + 29 * 60_000],
  ].map(([, elapsed]) => ago(now - elapsed, now)).concat([ago(Date.UTC(2026, 2, 5, 12), now)]), now);
  assert.deepEqual(ages, ["à l'instant", "il y a 5 min", "il y a 59 min", "il y a 1 h", "il y a 2 h", "il y a 23 h",
    "le 05/03/2026"]);

  const counted = await page.evaluate(() =>
    [...labelsIn("[personne_1], [PERSONNE_1], [Société_2] [ÉTÉ_1] [NUMERO_] [A_1_2] [lieu_3]")]);
  assert.deepEqual(counted, ["PERSONNE_1", "SOCIÉTÉ_2", "ÉTÉ_1", "LIEU_3"], "one per label whatever its case");

  await page.evaluate(() => restoreDocument("/tmp/vieux.DOC"));
  assert.equal(await dialogText(page), "Impossible de traiter ce fichier\n" +
    "Velmorandique ne sait pas remettre les informations dans un fichier .doc.\n" +
    "Il accepte les PDF, Word, Excel, PowerPoint et fichiers texte.");
  assert.deepEqual(problems, []);
});

test("a document: the table beside it, the password, the restored PDF, the question before replacing", async () => {
  const { page, problems } = await suite.open();
  const doc = path.join(work, "contrat-pseudonymise.pdf");
  const output = path.join(work, "contrat-restaure.pdf");
  const logStart = (await dialogLog(suite.bridge)).length;

  await page.evaluate((doc) => { restoreDocument(doc); }, doc);
  await waitDialog(page, "Table de correspondance trouvée");
  const text = await dialogText(page);
  assert.ok(text.includes(`contrat-pseudonymise.pdf\n${work}\n`), text);
  assert.ok(text.includes("Table de correspondance trouvée : contrat-pseudonymise-table.vqtable\nelle était à côté du document"), text);
  assert.ok(text.includes("Le résultat sera enregistré sous contrat-restaure.pdf, dans le même dossier."), text);
  assert.deepEqual(await dialogButtons(page), ["Retour", "Fermer", "Retrouver les informations*"]);
  await page.waitForFunction(() => document.activeElement?.id === "rPw");
  assert.equal(await page.getByLabel("Mot de passe", { exact: true }).getAttribute("placeholder"), "");

  // Nothing typed, none held.
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.getElementById("rErr").textContent !== "");
  assert.equal(await page.textContent("#rErr"), "Tapez le mot de passe choisi lors de l'enregistrement.");

  // A wrong password: the back end's message, the focus back in the field.
  await page.fill("#rPw", "pas-le-bon-mot");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => !document.body.hasAttribute("aria-busy") &&
    document.getElementById("rErr").textContent !== "Tapez le mot de passe choisi lors de l'enregistrement.");
  const wrong = await page.textContent("#rErr");
  assert.ok(wrong.length > 0 && !wrong.includes("Tapez"), wrong);
  assert.equal(await page.evaluate(() => document.activeElement.id), "rPw");

  await page.fill("#rPw", PASSWORD);
  await page.keyboard.press("Enter");
  await waitDialog(page, "C'est fait");
  assert.match(await page.innerText("#rOut"), /^C'est fait contrat-restaure\.pdf — [1-9]\d* étiquette\(s\) remplacée\(s\)\.$/);
  assert.deepEqual(await dialogButtons(page), ["Retour", "Fermer"]);
  const restored = pdfText(output);
  assert.ok(restored.includes("Jean Zorbec") && restored.includes("jean.contact@exemple.fr"), restored);
  assert.ok(!pdfText(doc).includes("Zorbec"));
  assert.deepEqual(await newDialogs(logStart), [], "its own table: no question");
  await suite.shot(page, "restore-document-done");

  // Again: the held password; the existing output is kept on "Annuler",
  // replaced on "Remplacer".
  const kept = statSync(output).mtimeMs;
  await restoreAgain(page, doc);
  await waitDialog(page, "Table de correspondance trouvée");
  assert.equal(await page.getAttribute("#rPw", "placeholder"), "Vous l'avez déjà tapé : laissez vide");
  await queueDialogs(suite.bridge, [false]);
  await page.click("#modalActions .btn.primary");
  await waitLog(logStart + 1);
  await page.waitForFunction(() => !document.body.hasAttribute("aria-busy"));
  const asked = await newDialogs(logStart);
  assert.equal(asked.length, 1);
  assert.deepEqual([asked[0].dialog, asked[0].title, asked[0].kind, asked[0].text, asked[0].labels],
    ["ask", "Velmorandique", "warning", "« contrat-restaure.pdf » existe déjà. Le remplacer ?", ["Remplacer", "Annuler"]]);
  assert.equal(await page.innerText("#rOut"), "");
  assert.deepEqual(await dialogButtons(page), ["Retour", "Fermer", "Retrouver les informations*"]);
  assert.equal(statSync(output).mtimeMs, kept, "kept");
  // Once the run refused just before has finished.
  await queueDialogs(suite.bridge, [true]);
  await clickUntilShown(page, "Retrouver les informations", "C'est fait");
  assert.ok(pdfText(output).includes("Jean Zorbec"));

  // The table of another document asks first; "Annuler" restores nothing.
  const other = path.join(work, "autre-pseudonymise-table.vqtable");
  const logOther = (await dialogLog(suite.bridge)).length;
  await restoreAgain(page, doc, other);
  await waitDialog(page, "Table de correspondance choisie");
  assert.ok(!(await dialogText(page)).includes("elle était à côté du document"));
  await queueDialogs(suite.bridge, [false]);
  await page.click("#modalActions .btn.primary");
  await waitLog(logOther + 1);
  const warned = (await newDialogs(logOther))[0];
  assert.equal(warned.text, "Cette table semble appartenir à un autre document (« autre-pseudonymise.pdf », et non " +
    "« contrat-pseudonymise.pdf »).\n\nSi vous avez seulement renommé le fichier, continuez. Sinon, les étiquettes " +
    "risquent d'être remplacées par de mauvais noms.");
  assert.deepEqual(warned.labels, ["Continuer quand même", "Annuler"]);
  assert.equal(await page.innerText("#rOut"), "");

  // A table naming no document never asks. The output chosen with
  // "Changer…" gets the document's extension and is replaced unasked (the
  // save dialog asked).
  await page.route("**/invoke", async (route) => {
    const body = JSON.parse(route.request().postData());
    if (body.name !== "ouvrir_table") return route.continue();
    return route.fulfill({ status: 200, contentType: "application/json", body: "{\"document\":\"\",\"created\":0,\"entries\":2}" });
  });
  const chosen = path.join(work, "choisi");
  const logEmpty = (await dialogLog(suite.bridge)).length;
  await restoreAgain(page, doc, other);
  await waitDialog(page, "Table de correspondance choisie");
  await queueDialogs(suite.bridge, [chosen]);
  await page.click("#rChange");
  await page.waitForFunction(() => document.getElementById("rOutName").textContent === "choisi.pdf");
  await page.click("#modalActions .btn.primary");
  await waitDialog(page, "C'est fait");
  const log = await newDialogs(logEmpty);
  assert.deepEqual(log.map((l) => [l.dialog, l.defaultPath, l.filters]),
    [["save", output, [{ name: "PDF", extensions: ["pdf"] }]]], "only the save dialog");
  assert.ok(statSync(chosen + ".pdf").size > 0);
  assert.deepEqual(problems, []);
});

test("a document without its table: the expected name, then the chosen table", async () => {
  const { page } = await suite.open();
  const lone = path.join(work, "seul-pseudonymise.pdf");
  copyFileSync(path.join(work, "contrat-pseudonymise.pdf"), lone);
  await page.evaluate((doc) => { restoreDocument(doc); }, lone);
  await waitDialog(page, "La table de correspondance n'est pas à côté de ce document.");
  assert.ok((await dialogText(page)).includes(
    "Indiquez où vous l'avez rangée : son nom se termine normalement par « -table » (seul-pseudonymise-table.vqtable)."));
  assert.deepEqual(await dialogButtons(page), ["Retour", "Fermer"]);
  const logStart = (await dialogLog(suite.bridge)).length;
  await queueDialogs(suite.bridge, [path.join(work, "contrat-pseudonymise-table.vqtable")]);
  await page.click("text=Choisir la table…");
  await waitDialog(page, "Table de correspondance choisie : contrat-pseudonymise-table.vqtable");
  const [open] = await newDialogs(logStart);
  assert.deepEqual([open.dialog, open.filters], ["open", [{ name: "Table Velmorandique chiffrée", extensions: ["vqtable"] }]]);
  // "Retour" leads to the first screen, "Fermer" closes and clears the flag.
  await page.click("#modalActions >> text=Retour");
  await waitDialog(page, "Un document");
  assert.deepEqual(await dialogButtons(page), ["Fermer"]);
  assert.equal(await page.evaluate(() => restoreSession.open), true);
  await page.click("#modalActions >> text=Fermer");
  await page.waitForFunction(() => document.getElementById("modal").hidden);
  assert.equal(await page.evaluate(() => restoreSession.open), false);
});

test("recent tables: at most five, the latest first, no duplicate; three shown beside the chosen one", async () => {
  const { page } = await suite.open();
  const tables = [];
  for (let i = 1; i <= 6; i++) {
    const file = path.join(work, `t${i}-table.vqtable`);
    copyFileSync(path.join(work, "contrat-pseudonymise-table.vqtable"), file);
    tables.push(file);
  }
  const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem("vq.tables_recentes")).map((r) => r.path.split("/").pop()));
  for (const t of tables) await page.evaluate(([t, pw]) => unlockTable(t, pw), [t, PASSWORD]);
  assert.deepEqual(await stored(), ["t6-table.vqtable", "t5-table.vqtable", "t4-table.vqtable", "t3-table.vqtable", "t2-table.vqtable"]);
  await page.evaluate((t) => unlockTable(t, ""), tables[3]);
  assert.deepEqual(await stored(), ["t4-table.vqtable", "t6-table.vqtable", "t5-table.vqtable", "t3-table.vqtable", "t2-table.vqtable"],
    "the held password; moved to the front");
  const record = await page.evaluate(() => JSON.parse(localStorage.getItem("vq.tables_recentes"))[0]);
  assert.deepEqual(Object.keys(record), ["path", "document", "used"]);
  assert.equal(record.document, "contrat-pseudonymise.pdf");

  // Chosen t6: it first, then three recent others.
  await page.evaluate((t) => restoreText(t), tables[5]);
  await waitDialog(page, "Quelle table de correspondance utiliser ?");
  const options = await page.evaluate(() => [...document.querySelectorAll(".r-opt")].map((o) =>
    (o.querySelector("input").checked ? "* " : "") + o.innerText.replace(/\s+/g, " ").trim()));
  assert.deepEqual(options, [
    "* t6-table.vqtable table choisie",
    "t4-table.vqtable utilisée à l'instant récente",
    "t5-table.vqtable utilisée à l'instant récente",
    "t3-table.vqtable utilisée à l'instant récente",
    "Choisir une autre table…",
  ]);
  assert.equal(await page.isVisible("#rPw"), true);
  await queueDialogs(suite.bridge, [null]);
  await page.click(".r-opt >> nth=4");
  await page.waitForFunction(() => document.querySelector(".r-opt input").checked);

  // An unreadable stored value is an empty list.
  await page.evaluate(() => localStorage.setItem("vq.tables_recentes", "{pas du json"));
  assert.deepEqual(await page.evaluate(() => recentTables()), []);
});

test("a text: the shown document's table, labels counted, empty text, copy; no table yet", async () => {
  const { page, context, problems } = await suite.open();
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  // The shown document's ticked findings and their preview labels.
  await page.evaluate(() => {
    state.doc = { id: 1, name: "contrat.pdf" };
    const det = (id, text, key, category_label, enabled = true) =>
      ({ id, text, key, category: "personne", category_label, enabled, page: 0, char_start: id.length, char_end: 9 });
    state.analysis = { format: "pdf", detections: [
      det("p0-1", "Jean Zorbec", "PERSONNE:jeanzorbec", "Personne"),
      det("p0-2", "Paris", "LIEU:paris", "Lieu"),
      det("p0-3", "Jean\nZorbec", "PERSONNE:jeanzorbec", "Personne"),
      det("p0-4", "Quessac", "PERSONNE:quessac", "Personne", false),
    ] };
    state.pseudo = new Map([["PERSONNE:jeanzorbec", "[PERSONNE_1]"], ["LIEU:paris", "[LIEU_1]"]]);
    if (typeof computePseudonyms === "function") computePseudonyms();
  });
  assert.deepEqual(await page.evaluate(() => currentTableEntries()), [
    { pseudonym: "[PERSONNE_1]", category: "Personne", values: ["Jean Zorbec"] },
    { pseudonym: "[LIEU_1]", category: "Lieu", values: ["Paris"] },
  ]);
  await page.evaluate(() => restoreText());
  await waitDialog(page, "document ouvert");
  await page.waitForFunction(() => document.activeElement?.id === "rText");
  assert.equal(await page.isVisible("#rPw"), false, "no password for the document's table");
  assert.equal(await page.textContent("#rDocLine"), "2 étiquette(s)");

  const calls = [];
  page.on("request", (r) => { if (r.url().endsWith("/invoke")) calls.push(JSON.parse(r.postData()).name); });
  await page.fill("#rText", "   \n ");
  await page.click("#modalActions .btn.primary");
  assert.equal(await page.textContent("#rErr"), "Collez d'abord le texte.");
  assert.deepEqual(calls, []);

  await page.fill("#rText", "Bonjour [personne_1], vu [PERSONNE_1] à [LIEU_7].");
  assert.equal(await page.textContent("#rDocLine"), "2 étiquette(s) · en reconnaît 1 sur 2 dans le texte");
  await page.click("#modalActions .btn.primary");
  await waitDialog(page, "C'est fait");
  assert.deepEqual(calls, ["utiliser_table_document", "restaurer_texte"]);
  assert.equal(await page.inputValue("#rResult"), "Bonjour Jean Zorbec, vu Jean Zorbec à [LIEU_7].");
  assert.match(await page.innerText("#rOut"), /^C'est fait \d+ étiquette\(s\) remplacée\(s\)\. Étiquettes absentes de la table, laissées telles quelles : \[?LIEU_7\]?\.\n/);
  await page.click("#rCopy");
  await page.waitForFunction(() => !document.getElementById("toast").hidden);
  assert.equal(await page.textContent("#toast"), "Texte copié : vous pouvez le coller où vous voulez.");
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), "Bonjour Jean Zorbec, vu Jean Zorbec à [LIEU_7].");
  await suite.shot(page, "restore-text-done");
  assert.deepEqual(problems, []);

  // No document shown and no recent table: the only option leads to the
  // open dialog, and the chosen table comes back with the text kept.
  const fresh = await suite.open();
  await fresh.page.evaluate(() => restoreText());
  await waitDialog(fresh.page, "Quelle table de correspondance utiliser ?");
  assert.equal(await fresh.page.evaluate(() => document.querySelectorAll(".r-opt").length), 1);
  await fresh.page.fill("#rText", "Signé : [PERSONNE_1]");
  await queueDialogs(suite.bridge, [path.join(work, "contrat-pseudonymise-table.vqtable")]);
  await fresh.page.click("#modalActions .btn.primary");
  await waitDialog(fresh.page, "table choisie");
  assert.equal(await fresh.page.inputValue("#rText"), "Signé : [PERSONNE_1]");
  // The screen shown again moves the focus into the text 30 ms later; a
  // later timer runs after it, so the typing goes where it is aimed.
  await fresh.page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
  await fresh.page.fill("#rPw", PASSWORD);
  await fresh.page.keyboard.press("Enter");
  await waitDialog(fresh.page, "C'est fait");
  assert.equal(await fresh.page.inputValue("#rResult"), "Signé : Jean Zorbec");
});
