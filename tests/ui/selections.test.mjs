// Hand selections over the real commands: drags and frames on a PDF page,
// passages of the text view, cells of the grid with their menu, the
// category menu, and the findings drawn over the pages.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";
import { startSuite } from "./harness.mjs";
import { commandLog, scratchDir, until } from "./common.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
let suite;
let dir;
before(async () => {
  suite = await startSuite();
  dir = scratchDir("vq-ui-review-");
  execFileSync("python3", [path.join(HERE, "make_review_fixtures.py"), dir]);
});
after(async () => { await suite?.stop(); });

const fixture = (name) => path.join(dir, name);
const sent = (calls, name) => calls.filter((c) => c.name === name);

async function openDoc(page, name) {
  await page.evaluate((p) => openPath(p), fixture(name));
  await until(page, () => !!state.analysis && !isBusy());
}

// The words of page 0, once loaded by a hover: [x, y, w, h] in points.
async function pageWords(page) {
  const box = await page.locator('#pages .page[data-page="0"]').boundingBox();
  await page.mouse.move(box.x + 5, box.y + 5);
  await until(page, () => Array.isArray(WORDS.get(`${state.active}:0`)));
  return page.evaluate(() => WORDS.get(`${state.active}:0`));
}

// A point of page 0 in points, on screen.
async function onScreen(page, x, y) {
  return page.evaluate(([x, y]) => {
    const el = document.querySelector('#pages .page[data-page="0"]');
    const r = el.getBoundingClientRect();
    const k = r.width / state.analysis.pages[0].width;
    return { x: r.left + x * k, y: r.top + y * k };
  }, [x, y]);
}
const centre = ([x, y, w, h]) => [x + w / 2, y + h / 2];

// The words by line (same top within a point), in list order.
function lines(words) {
  const out = [];
  words.forEach((w, i) => {
    const line = out.find((l) => Math.abs(words[l[0]][1] - w[1]) < 1);
    if (line) line.push(i);
    else out.push([i]);
  });
  return out;
}

async function drag(page, from, to, steps = 6) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps });
}

