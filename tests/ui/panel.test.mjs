// The side panel of findings in the real page: preview labels, summary and
// reliability note, groups, entities, rows and their tools, chips, the
// re-analysis with the user's terms, and the keyboard.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startSuite } from "./harness.mjs";
import { scratchDir } from "./common.mjs";
import { analysis, det, recordInvokes, show } from "./review.mjs";

let suite;
let shared;
before(async () => {
  suite = await startSuite();
  shared = await suite.open();
});
after(async () => { await suite?.stop(); });

const rowTexts = (page) => page.$$eval("#groups .item:not(.sub)", (rows) =>
  rows.map((r) => r.querySelector(".item-text").textContent));

test("preview labels follow the first ticked occurrence of each key", async () => {
  const { page } = shared;
  const B = (f = {}) => det({ text: "Bernard", key: "PERSONNE:bernard", ...f });
  const A = (f = {}) => det({ text: "Alice", key: "PERSONNE:alice", ...f });
  const cases = [
    { why: "B first, then A", dets: [B(), A(), B()], want: { "PERSONNE:bernard": "[PERSONNE_1]", "PERSONNE:alice": "[PERSONNE_2]" } },
    { why: "every occurrence of B unticked: A is first", dets: [B({ enabled: false }), A(), B({ enabled: false })],
      want: { "PERSONNE:alice": "[PERSONNE_1]" } },
    { why: "a profession field's code", dets: [det({ text: "RG 12/345", key: "RG:12345", category: "identifiant" })],
      want: { "RG:12345": "[RG_1]" } },
    { why: "a prefix with a lower-case letter: the category's code",
      dets: [det({ text: "X", key: "Rg:x", category: "identifiant" }), det({ text: "Y", key: "R2:y", category: "societe" })],
      want: { "Rg:x": "[NUMERO_1]", "R2:y": "[SOCIETE_1]" } },
    { why: "no prefix and an unknown category", dets: [det({ text: "Z", key: ":z", category: "inconnue" })],
      want: { ":z": "[DONNEE_1]" } },
    { why: "codes numbered apart", dets: [det({ key: "EMAIL:a" }), det({ key: "PERSONNE:b" }), det({ key: "EMAIL:c" })],
      want: { "EMAIL:a": "[EMAIL_1]", "PERSONNE:b": "[PERSONNE_1]", "EMAIL:c": "[EMAIL_2]" } },
    { why: "a cell generalised to initials takes no label and no number",
      dets: [det({ text: "Jean Dupont", key: "PERSONNE:jeandupont", cell: "0!B2", general: "J. D." }),
        det({ text: "Marie Curie", key: "PERSONNE:mariecurie" })],
      want: { "PERSONNE:mariecurie": "[PERSONNE_1]" } },
  ];
  for (const c of cases) {
    await show(page, analysis(c.dets), { mode: "pseudonymiser" });
    const got = await page.evaluate(() => Object.fromEntries(state.pseudo));
    assert.deepEqual(got, c.want, c.why);
  }

  // Unticking B in the list renumbers A.
  await show(page, analysis([B(), A()]), { mode: "pseudonymiser" });
  assert.deepEqual(await rowTexts(page), ["Bernard → [PERSONNE_1]", "Alice → [PERSONNE_2]"]);
  await page.locator("#groups .item", { hasText: "Bernard" }).locator("input").click();
  assert.deepEqual(await rowTexts(page), ["Bernard", "Alice → [PERSONNE_1]"]);

  // The generalised cell's row shows no label, and the next person is the first.
  await show(page, analysis([
    det({ text: "Jean Dupont", key: "PERSONNE:jeandupont", cell: "0!B2", general: "J. D." }),
    det({ text: "Jean Dupont", key: "PERSONNE:jeandupont" }),
    det({ text: "Marie Curie", key: "PERSONNE:mariecurie" }),
    det({ id: "m9", text: "Paul Durand", category: "manuel", key: "TEXTE:pauldurand", cell: "0!C2", general: "P. D." }),
  ], { format: "xlsx", sheets: [{ name: "Feuil1", hidden: false, rows: 2, cols: 2, cells: [], truncated: false, total_rows: 2 }] }),
  { mode: "pseudonymiser", outExt: "xlsx" });
  assert.deepEqual(await rowTexts(page), ["Jean Dupont ×2 → [PERSONNE_1]", "Marie Curie → [PERSONNE_2]", "Paul Durand"]);
});

