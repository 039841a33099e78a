// Documents in tabs over the real commands: opening one or several files,
// the strip with its review status, switching, closing, the re-analysis of a
// tab whose settings changed, and the export of several documents.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startSuite } from "./harness.mjs";
import { answerDialogs, commandLog, dialogLog, fixtures, until } from "./common.mjs";

let suite;
before(async () => { suite = await startSuite(); });
after(async () => { await suite?.stop(); });

const strip = (page) => page.evaluate(() => ({
  names: [...document.querySelectorAll("#tabs .tab .tab-name")].map((n) => n.textContent),
  active: document.querySelector("#tabs .tab.active .tab-name")?.textContent ?? null,
  dots: [...document.querySelectorAll("#tabs .tab-st")].map((d) => d.classList.contains("check") ? "check" : "ok"),
  summary: document.querySelector("#tabs .tabs-summary")?.textContent ?? null,
  exportAll: document.querySelector("#tabs .tabs-export")?.textContent ?? null,
  hidden: document.getElementById("tabs").hidden,
}));

// Records the busy overlay's texts and the toasts as they show.
const watchTexts = () => {
  window.busyTexts = [];
  window.toasts = [];
  new MutationObserver(() => window.busyTexts.push(document.getElementById("busyText").textContent))
    .observe(document.getElementById("busyText"), { childList: true, characterData: true, subtree: true });
  new MutationObserver(() => window.toasts.push(document.getElementById("toast").textContent))
    .observe(document.getElementById("toast"), { childList: true, characterData: true, subtree: true });
};

const modalText = (page) => page.evaluate(() => document.getElementById("modal").hidden ? null
  : document.getElementById("modalBody").innerText);

async function clickModal(page, label) {
  await page.locator("#modalActions button", { hasText: label }).click();
}

