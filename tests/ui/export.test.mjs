// The export of the shown document as a user meets it, the save dialog and
// the questions scripted: nothing ticked, mode masquer, the table saved
// beside the new file (sealed, CSV, or kept when one exists), the blocked
// export, the result; and the table dialog that follows the ticks.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { startSuite } from "./harness.mjs";
import { clickUntilShown, dialogButtons, dialogLog, dialogText, queueDialogs, waitLog, writePdf } from "./fixtures.mjs";

let suite;
let work;
let source;
before(async () => {
  suite = await startSuite();
  work = mkdtempSync(path.join(tmpdir(), "vq-ui-export-"));
  source = path.join(work, "rapport.final.pdf");
  writePdf(source, [
    "Rapport de M. Jean Zorbec, courriel jean.zorbec@exemple.fr.",
    "Vu le 12/03/2024 par M. Jean Zorbec.",
  ]);
});
after(async () => {
  await suite?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

const waitDialog = (page, text) => page.waitForFunction((t) =>
  document.getElementById("modalBody")?.innerText.includes(t), text, { timeout: 60000 });

// Opens the document as the shown tab, with the flow's texts recorded: the
// busy overlay's texts and the commands invoked with their arguments.
async function shown(options = {}) {
  const opened = await suite.open(options);
  const { page } = opened;
  await page.evaluate(async (file) => {
    const r = await vq.invoke("ouvrir_document", { path: file, termes: [] });
    state.doc = r;
    state.analysis = r.analysis;
    state.active = r.id;
    state.overrides = new Map();
    window.busyTexts = [];
    new MutationObserver(() => {
      if (!document.getElementById("busy").hidden) window.busyTexts.push(document.getElementById("busyText").textContent);
    }).observe(document.getElementById("busy"), { attributes: true, childList: true, subtree: true });
    window.tables = [];
    // The protection dialog is the tabs' own, tested with them: here its
    // answer is given, and its calls recorded.
    window.askLotTables = async (n, single) => { window.tables.push([n, single]); return window.protection; };
  }, source);
  opened.calls = [];
  page.on("request", (r) => {
    if (r.url().endsWith("/invoke")) opened.calls.push(JSON.parse(r.postData()));
  });
  return opened;
}

const exportCalls = (calls) => calls.filter((c) => c.name !== "nom_par_defaut").map((c) => [c.name, c.args]);

test("nothing ticked: asked first, an empty list exported, no table even when pseudonymising", async () => {
  const { page, calls, problems } = await shown();
  await page.evaluate(() => {
    state.mode = "pseudonymiser";
    for (const d of state.analysis.detections) state.overrides.set(sig(d), false);
  });
  // "Annuler" ends the flow.
  let logStart = (await dialogLog(suite.bridge)).length;
  await queueDialogs(suite.bridge, [false]);
  await page.evaluate(() => doExport());
  const [asked] = (await dialogLog(suite.bridge)).slice(logStart);
  assert.deepEqual([asked.dialog, asked.title, asked.kind, asked.labels, asked.text], ["ask", "Velmorandique", "warning",
    ["Exporter", "Annuler"], "Aucune information n'est cochée. Créer quand même un nouveau fichier, sans les informations " +
    "cachées du fichier (auteur, commentaires…) ?"]);
  assert.deepEqual(calls.filter((c) => c.name !== "ouvrir_document"), []);

  const dest = path.join(work, "vide");
  logStart = (await dialogLog(suite.bridge)).length;
  await queueDialogs(suite.bridge, [true, dest]);
  await page.evaluate(() => doExport());
  await waitDialog(page, "Nouveau fichier créé");
  const [, save] = (await dialogLog(suite.bridge)).slice(logStart);
  assert.deepEqual(save.filters, [{ name: "PDF", extensions: ["pdf"] }]);
  assert.match(save.defaultPath, /rapport\.final-pseudonymise\.pdf$/);
  const docId = await page.evaluate(() => state.active);
  assert.deepEqual(exportCalls(calls.filter((c) => c.name !== "ouvrir_document")),
    [["exporter", { ids: [], mode: "pseudonymiser", destination: dest + ".pdf", doc: docId }]], "no table saved");
  assert.deepEqual(await page.evaluate(() => window.tables), [], "no table question");
  assert.deepEqual(await dialogButtons(page), ["Fermer*"]);
  assert.ok(existsSync(dest + ".pdf"));
  assert.deepEqual(await page.evaluate(() => window.busyTexts), ["Pseudonymisation et vérification…"]);
  assert.deepEqual(problems, []);
});

test("mode masquer: no table dialog, a result without a table", async () => {
  const { page, calls } = await shown();
  await queueDialogs(suite.bridge, [path.join(work, "masque.pdf")]);
  await page.evaluate(() => { state.mode = "masquer"; return doExport(); });
  await waitDialog(page, "Nouveau fichier créé");
  assert.deepEqual(await page.evaluate(() => window.tables), []);
  assert.ok(!calls.some((c) => c.name === "enregistrer_table"));
  const text = await dialogText(page);
  assert.match(text, /Vérifié Aucune des \d+ informations cachées n'apparaît dans le nouveau fichier\./);
  assert.match(text, /masque\.pdf — [1-9]\d* information\(s\) cachée\(s\)\./);
  assert.ok(text.includes("Les informations cachées du fichier de départ (auteur, titre, logiciel…) n'ont pas été recopiées."));
  assert.deepEqual(await dialogButtons(page), ["Fermer*"]);
  assert.deepEqual(await page.evaluate(() => window.busyTexts), ["Masquage et vérification…"]);
});

test("the table beside the new file: sealed, CSV, an existing one kept, then saved by hand", async () => {
  const { page } = await shown();
  const out = path.join(work, "sortie");
  mkdirSync(out);

  // Sealed, named after the file with only its last extension replaced.
  await queueDialogs(suite.bridge, [path.join(out, "rapport.final.pdf")]);
  await page.evaluate(() => {
    state.mode = "pseudonymiser";
    window.protection = { separees: true, format: "vqtable", mot_de_passe: "mot-de-passe-42" };
    return doExport();
  });
  await waitDialog(page, "Nouveau fichier créé");
  assert.ok(existsSync(path.join(out, "rapport.final-table.vqtable")));
  let text = await dialogText(page);
  assert.ok(text.includes("Table de correspondance enregistrée rapport.final-table.vqtable, à côté du nouveau fichier, " +
    "protégée par votre mot de passe. Rangez-la à part si vous transmettez le fichier. Pour retrouver les vraies " +
    "informations : bouton Restaurer…"), text);
  assert.ok(text.includes("Étiquette\tType\tInformation réelle"), text);
  assert.ok(text.includes("[PERSONNE_1]\tNom de personne\tJean Zorbec"), text);
  assert.deepEqual(await dialogButtons(page), ["Fermer*"]);
  await suite.shot(page, "export-result-table");

  // CSV: stem plus "-table.csv", no password.
  await queueDialogs(suite.bridge, [path.join(out, "csv.pdf")]);
  await page.evaluate(() => { window.protection = { separees: true, format: "csv", mot_de_passe: null }; return doExport(); });
  await waitDialog(page, "sans mot de passe. Rangez-la");
  assert.ok(readFileSync(path.join(out, "csv-table.csv"), "utf8").startsWith("\ufeffpseudonyme;categorie;valeurs"));

  // The table of that name exists: asked; "Annuler" keeps it and the result
  // offers the saves by hand.
  const kept = statSync(path.join(out, "rapport.final-table.vqtable")).mtimeMs;
  const logStart = (await dialogLog(suite.bridge)).length;
  await queueDialogs(suite.bridge, [path.join(out, "rapport.final.pdf"), false]);
  await page.evaluate(() => { window.protection = { separees: true, format: "vqtable", mot_de_passe: "mot-de-passe-42" }; return doExport(); });
  await waitDialog(page, "n'a pas pu être enregistrée");
  const [, asked] = (await dialogLog(suite.bridge)).slice(logStart);
  assert.deepEqual([asked.dialog, asked.text, asked.labels],
    ["ask", "« rapport.final-table.vqtable » existe déjà. Le remplacer ?", ["Remplacer", "Annuler"]]);
  assert.equal(statSync(path.join(out, "rapport.final-table.vqtable")).mtimeMs, kept);
  text = await dialogText(page);
  assert.ok(text.includes("La table de correspondance n'a pas pu être enregistrée (« rapport.final-table.vqtable » existe déjà.). " +
    "Enregistrez-la maintenant, protégée par un mot de passe : sans elle, impossible de retrouver les vraies informations."), text);
  const three = ["Enregistrer avec mot de passe…*", "Sans mot de passe (CSV)…", "Fermer"];
  assert.deepEqual(await dialogButtons(page), three);

  // CSV by hand: asked natively, then told natively; the result stays.
  const csvLog = (await dialogLog(suite.bridge)).length;
  await queueDialogs(suite.bridge, [true, path.join(out, "a-la-main"), null]);
  await page.click("#modalActions >> text=Sans mot de passe (CSV)…");
  await waitLog(suite.bridge, csvLog + 3);
  const [q, s, m] = (await dialogLog(suite.bridge)).slice(csvLog);
  assert.deepEqual([q.dialog, q.labels, s.defaultPath, s.filters, m.dialog, m.kind, m.text], ["ask", ["Continuer", "Annuler"],
    path.join(out, "rapport.final-table.csv"), [{ name: "CSV", extensions: ["csv"] }], "message", "info",
    "Table de correspondance enregistrée, sans mot de passe."]);
  assert.ok(existsSync(path.join(out, "a-la-main.csv")));
  assert.deepEqual(await dialogButtons(page), three);

  // Sealed by hand, once the save before it has finished.
  await queueDialogs(suite.bridge, [path.join(out, "scellee.vqtable")]);
  await clickUntilShown(page, "Enregistrer avec mot de passe…", "Protéger la table de correspondance");
  await page.fill("#pwFirst", "mot-de-passe-42");
  await page.fill("#pwSecond", "mot-de-passe-42");
  await page.keyboard.press("Enter");
  await waitDialog(page, "Table de correspondance enregistrée");
  assert.ok(existsSync(path.join(out, "scellee.vqtable")));
});

test("a blocked export: back to the document writes nothing; exported anyway shows the problems", async () => {
  const { page } = await shown();
  // One occurrence of a value unticked while the other is ticked: the
  // verification finds it in the new file.
  const untick = await page.evaluate(() => {
    state.mode = "masquer";
    const persons = state.analysis.detections.filter((d) => d.category === "personne");
    state.overrides.set(sig(persons[persons.length - 1]), false);
    return persons.length;
  });
  assert.ok(untick >= 2, "two occurrences of the name");
  const dest = path.join(work, "bloque.pdf");
  await queueDialogs(suite.bridge, [dest]);
  await page.evaluate(() => { window.flow = doExport(); });
  await waitDialog(page, "Des données sont encore présentes");
  await page.click("#modalActions >> text=Revenir au document");
  await page.evaluate(() => window.flow);
  assert.equal(await page.evaluate(() => document.getElementById("modal").hidden), true);
  assert.ok(!existsSync(dest));

  await queueDialogs(suite.bridge, [dest]);
  await page.evaluate(() => { window.flow = doExport(); });
  await waitDialog(page, "Des données sont encore présentes");
  await page.click("#modalActions >> text=Exporter quand même");
  await waitDialog(page, "Nouveau fichier créé");
  const text = await dialogText(page);
  assert.ok(text.includes("Non vérifié Exporté à votre demande malgré l'alerte : ces informations restent lisibles dans le nouveau fichier."), text);
  assert.ok(text.includes("« jean zorbec » est encore lisible dans le texte de la page 1."), text);
  assert.deepEqual(await page.evaluate(() => window.busyTexts), ["Masquage et vérification…", "Masquage et vérification…", "Création du fichier…"]);
  assert.ok(existsSync(dest));
});

test("the result's sentence on hidden information, and markup shown as text", async () => {
  const { page } = await suite.open();
  const answer = { path: "/d/a<b>c.docx", force: false, report: { zones: 2, images_modified: 1, annotations_removed: 3, warnings: ["<i>note</i>"] },
    verification: { checked_values: 4, problems: [] }, table: [{ pseudonym: "[PERSONNE_1]", category: "personne", values: ["<img src=x>", "B\nC"] }] };
  const cases = [
    ["image", "L'image est entièrement nouvelle : ni le lieu de la photo, ni l'appareil, ni aucune autre information cachée n'est recopié."],
    ["pdf", "Les informations cachées du fichier de départ (auteur, titre, logiciel…) n'ont pas été recopiées."],
    ["docx", "Les informations cachées du fichier ont été effacées : auteur, société, noms des personnes ayant commenté ou modifié, aperçu et liens."],
  ];
  for (const [format, sentence] of cases) {
    await page.evaluate(({ answer, format }) => showResult(answer, { failed: "<b>refus</b>" }, "pseudonymiser", format), { answer, format });
    const text = await dialogText(page);
    assert.ok(text.includes(sentence), format);
    assert.ok(text.includes("a<b>c.docx — 2 information(s) remplacée(s), 1 image(s) modifiée(s), 3 commentaire(s) supprimé(s)."), text);
    assert.ok(text.includes("<i>note</i>") && text.includes("<img src=x>\nB C") && text.includes("(<b>refus</b>)"), text);
    assert.equal(await page.evaluate(() => document.querySelectorAll("#modalBody img, #modalBody i, #modalBody b b").length), 0);
  }
});

test("the table dialog follows the ticks, searches any cell, leads to the finding", async () => {
  const { page, problems } = await suite.open();
  await page.evaluate(() => {
    state.doc = { id: 1, name: "a<b>.pdf" };
    const det = (id, text, key, category_label) =>
      ({ id, text, key, category: "personne", category_label, enabled: true, page: 0, char_start: Number(id.slice(3)), char_end: 99 });
    state.analysis = { format: "pdf", detections: [
      det("p0-1", "Jean Zorbec", "PERSONNE:jeanzorbec", "Nom de personne"),
      det("p0-2", "Durand <SA>", "SOCIETE:durandsa", "Société ou organisation"),
      det("p0-3", "J.\nZorbec", "PERSONNE:jeanzorbec", "Nom de personne"),
      det("p0-4", "Quessac", "PERSONNE:quessac", "Nom de personne"),
    ] };
    state.overrides = new Map();
    state.pseudo = new Map([["PERSONNE:jeanzorbec", "[PERSONNE_1]"], ["SOCIETE:durandsa", "[SOCIETE_1]"], ["PERSONNE:quessac", "[PERSONNE_2]"]]);
    window.focused = [];
    window.focusDetection = (d) => window.focused.push(d.id);
  });
  const rows = () => page.evaluate(() => [...document.querySelectorAll(".corr-view tbody tr")].filter((r) => !r.hidden)
    .map((r) => r.innerText.replace(/\t/g, " | ").replace(/\n/g, " / ")));
  await page.evaluate(() => showCurrentTable());
  assert.ok((await dialogText(page)).includes("a<b>.pdf — 3 étiquette(s). Voici la table qui sera enregistrée"));
  assert.deepEqual(await rows(), [
    "[PERSONNE_1] | Jean Zorbec / J. Zorbec | Nom de personne | 2",
    "[SOCIETE_1] | Durand <SA> | Société ou organisation | 1",
    "[PERSONNE_2] | Quessac | Nom de personne | 1",
  ]);
  await page.fill("#corrSearch", "  PERS ");
  assert.deepEqual((await rows()).map((r) => r.split(" ")[0]), ["[PERSONNE_1]", "[PERSONNE_2]"]);
  await page.fill("#corrSearch", "société");
  assert.deepEqual((await rows()).map((r) => r.split(" ")[0]), ["[SOCIETE_1]"]);
  await page.fill("#corrSearch", "");
  await page.click(".corr-view tbody tr >> nth=0");
  assert.deepEqual(await page.evaluate(() => [document.getElementById("modal").hidden, window.focused]), [true, ["p0-1"]]);

  // Unticked Quessac: its row goes. Nothing ticked: the empty text.
  await page.evaluate(() => {
    state.overrides.set(sig(state.analysis.detections[3]), false);
    state.pseudo.delete("PERSONNE:quessac");
    showCurrentTable();
  });
  assert.equal((await rows()).length, 2);
  await page.evaluate(() => {
    for (const d of state.analysis.detections) state.overrides.set(sig(d), false);
    state.pseudo = new Map();
    showCurrentTable();
  });
  assert.ok((await dialogText(page)).includes("Aucune information n'est cochée : la table est vide."));
  assert.deepEqual(await dialogButtons(page), ["Fermer*"]);
  assert.deepEqual(problems, []);
});