test("an analysis without findings, and the summary", async () => {
  const { page } = shared;
  await show(page, analysis([]));
  assert.deepEqual(await page.$$eval("#summary .stat", (s) => s.map((x) => x.innerText.replace(/\s+/g, " ").trim())),
    ["0 à masquer", "0 éléments détectés", "● Hors ligne"]);
  assert.equal(await page.innerHTML("#groups"),
    '<div class="none">Aucune donnée détectée automatiquement. Ajoutez des termes ci-dessus.</div>');

  await show(page, analysis([det({}), det({ enabled: false }), det({})]), { mode: "pseudonymiser" });
  assert.deepEqual(await page.$$eval("#summary .stat b", (s) => s.map((x) => x.textContent)), ["2", "3", "●"]);
  assert.equal(await page.textContent("#summary .stat span"), "à pseudonymiser");
  assert.equal(await page.getAttribute("#summary .offline", "class"), "offline");
});

test("reliability note", async () => {
  const { page } = shared;
  const cases = [
    { why: "a text document", a: { format: "txt" }, ext: "txt", cls: "side-block reliability high",
      text: "Fiabilité : élevée — texte lu directement dans le fichier Texte. Les images qu'il contient ne sont pas lues." },
    { why: "an extension without a name", a: { format: "docx" }, ext: "xyz", cls: "side-block reliability high",
      text: "Fiabilité : élevée — texte lu directement dans le fichier . Les images qu'il contient ne sont pas lues." },
    { why: "a PDF of text", a: { format: "pdf" }, cls: "side-block reliability high",
      text: "Fiabilité : élevée — document texte, chaque caractère est connu." },
    { why: "a PDF with two OCR pages", a: { format: "pdf", ocr_pages: [0, 2] }, cls: "side-block reliability low",
      text: "Fiabilité : à relire — 2 pages scannées lues par OCR, sur cet ordinateur. Une donnée mal écrite ou peu lisible peut échapper à la lecture : relisez chaque page et tracez un cadre sur ce qui manque. Sur ces pages, l'image est noircie et le masquage ne peut pas être annulé." },
    { why: "a PDF with one OCR page", a: { format: "pdf", ocr_pages: [1] }, cls: "side-block reliability low",
      text: "Fiabilité : à relire — 1 page scannée lue par OCR, sur cet ordinateur. Une donnée mal écrite ou peu lisible peut échapper à la lecture : relisez chaque page et tracez un cadre sur ce qui manque. Sur ces pages, l'image est noircie et le masquage ne peut pas être annulé." },
    { why: "an image read by OCR", a: { format: "image", ocr_pages: [0] }, ext: "png", cls: "side-block reliability low",
      text: "Fiabilité : à relire — image lue par OCR, sur cet ordinateur. Une donnée mal écrite ou peu lisible peut échapper à la lecture : relisez et tracez un cadre sur ce qui manque (visage, signature, logo…). L'image produite est neuve : ses métadonnées (EXIF, position GPS, appareil) ne sont pas reprises." },
    { why: "an image without OCR", a: { format: "image" }, ext: "png", cls: "side-block reliability low",
      text: "Fiabilité : à relire — aucun texte lu dans cette image. Tracez un cadre sur chaque élément à masquer." },
  ];
  for (const c of cases) {
    await show(page, analysis([], c.a), { outExt: c.ext });
    assert.equal(await page.getAttribute("#reliability", "class"), c.cls, c.why);
    assert.equal(await page.textContent("#reliability"), c.text, c.why);
    assert.equal(await page.textContent("#reliability b"), c.text.split(" — ")[0], c.why);
  }
});