test("page selections: a drag across lines, a frame over a picture, clicks, and the category menu", async () => {
  const { page, problems } = await suite.open();
  const calls = commandLog(page);
  await openDoc(page, "lignes.pdf");
  const words = await pageWords(page);
  const byLine = lines(words);
  assert.equal(byLine.length, 4);
  const [l1, l2, l3] = byLine;

  // Two words of one line, filed by the key 2 (Personne): the term is found
  // and the hand selection it covers is withdrawn.
  await drag(page, await onScreen(page, ...centre(words[l1[2]])), await onScreen(page, ...centre(words[l1[3]])));
  await page.mouse.up();
  await page.waitForSelector(".catmenu");
  await page.keyboard.press("2");
  await until(page, () => !isBusy() && state.terms.some((t) => t.endsWith("Zorblax Quintal")));
  await until(page, () => document.querySelector("#toast").textContent.startsWith("Personne"));
  assert.equal(await page.textContent("#toast"), "Personne : « Zorblax Quintal » — 1 occurrence(s) dans le document.");
  assert.deepEqual(await page.evaluate(() => state.terms.at(-1)), "personne\u001fZorblax Quintal");
  assert.ok(sent(calls, "retirer_selection").length >= 1);
  assert.equal(await page.evaluate(() => state.analysis.detections.filter((d) => d.text === "Zorblax Quintal" &&
    d.category === "manuel").length), 0);

  // Escape files the text under "Ajout" with all its occurrences.
  await drag(page, await onScreen(page, ...centre(words[l3[0]])), await onScreen(page, ...centre(words[l3[1]])));
  await page.mouse.up();
  await page.waitForSelector(".catmenu");
  await page.keyboard.press("Escape");
  await until(page, () => document.querySelector("#toast").textContent.startsWith("Ajout"));
  assert.equal(await page.textContent("#toast"), "Ajout : « Xandor Brunel » — 1 occurrence(s) dans le document.");

  // From the fifth word of line 1 to the second of line 3 (a press on the
  // drawn findings would tick them instead).
  const start = words[l1[4]];
  const end = words[l3[1]];
  await drag(page, await onScreen(page, ...centre(start)), await onScreen(page, ...centre(end)));
  const boxes = await page.$$eval('#pages .page[data-page="0"] .sel-line', (els) => els.map((e) => [
    parseFloat(e.style.left), parseFloat(e.style.top), parseFloat(e.style.width), parseFloat(e.style.height)]));
  const pct = (v, whole) => (v / whole) * 100;
  const right = (i) => words[i][0] + words[i][2];
  const near = (a, b) => Math.abs(a - b) < 0.01;
  assert.equal(boxes.length, 3);
  assert.ok(near(boxes[0][0], pct(start[0], 595)) && near(boxes[0][0] + boxes[0][2], pct(right(l1.at(-1)), 595)), "end of line 1");
  assert.ok(near(boxes[1][0], pct(words[l2[0]][0], 595)) && near(boxes[1][0] + boxes[1][2], pct(right(l2.at(-1)), 595)), "line 2");
  assert.ok(near(boxes[2][0], pct(words[l3[0]][0], 595)) && near(boxes[2][0] + boxes[2][2], pct(right(l3[1]), 595)), "start of line 3");
  await page.mouse.up();
  await page.waitForSelector(".catmenu");
  const args = sent(calls, "selection_manuelle").at(-1).args;
  assert.deepEqual(args.arrivee.map((v) => Math.round(v * 100) / 100), centre(end).map((v) => Math.round(v * 100) / 100));
  assert.equal(args.page, 0);
  assert.equal(args.doc, await page.evaluate(() => state.active));
  assert.equal(await page.locator(".sel-line").count(), 0, "the layer goes at the release");
  assert.match(await page.textContent(".catmenu-title"), /^Ranger « occupe le logement depuis le premier ja… » dans :$/);
  // The menu opens 8 pixels right of and below the release.
  const menu = await page.locator(".catmenu").boundingBox();
  const release = await onScreen(page, ...centre(end));
  assert.ok(Math.abs(menu.x - release.x - 8) < 1.5 && Math.abs(menu.y - release.y - 8) < 1.5);
  await page.keyboard.press("Escape");
  await until(page, () => !document.querySelector(".catmenu") && !isBusy() && state.terms.length === 3);
  // That long term goes again by its chip's "×".
  await page.locator("#chips .chip").nth(2).locator("button").click();
  await until(page, () => !isBusy() && state.terms.length === 2);


  // A frame from white space over the picture, which holds no text.
  const before = sent(calls, "selection_manuelle").length;
  await drag(page, await onScreen(page, 40, 280), await onScreen(page, 300, 420));
  assert.equal(await page.locator(".sel-frame").count(), 1);
  await page.mouse.up();
  await until(page, () => document.querySelector("#toast").textContent.startsWith("Zone"));
  assert.equal(await page.textContent("#toast"), "Zone sans texte ajoutée : elle sera noircie, image comprise.");
  assert.equal(sent(calls, "selection_manuelle").length, before + 1);
  assert.equal(await page.locator(".catmenu").count(), 0);

  // A click without moving invokes nothing, on a word or on white space.
  for (const at of [await onScreen(page, ...centre(words[l2[1]])), await onScreen(page, 500, 700)]) {
    const n = sent(calls, "selection_manuelle").length;
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await page.mouse.move(at.x + 2, at.y + 1);
    await page.mouse.up();
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(sent(calls, "selection_manuelle").length, n);
  }
  assert.deepEqual(problems, []);

  // The findings drawn in each view and mode; a click on a zone toggles it.
  const zone = page.locator('#pages .zone[data-id]').first();
  const cases = [
    { view: "reperage", mode: "masquer", cls: /^zone on rep$/ },
    { view: "apercu", mode: "masquer", cls: /^zone on masquer$/ },
    { view: "apercu", mode: "pseudonymiser", cls: /^zone on pseudonymiser$/ },
  ];
  for (const c of cases) {
    await page.evaluate((c) => {
      state.view = c.view;
      state.mode = c.mode;
      markSwitch(".segmented.views", "data-view", c.view);
      markSwitch(".segmented.modes", "data-mode", c.mode);
      renderAll();
    }, c);
    assert.match(await zone.getAttribute("class"), c.cls, `${c.view} ${c.mode}`);
  }
  // The label's size: the smaller of 0.72 times the height and the width over
  // 0.62 times its length, never below 5 pixels.
  const sizes = await page.$$eval("#pages .zone.pseudonymiser.on", (els) => els.filter((e) => e.textContent !== "").map((e) => {
    const r = e.getBoundingClientRect();
    return { got: parseFloat(e.style.fontSize), h: r.height, w: r.width, n: e.textContent.length, text: e.textContent };
  }));
  assert.ok(sizes.length >= 2);
  for (const s of sizes) {
    const want = Math.max(5, Math.min(0.72 * s.h, s.w / Math.max(1, 0.62 * s.n)));
    assert.ok(Math.abs(s.got - want) < 0.3, `${s.text}: ${s.got} vs ${want}`);
  }
  assert.ok(sizes.some((s) => s.text === "[PERSONNE_1]"));
  await suite.shot(page, "zones-pseudonymiser");
  const id = await zone.getAttribute("data-id");
  await zone.click();
  assert.match(await page.locator(`#pages .zone[data-id="${id}"]`).first().getAttribute("class"), /^zone pseudonymiser$/);
  await page.evaluate(() => { state.view = "reperage"; markSwitch(".segmented.views", "data-view", "reperage"); renderAll(); });
  await suite.shot(page, "zones-reperage-one-off");
  assert.match(await page.locator(`#pages .zone[data-id="${id}"]`).first().getAttribute("class"), /^zone rep$/);
  await page.context().close();
});