test("five files from the open dialog: five tabs in order, an unreadable one reported, the others opened", async () => {
  const { page, problems } = await suite.open();
  const f = fixtures();
  const chosen = [f("one.pdf"), f("notes.txt"), f("abime.pdf"), f("lettre.docx"), f("photo.png")];
  const logStart = (await dialogLog(suite.bridge)).length;
  await answerDialogs(suite.bridge, chosen);
  await page.evaluate(watchTexts);
  const lot = page.evaluate(() => chooseFile().then(() => "done"));

  await until(page, () => !document.getElementById("modal").hidden);
  const expected = await page.evaluate((p) => vq.invoke("ouvrir_document", { path: p, termes: [] }).catch((e) => e), f("abime.pdf"));
  assert.match(await modalText(page), /^Impossible d'ouvrir ce document\n/);
  assert.ok((await modalText(page)).includes(expected), "the command's own message");
  // The next file waits until the message has been read.
  await new Promise((r) => setTimeout(r, 400));
  assert.equal(await page.evaluate(() => state.tabs.length), 2);
  await clickModal(page, "Fermer");
  assert.equal(await lot, "done");

  const shown = await strip(page);
  assert.deepEqual(shown.names, ["one.pdf", "notes.txt", "lettre.docx", "photo.png"]);
  assert.equal(shown.active, "photo.png");
  const opened = (await dialogLog(suite.bridge)).slice(logStart)[0];
  assert.equal(opened.dialog, "open");
  assert.equal(opened.multiple, true);
  assert.equal(opened.directory, false);
  assert.equal(opened.filters.length, 1);
  assert.equal(opened.filters[0].name, "Documents (PDF, Word, Excel, PowerPoint, texte, images)");
  assert.equal(opened.filters[0].extensions.length, 23);
  assert.ok(opened.filters[0].extensions.includes("tiff") && opened.filters[0].extensions.includes("md"));

  const { busyTexts, toasts, checks } = await page.evaluate(() => ({
    busyTexts: window.busyTexts, toasts: window.toasts,
    checks: state.tabs.filter((t) => tabStatus(t) === "check").length,
  }));
  assert.ok(busyTexts.includes("Lecture et analyse du document… Les pages scannées sont lues sur cet ordinateur " +
    "(OCR), comptez quelques secondes par page."), "the PDF's busy text");
  assert.ok(busyTexts.includes("Lecture et analyse du document…"), "the text file's busy text");
  const last = toasts[toasts.length - 1];
  assert.ok(checks >= 1, "the image is to check");
  const full = `4 documents ouverts. ${checks} sont à vérifier en priorité (pastille orange sur l'onglet).` +
    " Quand tout est prêt, cliquez sur « Exporter les 4 documents ».";
  assert.equal(last, full.length > 140 ? full.slice(0, 137) + "…" : full);
  assert.deepEqual(problems, []);
});

test("two unreadable files: two error dialogs one after the other, then the good file opens", async () => {
  const { page } = await suite.open();
  const f = fixtures();
  const bad = [f("abime.pdf"), f("casse.docx")];
  const messages = await page.evaluate((paths) => Promise.all(paths.map((p) =>
    vq.invoke("ouvrir_document", { path: p, termes: [] }).catch((e) => e))), bad);
  assert.notEqual(messages[0], messages[1], "two different messages, so the test tells them apart");
  const lot = page.evaluate((paths) => openLot(paths).then(() => state.tabs.map((t) => t.doc.name)), [...bad, f("one.pdf")]);
  for (const message of messages) {
    // The dialog box of this file, not the one of the file before it.
    await until(page, (m) => !document.getElementById("modal").hidden &&
      document.getElementById("modalBody").innerText.includes(m), message);
    await clickModal(page, "Fermer");
  }
  assert.deepEqual(await lot, ["one.pdf"]);
});

test("a path opened again: no second tab, that tab shown, the toast says it is open", async () => {
  const { page } = await suite.open();
  const f = fixtures();
  await page.evaluate(watchTexts);
  await page.evaluate((paths) => openLot(paths), [f("one.pdf"), f("notes.txt")]);
  const again = await page.evaluate((p) => openPath(p).then((r) => r === undefined), f("one.pdf"));
  assert.ok(again, "answers nothing");
  const shown = await strip(page);
  assert.deepEqual(shown.names, ["one.pdf", "notes.txt"]);
  assert.equal(shown.active, "one.pdf");
  const toasts = await page.evaluate(() => window.toasts);
  assert.equal(toasts[toasts.length - 1], "« one.pdf » est déjà ouvert.");
});

test("the strip: status dots, summary and export button from two tabs on, orange until clicked, dense beyond six", async () => {
  // The window's least width, so that seven tabs overflow the strip.
  const { page, problems } = await suite.open({ viewport: { width: 980, height: 620 } });
  const f = fixtures({ scan: 1 });
  await page.evaluate((p) => openPath(p), f("one.pdf"));
  let shown = await strip(page);
  assert.deepEqual([shown.dots, shown.summary, shown.exportAll], [[], null, null], "one tab: none of the three");

  await page.evaluate((paths) => openLot(paths), [f("scan.pdf"), f("photo.png"), f("guess.pdf")]);
  shown = await strip(page);
  assert.deepEqual(shown.names, ["one.pdf", "scan.pdf", "photo.png", "guess.pdf"]);
  assert.deepEqual(shown.dots, ["ok", "check", "check", "check"],
    "a scan, an image and a guessed name are to check; the clean PDF is ready");
  assert.equal(shown.summary, "1 prêt(s) · 3 à vérifier");
  assert.equal(shown.exportAll, "Exporter les 4 documents…");
  const labels = await page.evaluate(() => [...document.querySelectorAll("#tabs .tab-st")].map((d) => d.getAttribute("aria-label")));
  assert.deepEqual(labels, ["Prêt", "À vérifier", "À vérifier", "À vérifier"]);
  const tooltip = await page.locator("#tabs .tab").nth(1).getAttribute("title");
  assert.equal(tooltip, f("scan.pdf") + "\nÀ vérifier : document scanné, ou informations dont l'app n'est pas sûre");

  // A tab is a button: reached with Tab, shown by Enter; shown, it is ready.
  await page.locator("#tabs .tab-main").nth(1).focus();
  await page.keyboard.press("Enter");
  await until(page, () => document.querySelector("#tabs .tab.active .tab-name")?.textContent === "scan.pdf");
  await page.locator("#tabs .tab-main").nth(2).focus();
  await page.keyboard.press(" ");
  await until(page, () => document.querySelector("#tabs .tab.active .tab-name")?.textContent === "photo.png");
  shown = await strip(page);
  assert.deepEqual(shown.dots, ["ok", "ok", "ok", "check"]);
  assert.equal(shown.summary, "3 prêt(s) · 1 à vérifier");
  assert.equal(await page.locator("#tabs .tab-close").first().getAttribute("aria-label"), "Fermer l'onglet");

  // Nine tabs: dense, and the shown tab, the last, is scrolled into view.
  await page.evaluate((paths) => openLot(paths), [f("notes.txt"), f("lettre.docx"), f("lignes.csv"), f("two.pdf"), f("landscape.pdf")]);
  const dense = await page.evaluate(() => {
    const bar = document.getElementById("tabs");
    const box = bar.getBoundingClientRect();
    const shownTab = bar.querySelector(".tab.active").getBoundingClientRect();
    return {
      dense: bar.classList.contains("dense"),
      counts: [...bar.querySelectorAll(".tab-count")].filter((c) => c.getClientRects().length > 0).length,
      inView: shownTab.left >= box.left && shownTab.right <= box.right,
      scrolled: bar.scrollLeft > 0,
    };
  });
  assert.deepEqual(dense, { dense: true, counts: 1, inView: true, scrolled: true });
  // A vertical wheel scrolls the strip sideways.
  const before = await page.evaluate(() => document.getElementById("tabs").scrollLeft);
  await page.locator("#tabs .tab-name").nth(4).hover();
  await page.mouse.wheel(0, -60);
  await until(page, (was) => document.getElementById("tabs").scrollLeft < was, before);
  await page.evaluate(() => { document.getElementById("tabs").scrollLeft = 10000; });
  await page.evaluate(() => showTab(state.tabs[0].id));
  const gap = await page.evaluate(() => {
    const bar = document.getElementById("tabs");
    return Math.round(bar.querySelector(".tab.active").getBoundingClientRect().left - bar.getBoundingClientRect().left);
  });
  assert.equal(gap, 8, "back to the first tab: scrolled to 8 pixels before its left edge");
  await suite.shot(page, "tabs-strip");
  assert.deepEqual(problems, []);
});

test("closing: the right-hand neighbour, then the new last, then home; a hand selection asks first", async () => {
  const { page } = await suite.open();
  const f = fixtures();
  await page.evaluate((paths) => openLot(paths), [f("one.pdf"), f("notes.txt"), f("lettre.docx")]);
  const closeShownByClick = async () => {
    await page.locator("#tabs .tab.active .tab-close").click();
  };
  await page.locator("#tabs .tab-main").nth(1).click();
  await until(page, () => document.querySelector("#tabs .tab.active .tab-name").textContent === "notes.txt");
  const activeName = () => document.querySelector("#tabs .tab.active .tab-name")?.textContent;
  await closeShownByClick();
  await until(page, (name) => state.tabs.length === 2 && !isBusy() && state.doc?.name === name, "lettre.docx");
  assert.deepEqual((await strip(page)).active, "lettre.docx", "the right-hand neighbour");
  await closeShownByClick();
  await until(page, (name) => state.tabs.length === 1 && state.doc?.name === name, "one.pdf");
  assert.deepEqual((await strip(page)).active, "one.pdf", "the new last tab");
  assert.equal(await page.evaluate(activeName), "one.pdf");

  // A hand selection: the native question; "Annuler" keeps the tab.
  await page.evaluate(async () => {
    const [analysis] = await vq.invoke("selection_texte", { bloc: 0, debut: 0, fin: 4, doc: state.active }).catch(() => [null]);
    if (analysis) setAnalysis(analysis);
    else state.analysis.detections.push({ id: "m1", category: "manuel", page: 0, char_start: 0, char_end: 4, enabled: true });
  });
  const logStart = (await dialogLog(suite.bridge)).length;
  await answerDialogs(suite.bridge, false);
  await closeShownByClick();
  // The question answered, and what follows it done.
  while ((await dialogLog(suite.bridge)).length === logStart) await new Promise((r) => setTimeout(r, 50));
  await until(page, () => !isBusy());
  assert.equal(await page.evaluate(() => state.tabs.length), 1, "Annuler keeps the tab");
  const asked = (await dialogLog(suite.bridge)).slice(logStart)[0];
  assert.deepEqual([asked.dialog, asked.title, asked.kind, asked.labels, asked.text],
    ["ask", "Velmorandique", "warning", ["Fermer", "Annuler"], "Fermer « one.pdf » ? Les sélections faites à la main seront perdues."]);

  await answerDialogs(suite.bridge, true);
  await closeShownByClick();
  await until(page, () => state.tabs.length === 0);
  const home = await page.evaluate(() => ({
    home: !document.getElementById("empty").hidden,
    exportDisabled: document.getElementById("btnExport").disabled,
    strip: document.getElementById("tabs").hidden,
    hasTabs: document.body.classList.contains("has-tabs"),
    panel: document.getElementById("sidebar").hidden && document.getElementById("zoombar").hidden &&
      document.getElementById("thumbs").hidden && document.getElementById("panelToggle").hidden,
    pages: document.getElementById("pages").childElementCount,
    name: document.getElementById("docName").textContent,
    state: [state.doc, state.analysis, state.active],
  }));
  assert.deepEqual(home, { home: true, exportDisabled: true, strip: true, hasTabs: false, panel: true, pages: 0, name: "",
    state: [null, null, null] });
});

test("a tab shown again after the settings changed elsewhere is analysed again; an unchanged one is not", async () => {
  const { page } = await suite.open();
  const calls = commandLog(page);
  const f = fixtures();
  await page.evaluate((paths) => openLot(paths), [f("notes.txt"), f("lettre.docx")]);
  const [first, second] = await page.evaluate(() => state.tabs.map((t) => t.id));
  // The profession changes while the second tab is shown; that tab is analysed with it.
  await page.evaluate(async () => {
    state.profile = "avocat";
    await applyTerms();
  });
  const mark = calls.length;
  await page.locator("#tabs .tab-main").nth(0).click();
  await until(page, (id) => state.active === id && !isBusy(), first);
  await page.locator("#tabs .tab-main").nth(1).click();
  await until(page, (id) => state.active === id && !isBusy(), second);
  await page.locator("#tabs .tab-main").nth(0).click();
  await until(page, (id) => state.active === id && !isBusy(), first);
  const analyses = calls.slice(mark).filter((c) => c.name === "definir_termes");
  assert.equal(analyses.length, 1, "only the tab that missed the change");
  assert.equal(analyses[0].args.doc, first);
  assert.ok(analyses[0].args.terms.includes("profil\u001favocat"));
  const activations = calls.slice(mark).filter((c) => c.name === "activer_document").map((c) => c.args.id);
  assert.deepEqual(activations, [first, second, first]);
});

// Plays the back end of "exporter_tous" (the verification's refusals cannot
// be produced on demand), answering with `items(args)`.
async function playExport(page, items) {
  const runs = [];
  await page.route("**/invoke", async (route) => {
    const body = JSON.parse(route.request().postData());
    if (body.name !== "exporter_tous") return route.continue();
    runs.push(body.args);
    return route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(items(body.args)) });
  });
  return runs;
}