test("groups: doubt first, the group check box, folding, counts and the mode", async () => {
  const { page } = shared;
  const dets = [
    det({ text: "Paris", category: "lieu", key: "LIEU:paris" }),
    det({ text: "Jean DUPONT", key: "PERSONNE:jeandupont", reason: "Prénom suivi d'un nom en majuscules" }),
    det({ text: "Marie", key: "PERSONNE:marie", enabled: false }),
    det({ text: "Marie", key: "PERSONNE:marie" }),
    det({ text: "Luc", key: "PERSONNE:luc", enabled: false }),
    // A guess whose key a sure finding shares is not in doubt.
    det({ text: "Anne MARTIN", key: "PERSONNE:annemartin", reason: "Prénom suivi d'un nom en majuscules" }),
    det({ text: "Mme Anne Martin", key: "PERSONNE:annemartin" }),
  ];
  await show(page, analysis(dets));
  assert.deepEqual(await page.$$eval("#groups .group-name", (n) => n.map((x) => x.textContent)),
    ["À vérifier", "Personne", "Lieu"]);
  assert.equal(await page.textContent(".group[data-g=doute] .doubt-tag"), "Personne · deviné sans civilité ni libellé");
  const personne = page.locator(".group[data-g=personne]");
  const count = personne.locator(".group-count");
  assert.equal(await count.textContent(), "2/3");
  assert.equal(await count.getAttribute("title"), "3 élément(s) différent(s), 5 occurrence(s) dans le document");
  const box = personne.locator(".group-head input");
  const boxState = () => box.evaluate((b) => (b.indeterminate ? "mixed" : b.checked ? "on" : "off"));
  assert.equal(await boxState(), "mixed");
  await box.click();
  assert.equal(await boxState(), "on");
  assert.equal(await count.textContent(), "3/3");
  await box.click();
  assert.equal(await boxState(), "off");
  assert.equal(await count.textContent(), "0/3");
  assert.equal(await personne.locator(".item.off").count(), 3);

  // Folding: no redraw, the rows hidden, the key in the tab's folded set.
  const marker = await personne.evaluate((g) => { g.dataset.mark = "x"; return true; });
  assert.ok(marker);
  await personne.locator(".group-name").click();
  assert.equal(await personne.getAttribute("data-mark"), "x");
  assert.ok(await page.evaluate(() => state.closed.has("personne")));
  assert.equal(await personne.locator(".items").isVisible(), false);
  await personne.locator(".group-name").click();
  assert.equal(await personne.locator(".items").isVisible(), true);

  // Masquer: no label, no "Table…"; pseudonymiser: both.
  await show(page, analysis(dets), { mode: "masquer" });
  assert.equal(await page.isHidden("#btnTable"), true);
  assert.ok(!(await page.textContent("#groups")).includes(" → "));
  await show(page, analysis(dets), { mode: "pseudonymiser" });
  assert.equal(await page.isHidden("#btnTable"), false);
  assert.ok((await page.textContent("#groups")).includes(" → "));
});