test("page selection pressed before the words arrive starts in the right mode", async () => {
  // The word boxes of the document, from a first page.
  const first = await suite.open();
  await openDoc(first.page, "lignes.pdf");
  const words = await pageWords(first.page);
  await first.page.context().close();

  const { page } = await suite.open();
  const calls = commandLog(page);
  let open;
  const gate = new Promise((resolve) => { open = resolve; });
  await page.route("**/invoke", async (route) => {
    if (JSON.parse(route.request().postData()).name === "mots_page") await gate;
    await route.continue();
  });
  await openDoc(page, "lignes.pdf");
  const [l1] = lines(words);
  const from = await onScreen(page, ...centre(words[l1[0]]));
  const to = await onScreen(page, ...centre(words[l1[1]]));
  await drag(page, from, to);
  await page.mouse.up();
  await new Promise((r) => setTimeout(r, 200));
  assert.equal(sent(calls, "selection_manuelle").length, 0, "nothing before the words");
  open();
  await until(page, () => !!document.querySelector(".catmenu"));
  const args = sent(calls, "selection_manuelle").at(-1).args;
  assert.deepEqual(args.arrivee.map((v) => Math.round(v * 100) / 100),
    centre(words[l1[1]]).map((v) => Math.round(v * 100) / 100), "text mode: the end word's centre");
  assert.equal(await page.textContent(".catmenu-title"), "Ranger « Le locataire » dans :");
  await page.context().close();
});

// Drags the mouse over characters [a, b) of the text of an element.
async function selectChars(page, selector, a, b) {
  const [from, to] = await page.evaluate(([selector, a, b]) => {
    const el = document.querySelector(selector);
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    const texts = [];
    for (let t = walker.nextNode(); t; t = walker.nextNode()) texts.push(t);
    // Offsets counted in the shown text (code units).
    const at = (n) => {
      for (const t of texts) {
        if (n < t.length) return [t, n];
        n -= t.length;
      }
      const t = texts.at(-1);
      return [t, t.length - 1];
    };
    const rect = (n) => {
      const [t, o] = at(n);
      const r = document.createRange();
      r.setStart(t, o);
      r.setEnd(t, o + 1);
      return r.getBoundingClientRect();
    };
    const s = rect(a);
    const e = rect(b - 1);
    return [{ x: s.left + 1, y: s.top + s.height / 2 }, { x: e.right - 1, y: e.top + e.height / 2 }];
  }, [selector, a, b]);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 5 });
  await page.mouse.up();
}