const item = (tab, { ok = true, bloque = false, force = false, table = null } = {}) => ({
  id: tab.id, name: tab.name, path: ok ? `/out/${tab.name.replace(".", "-masque.")}` : null, ok,
  message: bloque ? "Non écrit : la vérification a trouvé des données encore présentes. Reste : Dupont." : ok ? "Fichier créé." : "Erreur.",
  table, bloque, force,
});

test("export of several documents in mode masquer: the choice of tabs, no table dialog, the real run", async () => {
  const { page, problems } = await suite.open();
  const calls = commandLog(page);
  const f = fixtures();
  await page.evaluate((paths) => openLot(paths), [f("one.pdf"), f("notes.txt"), f("lettre.docx")]);
  const outDir = f("");
  await page.locator("#tabs .tabs-export").click();
  await until(page, () => !document.getElementById("modal").hidden);
  assert.match(await modalText(page), /^Quels documents enregistrer \?\n+Chaque document garde ses propres choix \(informations cochées, mode Masquer\)\./);
  const button = page.locator("#modalActions .btn.primary");
  assert.equal(await button.textContent(), "Continuer");
  const rows = page.locator("#modalBody .lot-row input");
  await rows.nth(1).uncheck();
  assert.equal(await button.textContent(), "Continuer avec 2 documents");
  assert.equal(await page.evaluate(() => document.getElementById("lotAll").indeterminate), true);
  await rows.nth(0).uncheck();
  assert.equal(await button.textContent(), "Continuer avec 1 document");
  await rows.nth(2).uncheck();
  assert.equal(await button.textContent(), "Continuer");
  await button.click();
  assert.equal(await page.locator("#lotError").textContent(), "Cochez au moins un document.");
  await page.locator("#lotAll").check();
  assert.equal(await button.textContent(), "Continuer avec 3 documents");
  assert.equal(await page.locator("#lotError").textContent(), "", "a change clears the error");
  await rows.nth(1).uncheck();

  const logStart = (await dialogLog(suite.bridge)).length;
  await answerDialogs(suite.bridge, outDir);
  await button.click();
  await until(page, () => !isBusy() && !document.getElementById("modal").hidden &&
    document.querySelector("#modalBody h3")?.textContent === "Nouveaux fichiers créés");
  const folder = (await dialogLog(suite.bridge)).slice(logStart);
  assert.equal(folder.length, 1, "no table dialog in mode masquer");
  assert.deepEqual([folder[0].dialog, folder[0].directory, folder[0].defaultPath], ["open", true, outDir.replace(/\/$/, "")],
    "the folder of the shown document");
  const run = calls.find((c) => c.name === "exporter_tous").args;
  const ids = await page.evaluate(() => state.tabs.map((t) => t.id));
  assert.deepEqual(run.choix.map((c) => c.id), [ids[0], ids[2]]);
  assert.equal(run.mode, "masquer");
  assert.equal(run.tables, null);
  assert.equal(run.dossier, outDir);
  assert.ok(!("forcer" in run));
  const result = await modalText(page);
  assert.match(result, /2 créé\(s\) et vérifié\(s\)/);
  assert.ok(result.includes("one.pdf → one-masque.pdf") || /one\.pdf → one.*\.pdf/.test(result), result);
  assert.ok(result.includes("Vos fichiers de départ n'ont pas changé."));
  await suite.shot(page, "lot-result");
  assert.deepEqual(problems, []);
});