test("entities: locations, hand selections apart, the cursor that visits each occurrence", async () => {
  const { page } = shared;
  const on = (pages, text, key) => pages.map((p) => det({ text, key, page: p }));
  const dets = [
    ...on([0, 2, 3, 6, 8], "Dupont", "PERSONNE:dupont"),
    ...on([1, 1, 4], "Acme", "SOCIETE:acme").map((d) => ({ ...d, category: "societe", category_label: "Société" })),
    det({ id: "m1", text: "dossier 12", category: "manuel", key: "TEXTE:dossier12", reason: "Sélection manuelle" }),
    det({ id: "m2", text: "dossier 12", category: "manuel", key: "TEXTE:dossier12", reason: "Sélection manuelle" }),
    det({ id: "m3", text: "", category: "zone", key: "ZONE:m3", reason: "Zone" }),
  ];
  await show(page, analysis(dets));
  const loc = (text) => page.locator("#groups .item.ent", { hasText: text }).locator(".loc").textContent();
  assert.equal(await loc("Dupont"), "p. 1–9");
  assert.equal(await loc("Acme"), "p. 2, 5");
  const manual = page.locator(".group[data-g=manuel] .item");
  assert.equal(await manual.count(), 2);
  for (let i = 0; i < 2; i++) {
    assert.deepEqual(await manual.nth(i).locator("button").allTextContents(), ["toutes", "×"]);
  }
  assert.deepEqual(await page.locator(".group[data-g=zone] .item button").allTextContents(), ["×"]);

  // Three occurrences drawn in the document; four clicks visit 1, 2, 3, 1.
  const acme = dets.filter((d) => d.text === "Acme");
  await page.evaluate((ids) => {
    $("pages").innerHTML = ids.map((id, i) =>
      `<div class="page" style="height:900px"><span class="hl" data-id="${id}">Acme ${i}</span></div>`).join("");
  }, acme.map((d) => d.id));
  const row = page.locator("#groups .item.ent", { hasText: "Acme" });
  const visited = [];
  for (let i = 0; i < 4; i++) {
    await row.locator(".item-text").click();
    visited.push(await page.$$eval("#pages .hl.flash", (els) => els.map((e) => e.dataset.id)));
    await page.evaluate(() => { for (const e of document.querySelectorAll(".flash")) e.classList.remove("flash"); });
  }
  assert.deepEqual(visited, [[acme[0].id], [acme[1].id], [acme[2].id], [acme[0].id]]);

  // The caret unfolds the occurrences as sub-rows, without their tags.
  await row.locator(".ent-caret").click();
  const subs = page.locator(".entity.open .item.sub");
  assert.equal(await subs.count(), 3);
  assert.deepEqual(await subs.locator(".loc").allTextContents(), ["p. 2", "p. 2", "p. 5"]);
  await page.evaluate(() => { $("pages").replaceChildren(); });
});

test("row tags and tools, and every shown text escaped", async () => {
  const { page } = shared;
  const dets = [
    det({ text: "<img src=x onerror=alert(1)>", key: "PERSONNE:x", reason: "Ajouté par vous <b>" }),
    det({ text: "12 34", category: "identifiant", key: "NUMERO:1234", reason: "Numéro annoncé par « n° »" }),
    det({ text: "Lyon", category: "lieu", key: "LIEU:lyon", ocr: true }),
    det({ text: "ligne un\n  ligne deux", category: "lieu", key: "LIEU:deux" }),
  ];
  await show(page, analysis(dets));
  const user = page.locator("#groups .item", { hasText: "<img" });
  assert.equal(await user.locator(".item-text").textContent(), "<img src=x onerror=alert(1)>");
  assert.equal(await user.getAttribute("title"), "Ajouté par vous <b>");
  assert.deepEqual(await user.locator("button").allTextContents(), ["catégorie…"]);
  assert.equal(await page.locator("#groups img").count(), 0);
  const doubt = page.locator(".group[data-g=doute] .item");
  assert.equal(await doubt.locator(".doubt-tag").textContent(), "Numéro / référence · numéro court");
  assert.deepEqual(await doubt.locator("button").allTextContents(), ["catégorie…"]);
  const ocr = page.locator("#groups .item", { hasText: "Lyon" });
  assert.equal(await ocr.locator(".ocr-tag").textContent(), "lu par OCR");
  assert.equal(await ocr.locator("button").count(), 0);
  assert.ok(await page.locator("#groups .item-text", { hasText: "ligne un ligne deux" }).count() === 1);
  assert.deepEqual(shared.problems, []);
});