test("text view: one paragraph, passages that show a pseudonym, a CSV cell, a single letter", async () => {
  const { page, problems } = await suite.open();
  const calls = commandLog(page);
  await openDoc(page, "paragraphes.txt");
  const first = "#docView p[data-block='0']";
  const second = "#docView p[data-block='1']";

  // Across two paragraphs.
  const a = await page.locator(first).boundingBox();
  const b = await page.locator(second).boundingBox();
  await page.mouse.move(a.x + 20, a.y + a.height / 2);
  await page.mouse.down();
  await page.mouse.move(b.x + 40, b.y + b.height / 2, { steps: 5 });
  await page.mouse.up();
  assert.equal(await page.textContent("#toast"),
    "Sélectionnez un passage à l'intérieur d'un seul paragraphe ou d'une seule cellule.");
  assert.equal(sent(calls, "selection_texte").length, 0);

  // In "Masqué" with pseudonyms, the paragraph's own positions are sent.
  await page.evaluate(() => { state.view = "apercu"; state.mode = "pseudonymiser"; renderAll(); });
  const own = "M. Jean Dupont habite à Lyon depuis longtemps.";
  const shown = await page.textContent(first);
  assert.notEqual(shown, own, "a pseudonym is shown");
  const at = shown.indexOf("habite");
  await selectChars(page, first, at, at + "habite".length);
  await until(page, () => !!document.querySelector(".catmenu"));
  const args = sent(calls, "selection_texte").at(-1).args;
  assert.deepEqual([args.bloc, args.debut, args.fin], [0, own.indexOf("habite"), own.indexOf("habite") + 6]);
  await page.keyboard.press("Escape");
  // Escape files it as a term: the re-analysis ends, then its notice.
  await until(page, () => !document.querySelector(".catmenu") && !isBusy() &&
    document.getElementById("toast").textContent.startsWith("Ajout : « habite »"));

  // A selection touching the pseudonym.
  const n = sent(calls, "selection_texte").length;
  const label = (await page.textContent(first)).indexOf("]");
  await selectChars(page, first, label - 2, label + 4);
  assert.equal(await page.textContent("#toast"), "Ce passage est déjà traité.");
  assert.equal(sent(calls, "selection_texte").length, n);
  assert.equal(await page.evaluate(() => window.getSelection().isCollapsed), true);

  // A single letter: the hand selection stays and no term is added.
  await page.evaluate(() => { state.view = "reperage"; renderAll(); });
  const terms = await page.evaluate(() => state.terms.slice());
  const o = (await page.textContent(second)).indexOf("Orphée");
  await selectChars(page, second, o, o + 1);
  await until(page, () => !!document.querySelector(".catmenu"));
  await page.keyboard.press("3");
  await until(page, () => !document.querySelector(".catmenu") && !isBusy());
  assert.deepEqual(await page.evaluate(() => state.terms), terms);
  // "habite", filed under "Ajout" by Escape above, is now found as a term.
  assert.deepEqual(terms, ["habite"]);
  assert.deepEqual(await page.evaluate(() => state.analysis.detections.filter((d) => d.category === "manuel")
    .map((d) => d.text)), ["O"]);

  // The row's tools: "catégorie…" on a user term (Escape changes nothing),
  // "toutes" makes a term of a hand selection, "×" withdraws one.
  await page.evaluate(() => { state.closed.clear(); renderAll(); });
  const habite = page.locator("#groups .item", { hasText: "habite" });
  await habite.locator("button", { hasText: "catégorie…" }).click();
  await page.waitForSelector(".catmenu");
  assert.equal(await page.locator(".catmenu button.current").textContent(), "Ajout (actuelle)");
  await page.keyboard.press("Escape");
  await until(page, () => !document.querySelector(".catmenu"));
  assert.deepEqual(await page.evaluate(() => state.terms), terms, "Escape after a category button changes nothing");
  const letter = page.locator(".group[data-g=manuel] .item");
  await letter.locator("button", { hasText: "toutes" }).click();
  assert.equal(await page.textContent("#toast"), "Toutes les occurrences de « O » sont recherchées.");
  await until(page, () => !isBusy());
  assert.deepEqual(await page.evaluate(() => state.terms), ["habite", "O"]);
  const withdrawn = sent(calls, "retirer_selection").length;
  await page.locator(".group[data-g=manuel] .item button[title='Retirer cette sélection']").click();
  await until(page, () => !state.analysis.detections.some((d) => d.category === "manuel"));
  assert.equal(sent(calls, "retirer_selection").length, withdrawn + 1);
  assert.equal(sent(calls, "retirer_selection").at(-1).args.selections_seules, true);

  // A click on a highlight ticks or unticks it.
  const hl = page.locator("#docView .hl", { hasText: "habite" }).first();
  const cls = await hl.getAttribute("class");
  await hl.click();
  assert.notEqual(await page.locator("#docView .hl", { hasText: "habite" }).first().getAttribute("class"), cls);
  await page.context().close();

  // The third cell of a CSV line: its start in the line is added.
  const csv = await suite.open();
  const csvCalls = commandLog(csv.page);
  await openDoc(csv.page, "trois.csv");
  const cell = "#docView td[data-block='1'][data-start]";
  assert.equal(await csv.page.getAttribute(cell + ":nth-of-type(3)", "data-start"), "8");
  const text = await csv.page.textContent(cell + ":nth-of-type(3)");
  const d = text.indexOf("demain");
  await selectChars(csv.page, cell + ":nth-of-type(3)", d, d + 6);
  await until(csv.page, () => !!document.querySelector(".catmenu"));
  const line = "A1;Lyon;rappeler Zéphyrin demain";
  const got = sent(csvCalls, "selection_texte").at(-1).args;
  assert.deepEqual([got.bloc, got.debut, got.fin], [1, [...line].indexOf("d", 20), [...line].indexOf("d", 20) + 6]);
  assert.equal(await csv.page.evaluate(() => cellRange()), null, "no cell picked under a text selection");
  assert.deepEqual(problems, []);
  assert.deepEqual(csv.problems, []);
  await csv.page.context().close();
});