test("export of several documents in mode pseudonymiser: the table dialog's password rules and formats", async () => {
  const { page } = await suite.open();
  const f = fixtures();
  await page.evaluate((paths) => openLot(paths), [f("one.pdf"), f("notes.txt")]);
  await page.evaluate(() => { state.mode = "pseudonymiser"; });
  const runs = await playExport(page, (args) => args.choix.map((c) => item({ id: c.id, name: "doc.pdf" },
    { table: "/out/doc-pseudonymise-table.vqtable" })));

  const cases = [
    { why: "seven characters refused", format: "vqtable", pw: ["abcdefg", "abcdefg"], error: "Le mot de passe doit contenir au moins 8 caractères." },
    { why: "a confirmation that differs", format: "vqtable", pw: ["abcdefgh", "abcdefgi"], error: "Les deux mots de passe ne correspondent pas. Retapez-les." },
    { why: "eight accented letters accepted", format: "vqtable", pw: ["éèàùçôîâ", "éèàùçôîâ"], want: { separees: true, format: "vqtable", mot_de_passe: "éèàùçôîâ" } },
    { why: "csv: no password", format: "csv", pw: ["", ""], want: { separees: true, format: "csv", mot_de_passe: null } },
  ];
  for (const c of cases) {
    const asked = page.evaluate(() => askLotTables(2, false));
    await until(page, () => !document.getElementById("modal").hidden);
    if (c.format === "csv") await page.locator("input[name=lotFormat][value=csv]").check();
    else {
      await page.locator("#lotPw1").fill(c.pw[0]);
      await page.locator("#lotPw2").fill(c.pw[1]);
      await page.locator("#lotPw2").press("Enter");
      assert.equal(await page.evaluate(() => document.getElementById("modal").hidden), false, "Enter does nothing");
    }
    assert.equal(await page.locator("#lotPwForm").isHidden(), c.format === "csv", c.why);
    await page.locator("#modalActions .btn.primary").click();
    if (c.error) {
      assert.equal(await page.locator("#lotError").textContent(), c.error, c.why);
      await page.locator("#modalActions button", { hasText: "Annuler" }).click();
      assert.equal(await asked, null, c.why);
    } else {
      assert.deepEqual(await asked, c.want, c.why);
    }
  }
  const fields = await page.evaluate(async () => {
    const asked = askLotTables(3, false);
    const out = {
      text: document.getElementById("modalBody").innerText,
      auto: [...document.querySelectorAll("#lotPwForm input")].map((i) => i.autocomplete),
      labels: [...document.querySelectorAll("#lotPwForm label")].map((l) => l.textContent),
      primary: document.querySelector("#modalActions .btn.primary").textContent,
    };
    closeModal();
    await asked;
    return out;
  });
  assert.deepEqual(fields.auto, ["new-password", "new-password"]);
  assert.deepEqual(fields.labels, ["Mot de passe", "Retapez le mot de passe"]);
  assert.equal(fields.primary, "Choisir où enregistrer…");
  assert.ok(fields.text.includes("Dans 3 documents, les informations vont être remplacées par des étiquettes."));

  // The whole flow with csv tables: "mot_de_passe" null in the request.
  await answerDialogs(suite.bridge, f(""));
  await page.locator("#tabs .tabs-export").click();
  await page.locator("#modalActions .btn.primary").click();
  await page.locator("input[name=lotFormat][value=csv]").check();
  await page.locator("#modalActions .btn.primary").click();
  await until(page, () => document.querySelector("#modalBody h3")?.textContent === "Nouveaux fichiers créés");
  assert.deepEqual(runs[0].tables, { separees: true, format: "csv", mot_de_passe: null });
  assert.equal(runs[0].mode, "pseudonymiser");
  const result = await modalText(page);
  assert.ok(result.includes("table : doc-pseudonymise-table.vqtable"));
  assert.ok(result.includes("Chaque document a sa propre table de correspondance, enregistrée à côté de lui, sans mot de passe : " +
    "rangez-les en lieu sûr. Pour retrouver les vraies informations : bouton Restaurer…"));
});