test("locations outside PDF documents", async () => {
  const { page } = shared;
  const blocks = [
    { index: 0, label: "Diapositive 3", text: "a" },
    { index: 1, label: "Notes de la diapositive 3", text: "b" },
    { index: 2, label: "", text: "c" },
    { index: 3, label: "En-tête", text: "d" },
  ];
  const dets = blocks.map((b) => det({ text: b.text, key: "LIEU:" + b.text, category: "lieu", block: b.index }));
  dets.push(det({ text: "e", key: "LIEU:e", category: "lieu", block: null }));
  await show(page, analysis(dets, { format: "pptx", blocks }), { outExt: "pptx" });
  assert.deepEqual(await page.locator("#groups .item .loc").allTextContents(), ["diapo 3", "notes 3", "", "en-tête", ""]);
});

test("chips, and a failing re-analysis that leaves the list in place", async () => {
  const { page } = shared;
  const SEP = "\u001f";
  await show(page, analysis([det({ text: "Dupont", key: "PERSONNE:dupont" })]), {
    terms: [`personne${SEP}Dupont`, "réf <x>"], tab: 999,
  });
  const chips = page.locator("#chips .chip");
  assert.equal(await chips.count(), 2);
  assert.deepEqual(await chips.locator(".chip-cat").allTextContents(), ["Personne", "Ajout"]);
  assert.equal(await chips.nth(1).locator(".chip-text").textContent(), "réf <x>");
  assert.equal(await chips.nth(0).getAttribute("title"), "Cliquer pour changer de catégorie");
  assert.equal(await chips.nth(0).locator("button").getAttribute("aria-label"), "Retirer");

  // Document 999 is not open: the re-analysis fails.
  const before = await page.innerHTML("#groups");
  await chips.nth(1).locator("button").click();
  await page.waitForSelector("#modal:not([hidden])");
  assert.equal(await page.textContent("#modalBody h3"), "Recherche impossible");
  assert.equal(await page.textContent("#modalBody pre"), "Document fermé.");
  assert.equal(await page.innerHTML("#groups"), before);
  assert.deepEqual(await page.evaluate(() => state.terms), [`personne${SEP}Dupont`]);
  assert.equal(await page.isHidden("#busy"), true);
  await page.click("#modalActions button");
});

test("re-analysis with the terms on a real document", async () => {
  const { page } = shared;
  const calls = recordInvokes(page);
  const path = `/tmp/vq-panel-${process.pid}.txt`;
  const { writeFileSync } = await import("node:fs");
  writeFileSync(path, "Le dossier Zorglub est suivi par Maître Martin.\nZorglub a signé.\n");
  const opened = await page.evaluate((p) => vq.invoke("ouvrir_document", { path: p, termes: settingsTerms() }), path);
  await show(page, opened.analysis, { tab: opened.id, outExt: opened.out_ext });
  await page.evaluate(() => { putTerm("zorglub", "societe"); return applyTerms(); });
  const sent = calls.filter((c) => c.name === "definir_termes").at(-1);
  assert.equal(sent.args.doc, opened.id);
  assert.equal(sent.args.terms[0], "societe\u001fzorglub");
  const got = await page.evaluate(() => ({
    found: state.analysis.detections.filter((d) => isUserTerm(d)).map((d) => d.text),
    settings: tabOf(state.active).settings === settingsKey(),
    tabHas: tabOf(state.active).analysis === state.analysis,
  }));
  assert.deepEqual(got, { found: ["Zorglub", "Zorglub"], settings: true, tabHas: true });
  assert.equal(await page.locator(".group[data-g=societe] .item.ent .times").textContent(), "×2");
  await page.evaluate((id) => vq.invoke("fermer_document", { id }), opened.id);
});