test("cells: a column under its header, Shift and click, a right click, generalising, ticking and withdrawing", async () => {
  const { page, problems } = await suite.open();
  const calls = commandLog(page);
  await openDoc(page, "dates.xlsx");
  // Column B from the row after the header row (row 3).
  await page.click("#docView th.colhead[data-col='2']");
  await page.waitForSelector(".cellmenu");
  assert.equal(await page.textContent(".cellmenu .catmenu-title"), "B4:B8 · 5 cellules avec du contenu");
  assert.deepEqual(await page.locator(".cellmenu button").allInnerTexts().then((t) => t.map((x) => x.replace(/\s+/g, " ").trim())), [
    "Personne 1", "Société 2", "Adresse 3", "Lieu 4", "Téléphone 5", "E-mail 6", "Date 7", "Numéro / référence 8",
    "Autre donnée 9", "Année seule 02/06/1985 → 1985", "Mois et année 02/06/1985 → 06/1985", "Département 75011 → 75XXX",
    "Tranche de 10 34 → 30-39", "Initiales Jean Dupont → J. D.",
    ...(await page.locator(".cellmenu button[data-do]").allInnerTexts()),
  ]);
  assert.ok((await page.textContent(".cellmenu")).includes("Masquer ces cellules en entier comme :"));
  assert.equal(await page.locator("#docView td.picked").count(), 5);
  await page.evaluate(() => {
    window.toasts = [];
    const shown = toast;
    window.toast = (text) => { window.toasts.push(text); shown(text); };
  });
  await page.click(".cellmenu button[data-rule='annee']");
  await until(page, () => window.toasts.length > 0);
  const full = "3 cellule(s) généralisée(s) : année seule. 2 laissée(s) telle(s) " +
    "quelle(s) : format non reconnu. La généralisation ne figure pas dans la table de correspondance.";
  assert.deepEqual(await page.evaluate(() => window.toasts), [full]);
  // Longer than a short message holds: its first 137 characters show.
  assert.equal(await page.textContent("#toast"), full.slice(0, 137) + "…");
  const args = sent(calls, "selection_cellules").at(-1).args;
  assert.deepEqual([args.onglet, args.cellules, args.categorie, args.regle, args.selections_seules],
    [0, ["B4", "B5", "B6", "B7", "B8"], "manuel", "annee", true]);
  const picked = await page.$$eval("#docView .hl.cellpick", (els) => els.map((e) => [e.textContent, e.title]));
  assert.equal(picked.length, 3);
  assert.match(picked[0][1], /— généralisée : 1985\n\(cliquer pour ne pas masquer ; clic droit pour changer\)$/);
  await page.evaluate(() => { state.view = "apercu"; renderAll(); });
  assert.deepEqual(await page.$$eval("#docView .hl.cellpick", (els) => els.map((e) => e.textContent)), ["1985", "1990", "2001"]);
  await page.evaluate(() => { state.view = "reperage"; renderAll(); });

  // Text selected inside a hand-picked cell: treated already.
  const n0 = sent(calls, "selection_texte").length;
  const pick = await page.locator("#docView .hl.cellpick").first().boundingBox();
  await page.mouse.move(pick.x + 2, pick.y + pick.height / 2);
  await page.mouse.down();
  await page.mouse.move(pick.x + pick.width - 2, pick.y + pick.height / 2, { steps: 4 });
  await page.mouse.up();
  assert.equal(await page.textContent("#toast"), "Ce passage est déjà traité.");
  assert.equal(sent(calls, "selection_texte").length, n0);
  assert.equal(await page.locator(".cellmenu").count(), 0);

  // A row's number picks the row across the columns drawn.
  await page.click("#docView th.rownum[data-row='5']");
  await page.waitForSelector(".cellmenu");
  assert.equal(await page.textContent(".cellmenu .catmenu-title"), "A5:C5 · 3 cellules avec du contenu");
  await page.keyboard.press("Escape");

  // One cell, then Shift and click to C6.
  await page.click("#docView td[data-row='4'][data-col='3']");
  await page.waitForSelector(".cellmenu");
  assert.equal(await page.textContent(".cellmenu .catmenu-title"), "C4 · 1 cellule avec du contenu");
  assert.ok((await page.textContent(".cellmenu")).includes("Masquer cette cellule en entier comme :"));
  await page.keyboard.press("Escape");
  await page.click("#docView td[data-row='6'][data-col='1']", { modifiers: ["Shift"] });
  await page.waitForSelector(".cellmenu");
  assert.equal(await page.textContent(".cellmenu .catmenu-title"), "A4:C6 · 9 cellules avec du contenu");
  assert.equal(await page.locator("#docView td.picked").count(), 9);
  // A right click inside keeps the range; outside picks that cell alone.
  await page.click("#docView td[data-row='5'][data-col='3']", { button: "right" });
  await page.waitForSelector(".cellmenu");
  assert.equal(await page.textContent(".cellmenu .catmenu-title"), "A4:C6 · 9 cellules avec du contenu");
  assert.ok((await page.textContent(".cellmenu")).includes("Retirer le choix de 2 cellule(s)"));
  await page.click("#docView td[data-row='8'][data-col='3']", { button: "right" });
  await page.waitForSelector(".cellmenu");
  assert.equal(await page.textContent(".cellmenu .catmenu-title"), "C8 · 1 cellule avec du contenu");
  await page.keyboard.press("Escape");

  // Column B again: tick the detected data (if any), then withdraw the picked cells.
  await page.click("#docView th.colhead[data-col='2']");
  await page.waitForSelector(".cellmenu");
  const tick = page.locator(".cellmenu button[data-do='tick']");
  assert.equal(await tick.count(), 1, "the dates are detected data");
  {
    const label = await tick.textContent();
    const before = await page.evaluate(() => state.analysis.detections.filter((d) => !d.cell && isOn(d)).length);
    await tick.click();
    const after = await page.evaluate(() => state.analysis.detections.filter((d) => !d.cell && isOn(d)).length);
    assert.ok(label.startsWith("Décocher") ? after < before : after > before, label);
    await page.click("#docView th.colhead[data-col='2']");
    await page.waitForSelector(".cellmenu");
  }
  const n = sent(calls, "retirer_selection").length;
  await page.click(".cellmenu button[data-do='withdraw']");
  await until(page, () => !state.analysis.detections.some((d) => d.cell));
  assert.equal(sent(calls, "retirer_selection").length, n + 3);
  assert.equal(await page.locator("#docView .hl.cellpick").count(), 0);

  // Cells treated as a category: the toast names it.
  await page.click("#docView th.colhead[data-col='1']");
  await page.waitForSelector(".cellmenu");
  await page.keyboard.press("8");
  await until(page, () => document.querySelector("#toast").textContent.includes("masquée"));
  assert.equal(await page.textContent("#toast"), "5 cellule(s) masquée(s) : Numéro / référence.");
  assert.deepEqual(problems, []);
  await page.context().close();
});

test("a sheet whose ticked name becomes a label too long is shown by its number", async () => {
  const { page } = await suite.open();
  await openDoc(page, "onglet.xlsx");
  await page.evaluate(() => { putTerm("Zo", "identifiant"); return applyTerms(); });
  await page.evaluate(() => { state.view = "apercu"; state.mode = "pseudonymiser"; renderAll(); });
  assert.equal(await page.evaluate(() => state.pseudo.size > 0), true);
  assert.equal((await page.textContent("#docView .sheet-tab")).trim().startsWith("Onglet 1"), true);
  await page.evaluate(() => { state.mode = "masquer"; renderAll(); });
  assert.equal((await page.textContent("#docView .sheet-tab")).trim().startsWith("Onglet 1"), true);
  await page.context().close();
});