test("two blocked documents: forced again alone with forcer; the sample's folder dialog has no starting folder", async () => {
  const { page, problems } = await suite.open();
  const f = fixtures();
  await page.evaluate((paths) => openLot(paths), [f("one.pdf"), f("notes.txt"), f("lettre.docx")]);
  await page.evaluate(() => openExample());
  const tabs = await page.evaluate(() => state.tabs.map((t) => ({ id: t.id, name: t.doc.name, example: t.doc.example })));
  assert.equal(tabs.length, 4);
  assert.equal(tabs[3].example, true);
  const blockedIds = [tabs[1].id, tabs[2].id];
  const runs = await playExport(page, (args) => args.choix.map((c) => {
    const tab = tabs.find((t) => t.id === c.id);
    if (args.forcer) return item(tab, { force: true });
    return blockedIds.includes(c.id) ? item(tab, { ok: false, bloque: true }) : item(tab);
  }));
  const logStart = (await dialogLog(suite.bridge)).length;
  await answerDialogs(suite.bridge, "/tmp");
  await page.locator("#tabs .tabs-export").click();
  await page.locator("#modalActions .btn.primary").click();
  await until(page, () => document.querySelector("#modalBody h3")?.textContent === "Nouveaux fichiers créés");
  const folder = (await dialogLog(suite.bridge)).slice(logStart)[0];
  assert.equal(folder.defaultPath, null, "the sample is shown: no starting folder");
  let result = await modalText(page);
  assert.match(result, /2 créé\(s\) et vérifié\(s\)/);
  assert.match(result, /2 non créé\(s\)/);
  const force = page.locator("#modalActions button", { hasText: "Exporter quand même les 2 documents bloqués…" });
  assert.equal(await force.count(), 1);
  await suite.shot(page, "lot-blocked");
  await force.click();
  await until(page, () => document.querySelector("#modalBody h3")?.textContent === "Des données sont encore présentes");
  const problemsShown = await page.locator("#modalBody .note").textContent();
  assert.equal(problemsShown, "notes.txt : Reste : Dupont.\nlettre.docx : Reste : Dupont.");
  await page.locator("#modalActions button", { hasText: "Exporter quand même" }).click();
  await until(page, () => !isBusy() && document.querySelector("#modalBody h3")?.textContent === "Nouveaux fichiers créés");
  assert.equal(runs.length, 2);
  assert.deepEqual(runs[1].choix, runs[0].choix.filter((c) => blockedIds.includes(c.id)));
  assert.equal(runs[1].forcer, true);
  assert.deepEqual([runs[1].mode, runs[1].dossier, runs[1].tables], [runs[0].mode, runs[0].dossier, runs[0].tables]);
  result = await modalText(page);
  assert.match(result, /0 créé\(s\) et vérifié\(s\)/);
  assert.match(result, /2 créé\(s\) sans vérification/);
  assert.equal((result.match(/Non vérifié/g) ?? []).length, 2);
  assert.ok(!result.includes("one.pdf"), "only the two forced items");
  await suite.shot(page, "lot-forced");
  assert.deepEqual(problems, []);
});