test("keyboard only: unfold a group, untick and tick a row, file a chip's term by Enter", async () => {
  const { page } = shared;
  const SEP = "\u001f";
  await show(page, analysis([det({ text: "Dupont", key: "PERSONNE:dupont" }), det({ text: "Durand", key: "PERSONNE:durand" })]),
    { closed: ["personne"], terms: [`personne${SEP}Dupont`], tab: 998 });
  const head = page.locator(".group[data-g=personne] .group-head");
  await head.focus();
  await page.keyboard.press("Enter");
  assert.equal(await page.locator(".group[data-g=personne] .items").isVisible(), true);
  // Tab reaches the group's check box, then the first row and its check box.
  await page.keyboard.press("Tab");
  await page.keyboard.press("Tab");
  await page.keyboard.press("Tab");
  const focused = () => page.evaluate(() => {
    const el = document.activeElement;
    return `${el.tagName}:${el.closest(".item")?.querySelector(".item-text")?.textContent ?? ""}`;
  });
  assert.equal(await focused(), "INPUT:Dupont");
  await page.keyboard.press("Space");
  assert.equal(await page.locator("#groups .item", { hasText: "Dupont" }).getAttribute("class"), "item off");
  assert.equal(await focused(), "INPUT:Dupont", "the focus stays on the row's box after the redraw");
  await page.keyboard.press("Space");
  assert.equal(await page.locator("#groups .item", { hasText: "Dupont" }).getAttribute("class"), "item");

  // The chip's menu: focus on its first entry, Tab moves, Enter chooses.
  await page.locator("#chips .chip").focus();
  await page.keyboard.press("Enter");
  await page.waitForSelector(".catmenu");
  assert.equal(await page.textContent(".catmenu-title"), "Ranger « Dupont » dans :");
  assert.deepEqual(await page.locator(".catmenu button").allTextContents(),
    ["Ajout", "Personne (actuelle)", "Société", "Lieu", "Adresse", "Numéro / référence", "Date"]);
  assert.equal(await page.evaluate(() => document.activeElement.textContent), "Ajout");
  await page.keyboard.press("Tab");
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.textContent), "Société");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => !document.querySelector(".catmenu"));
  assert.deepEqual(await page.evaluate(() => state.terms), [`societe${SEP}Dupont`]);
  // Tab 998 is not open: the re-analysis is refused, the term filed all the same.
  await page.waitForSelector("#modal:not([hidden])");
  await page.click("#modalActions button");
  assert.equal(await page.evaluate(() => document.activeElement.className), "chip");
});

test("a click on a tick redraws a document of 2,000 findings", async () => {
  const { execFileSync } = await import("node:child_process");
  const path = await import("node:path");
  const dir = scratchDir("vq-ui-panel-");
  execFileSync("python3", [new URL("./make_review_fixtures.py", import.meta.url).pathname, dir]);
  const { page } = await suite.open();
  await page.evaluate((p) => openPath(p), path.join(dir, "beaucoup.txt"));
  await page.waitForFunction(() => !!state.analysis && !isBusy());
  assert.equal(await page.evaluate(() => state.analysis.detections.length), 2000);
  await page.evaluate(() => { state.closed.clear(); renderAll(); });
  const [times, frames] = await page.evaluate(async () => {
    const out = [];
    const painted = [];
    for (let i = 0; i < 7; i++) {
      const box = document.querySelector("#groups .item input[data-act=tick]");
      const t0 = performance.now();
      box.click();
      out.push(performance.now() - t0);
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      painted.push(performance.now() - t0);
    }
    return [out.sort((a, b) => a - b), painted.sort((a, b) => a - b)];
  });
  console.log(`tick to redraw, 2,000 findings: median ${times[3].toFixed(1)} ms (min ${times[0].toFixed(1)}, ` +
    `max ${times[6].toFixed(1)}); to the next frame: median ${frames[3].toFixed(1)} ms`);
  assert.ok(times[3] < 1500, `median ${times[3]} ms`);
  await page.context().close();
});
