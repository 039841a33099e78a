// The three document views over the real commands: pages with their render
// widths, cache, thumbnails and zoom; the text with its highlights; the
// sheet grid with its pages of rows, notes and sheet tabs.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startSuite } from "./harness.mjs";
import { commandLog, fixtures, until } from "./common.mjs";

let suite;
before(async () => { suite = await startSuite(); });
after(async () => { await suite?.stop(); });

const renders = (calls) => calls.filter((c) => c.name === "rendu_page").map((c) => `${c.args.page}:${c.args.largeur}`);
const settle = (ms = 400) => new Promise((r) => setTimeout(r, ms));

// Waits until the page view has asked for a render of a page (not a
// thumbnail): it asks once laid out, which on a loaded machine can come
// after the document's opening has answered.
async function pageRenderAsked(calls) {
  for (let i = 0; i < 600 && !renders(calls).some((k) => !k.endsWith(":220")); i++) await settle(50);
}

// Waits until every page render asked for has come back.
async function rendered(page) {
  await page.waitForFunction(async () => {
    const tab = tabOf(state.active);
    if (!tab?.renders) return true;
    await Promise.all([...tab.renders.values()]);
    return true;
  });
  await settle(150);
}

test("page view: render widths follow the zoom and the screen's ratio, and never go down", async () => {
  const f = fixtures();
  const cases = [
    { why: "100 % on a ratio-2 screen", scale: 2, zoom: 1, want: "0:2000" },
    { why: "100 % on a ratio-1 screen", scale: 1, zoom: 1, want: "0:1200" },
    { why: "zoom 3 on a ratio-2 screen: the cap", scale: 2, zoom: 3, want: "0:2400" },
  ];
  for (const c of cases) {
    const { page } = await suite.open({ scale: c.scale });
    const calls = commandLog(page);
    await page.evaluate((zoom) => {
      // The zoom is the tab's: set before its first display.
      window.plainShowTab = showTab;
      window.showTab = (id, fresh) => {
        const tab = tabOf(id);
        if (tab && fresh) tab.zoom = zoom;
        return window.plainShowTab(id, fresh);
      };
    }, c.zoom);
    await page.evaluate((p) => openPath(p).then(() => { window.showTab = window.plainShowTab; }), f("one.pdf"));
    await pageRenderAsked(calls);
    await rendered(page);
    const pages = renders(calls).filter((k) => !k.endsWith(":220"));
    assert.deepEqual(pages, [c.want], c.why);
    await page.context().close();
  }

  // Zooming in then out: nothing smaller is asked for, and of one page's
  // renders only the largest is kept.
  const { page } = await suite.open();
  const calls = commandLog(page);
  await page.evaluate((p) => openPath(p), f("two.pdf"));
  await page.evaluate(() => { state.zoom = 1; applyZoom(); });
  await rendered(page);
  await page.evaluate(() => { state.zoom = 2; applyZoom(); });
  await rendered(page);
  await page.evaluate(() => { zoomBy(-1); zoomBy(-1); zoomBy(-1); });
  await rendered(page);
  const widths = renders(calls).filter((k) => k.startsWith("0:") && !k.endsWith(":220")).map((k) => Number(k.split(":")[1]));
  assert.deepEqual(widths, [...widths].sort((a, b) => a - b), `${widths} only grow`);
  assert.equal(widths[widths.length - 1], 2000);
  assert.equal(new Set(widths).size, widths.length, "no width asked twice");
  const kept = await page.evaluate(() => [...tabOf(state.active).renders.keys()].filter((k) => k.startsWith("0:")).sort());
  assert.deepEqual(kept, ["0:2000", "0:220"]);
  const src = await page.evaluate(() => document.querySelector(".page img").src.slice(0, 22));
  assert.equal(src, "data:image/png;base64,");
});

test("page view: thumbnails, the current page following the scroll, fit and zoom steps, the OCR mark", async () => {
  const { page, problems } = await suite.open();
  const calls = commandLog(page);
  const f = fixtures({ scan: 1 });
  await page.evaluate((p) => openPath(p), f("one.pdf"));
  assert.deepEqual(await page.evaluate(() => [document.getElementById("thumbs").hidden, document.querySelectorAll(".thumb").length]),
    [true, 0], "one page: no thumbnails");

  await page.evaluate((p) => openPath(p), f("two.pdf"));
  await rendered(page);
  const thumbs = await page.evaluate(() => ({
    hidden: document.getElementById("thumbs").hidden,
    count: document.querySelectorAll(".thumb").length,
    captions: [...document.querySelectorAll(".page-num")].map((c) => c.textContent),
    current: [...document.querySelectorAll(".thumb")].map((t) => t.classList.contains("current")),
    titles: [...document.querySelectorAll(".thumb")].map((t) => t.title),
  }));
  assert.deepEqual([thumbs.hidden, thumbs.count], [false, 2]);
  assert.deepEqual(thumbs.captions, ["Page 1 / 2", "Page 2 / 2"]);
  assert.deepEqual(thumbs.current, [true, false]);
  assert.match(thumbs.titles[0], /^Page 1 — \d+ élément\(s\) à traiter$/);
  assert.ok(renders(calls).includes("0:220") && renders(calls).includes("1:220"), "thumbnails at 220");
  await suite.shot(page, "pages-two");

  await page.locator(".thumb").nth(1).click();
  await until(page, () => document.querySelectorAll(".thumb")[1].classList.contains("current"));
  const offset = await page.evaluate(() => document.querySelectorAll(".page")[1].getBoundingClientRect().top -
    document.getElementById("viewer").getBoundingClientRect().top);
  assert.ok(Math.abs(offset - 26) <= 1 || await page.evaluate(() => {
    const v = document.getElementById("viewer");
    return v.scrollTop + v.clientHeight >= v.scrollHeight - 1;
  }), `the page's top 26 px below the viewer's (${offset}), unless the end is reached`);
  await page.evaluate(() => { document.getElementById("viewer").scrollTop = 0; });
  await until(page, () => document.querySelectorAll(".thumb")[0].classList.contains("current"));

  // Fit and the zoom steps.
  const zoom = await page.evaluate(() => {
    const viewer = document.getElementById("viewer");
    const at = (width) => {
      viewer.style.width = `${width}px`;
      state.zoom = "fit";
      applyZoom();
      return [currentFactor(), document.getElementById("zoomVal").textContent];
    };
    const wide = at(1400);
    const narrow = at(300);
    viewer.style.width = "";
    const step = (from, dir) => {
      state.zoom = from;
      zoomBy(dir);
      return state.zoom;
    };
    const steps = [step(1.07, 1), step(1.07, -1), step(3, 1), step(0.5, -1), step(1, 1)];
    state.zoom = 1.25;
    applyZoom();
    const label = document.getElementById("zoomVal").textContent;
    zoomFit();
    return { wide, narrow: narrow[0], steps, label, fitActive: document.getElementById("zoomFit").classList.contains("active") };
  });
  assert.deepEqual(zoom.wide, [1.5, "Ajusté (150 %)"]);
  assert.equal(zoom.narrow, 0.3);
  assert.deepEqual(zoom.steps, [1.25, 1, 3, 0.5, 1.25]);
  assert.equal(zoom.label, "125 %");
  assert.equal(zoom.fitActive, true);

  await page.evaluate((p) => openPath(p), f("scan.pdf"));
  const mark = await page.evaluate(() => {
    const m = document.querySelector(".page-num .ocr-mark");
    return m && [m.closest(".page-num").textContent, m.title];
  });
  assert.deepEqual(mark, ["Page 1 / 1 · lue par OCR", "Page sans texte : lue par reconnaissance de caractères"]);
  assert.deepEqual(problems, []);
});

test("highlighted text of a block: overlaps, code points, markup, ranges", async () => {
  const { page } = await suite.open();
  const d = (id, s, e, extra = {}) => ({ id, char_start: s, char_end: e, block: 0, cell: null, enabled: true,
    category: "personne", category_label: "Personne", reason: "Nom", key: id, text: "", ...extra });
  const cases = [
    { why: "of two overlapping findings the first is shown", text: "Jean Dupont Martin",
      dets: [d("a", 5, 18), d("b", 0, 11)], want: ["Jean Dupont"] },
    { why: "starting together, the longer", text: "Jean Dupont", dets: [d("a", 0, 4), d("b", 0, 11)], want: ["Jean Dupont"] },
    { why: "an emoji before a finding: positions in code points", text: "📅 le 12/03/2024 ici",
      dets: [d("a", 5, 15)], want: ["12/03/2024"] },
    { why: "markup characters stay text", text: "<b>x</b> & <i>Jean</i>", dets: [d("a", 14, 18)], want: ["Jean"],
      plain: "<b>x</b> & <i>Jean</i>" },
    { why: "a picked cell's finding is not shown in the text", text: "Jean", dets: [d("a", 0, 4, { cell: "0!A1" })], want: [] },
    { why: "a range keeps only what lies inside", text: "Dupont;jean@x.fr;Lyon", range: [7, 16],
      dets: [d("a", 0, 6), d("b", 7, 16), d("c", 17, 21)], want: ["jean@x.fr"], plain: "jean@x.fr" },
  ];
  for (const c of cases) {
    const got = await page.evaluate(({ text, dets, range }) => {
      state.analysis = { detections: dets, blocks: [{ index: 0, label: "", text }], pages: [], sheets: [], format: "txt" };
      const holder = document.createElement("p");
      holder.innerHTML = range ? blockInner(state.analysis.blocks[0], detectionsByBlock(), range[0], range[1])
        : blockInner(state.analysis.blocks[0]);
      return { shown: [...holder.querySelectorAll(".hl")].map((h) => h.textContent), plain: holder.textContent,
        tags: holder.querySelectorAll(":not(.hl)").length };
    }, c);
    assert.deepEqual(got.shown, c.want, c.why);
    assert.equal(got.tags, 0, `${c.why}: no markup but the highlights`);
    if (c.plain) assert.equal(got.plain, c.plain, c.why);
  }
  await page.evaluate(() => { state.analysis = null; });
});

test("text view: an emoji before a finding, markup as text, a blank document, a click ticks", async () => {
  const { page, problems } = await suite.open();
  const f = fixtures();
  await page.evaluate((p) => openPath(p), f("notes.txt"));
  const view = await page.evaluate(() => ({
    highlights: [...document.querySelectorAll("#docView .hl")].map((h) => h.textContent),
    text: document.getElementById("docView").innerText,
    bold: document.querySelectorAll("#docView b").length,
    blocks: [...document.querySelectorAll("#docView [data-block]")].map((p) => p.dataset.block),
  }));
  assert.ok(view.highlights.includes("jean.dupont@exemple.fr"), `${view.highlights}`);
  assert.ok(view.text.includes("Balises <b>gras</b> & \"guillemets\" restent du texte."));
  assert.equal(view.bold, 0);
  assert.ok(view.blocks.length >= 2);

  const hl = page.locator("#docView .hl", { hasText: "jean.dupont@exemple.fr" });
  const before = await hl.getAttribute("class");
  assert.ok(before.split(" ").includes("on"));
  assert.match(await hl.getAttribute("title"), /^.+ — jean\.dupont@exemple\.fr\n.+\n\(cliquer pour ne pas masquer\)$/);
  await hl.click();
  const afterClick = page.locator("#docView .hl", { hasText: "jean.dupont@exemple.fr" });
  assert.ok(!(await afterClick.getAttribute("class")).split(" ").includes("on"), "unticked");
  assert.match(await afterClick.getAttribute("title"), /\(cliquer pour masquer\)$/);

  await page.evaluate((p) => openPath(p), f("blanc.txt"));
  assert.equal(await page.locator("#docView").innerText(), "Ce document ne contient pas de texte lisible.");
  assert.deepEqual(problems, []);
});

test("sheet grid: pages of a thousand rows, the hidden and the wide sheet, a CSV line in three cells", async () => {
  const { page, problems } = await suite.open();
  const calls = commandLog(page);
  const f = fixtures();
  // Rows come slowly, so the waiting line can be seen.
  await page.route("**/invoke", async (route) => {
    if (JSON.parse(route.request().postData()).name === "cellules_onglet") await settle(600);
    return route.continue();
  });
  await page.evaluate((p) => openPath(p), f("classeur.xlsx"));
  const grid = () => page.evaluate(() => {
    const rows = [...document.querySelectorAll("#docView .grid tbody tr")];
    const pager = document.querySelector("#docView .pager");
    return {
      first: rows.slice(0, 3).map((r) => r.dataset.row),
      last: rows[rows.length - 1]?.dataset.row,
      count: rows.length,
      head: rows[0]?.classList.contains("head"),
      pager: pager?.querySelector(".pager-text").textContent,
      prev: pager?.querySelector("[data-pager='-1']").disabled,
      next: pager?.querySelector("[data-pager='1']").disabled,
      notes: [...document.querySelectorAll("#docView .sheet-note")].map((n) => n.textContent),
    };
  });
  let shown = await grid();
  assert.deepEqual([shown.first, shown.last, shown.pager, shown.prev, shown.next],
    [["1", "2", "3"], "1000", "Lignes 1 à 1\u202f000 sur 2\u202f500", true, false]);
  assert.equal(shown.head, true);

  await page.locator("#docView [data-pager='1']").click();
  assert.equal(await page.locator("#docView .rows-wait").textContent(), "Lecture des lignes 1\u202f001 à 2\u202f000…");
  await until(page, () => document.querySelector("#docView .grid") !== null);
  shown = await grid();
  assert.deepEqual([shown.first, shown.last, shown.count, shown.pager, shown.prev, shown.next],
    [["1", "1001", "1002"], "2000", 1001, "Lignes 1\u202f001 à 2\u202f000 sur 2\u202f500", false, false]);
  const fetch = calls.filter((c) => c.name === "cellules_onglet")[0].args;
  assert.deepEqual(fetch, { onglet: 0, debut: 1001, fin: 2000, doc: await page.evaluate(() => state.active) });

  await page.locator("#docView [data-pager='1']").click();
  await until(page, () => document.querySelector("#docView .grid") !== null);
  shown = await grid();
  assert.deepEqual([shown.first, shown.last, shown.count, shown.next], [["1", "2001", "2002"], "2500", 501, true]);
  // Back to a page already fetched: no new call.
  await page.locator("#docView [data-pager='-1']").click();
  assert.equal(calls.filter((c) => c.name === "cellules_onglet").length, 2);
  assert.equal((await grid()).first[1], "1001");

  // Rows with data only: the header row and the row of the e-mail.
  await page.locator("#docView [data-pager='-1']").click();
  await page.locator("#rowFilter").check();
  const filtered = await page.evaluate(() => [...document.querySelectorAll("#docView .grid tbody tr")].map((r) => r.dataset.row));
  assert.ok(filtered[0] === "1" && filtered.includes("5") && filtered.length < 50, `${filtered.slice(0, 10)}`);
  await page.locator("#rowFilter").uncheck();

  const tabs = await page.evaluate(() => [...document.querySelectorAll("#docView .sheet-tab")].map((b) =>
    ({ text: b.textContent, title: b.title, active: b.classList.contains("active") })));
  assert.deepEqual(tabs.map((t) => t.title), ["Clients", "Archives", "Large"]);
  assert.ok(tabs[1].text.startsWith("Archivesmasqué"), tabs[1].text);
  await page.locator("#docView .sheet-tab").nth(1).click();
  shown = await grid();
  assert.deepEqual(shown.notes, ["Onglet masqué dans Excel : il est analysé et traité comme les autres."]);
  await page.locator("#docView .sheet-tab").nth(2).click();
  shown = await grid();
  assert.deepEqual(shown.notes, ["Feuille très large : seules les 60 premières colonnes sont affichées. Tout le classeur est analysé et traité."]);
  const heads = await page.evaluate(() => [...document.querySelectorAll("#docView thead th.colhead")].map((h) => h.textContent));
  assert.equal(heads.length, 60);
  assert.deepEqual([heads[0], heads[25], heads[26], heads[59]], ["A", "Z", "AA", "BH"]);
  await page.locator("#docView .sheet-tab").nth(0).click();
  await suite.shot(page, "sheet-grid");

  await page.evaluate((p) => openPath(p), f("lignes.csv"));
  const csv = await page.evaluate(() => [...document.querySelectorAll("#docView .grid td[data-start]")]
    .filter((td) => td.dataset.row === "2").map((td) => ({
      text: td.textContent, start: td.dataset.start, hl: [...td.querySelectorAll(".hl")].map((h) => h.textContent),
    })));
  assert.deepEqual(csv.map((c) => c.text), ["Dupont", "jean.dupont@exemple.fr", "Lyon"]);
  assert.deepEqual(csv.map((c) => c.start), ["0", "7", "30"]);
  assert.deepEqual(csv[1].hl, ["jean.dupont@exemple.fr"], "the finding in its own cell");
  assert.deepEqual([csv[0].hl.filter((t) => t.includes("@")), csv[2].hl.filter((t) => t.includes("@"))], [[], []]);
  assert.deepEqual(problems, []);
});

test("a CSV longer than a page of rows: no line drawn outside the grid, its tab counts every line", async () => {
  const { writeFileSync } = await import("node:fs");
  const f = fixtures();
  const lines = ["Nom;Courriel;Ville"];
  for (let i = 1; i <= 1500; i++) lines.push(`Zorbec${i};client${i}@exemple.fr;Lyon`);
  writeFileSync(f("grand.csv"), lines.join("\n") + "\n");
  const { page, problems } = await suite.open();
  await page.evaluate((p) => openPath(p), f("grand.csv"));
  const shown = await page.evaluate(() => ({
    pager: document.querySelector("#docView .pager-text")?.textContent.replace(/\s/g, " "),
    rows: document.querySelectorAll("#docView .grid tbody tr").length,
    outside: document.querySelectorAll("#docView .outside .block-text").length,
    badge: document.querySelector("#docView .sheet-tab .badge")?.textContent,
    ticked: state.analysis.detections.filter((d) => isOn(d)).length,
    lastLine: state.analysis.detections.some((d) => d.text === "client1500@exemple.fr"),
  }));
  assert.equal(shown.pager, "Lignes 1 à 1 000 sur 1 501");
  assert.equal(shown.rows, 1000);
  assert.equal(shown.outside, 0, "the lines past the first page are the grid's next pages");
  assert.ok(shown.lastLine && shown.ticked >= 3000, `${shown.ticked} ticked`);
  assert.equal(shown.badge, String(shown.ticked));

  // The list's row of the last line's e-mail shows it on the grid's second page.
  await page.locator(".group[data-g=email] .group-name").click();
  await page.locator(".group[data-g=email] .item", { hasText: "client1500@exemple.fr" }).locator(".item-text").click();
  await page.locator("#docView .grid .hl", { hasText: "client1500@exemple.fr" }).waitFor();
  const pager = await page.evaluate(() => document.querySelector("#docView .pager-text").textContent.replace(/\s/g, " "));
  assert.equal(pager, "Lignes 1 001 à 1 501 sur 1 501");
  assert.deepEqual(problems, []);
});

test("a 100-page PDF: time to the first page drawn, one render per page scrolling it end to end at 100 %", async (t) => {
  const { execFileSync } = await import("node:child_process");
  const path = await import("node:path");
  const f = fixtures();
  const long = f("long.pdf");
  execFileSync("python3", [path.join(path.dirname(process.env.VQ_SCAN_MAKER), "make_pdf.py"), "100", long, "3", "40"]);
  const { page } = await suite.open();
  const calls = commandLog(page);
  const started = Date.now();
  const opening = page.evaluate((p) => openPath(p), long);
  await page.waitForFunction(() => document.querySelector(".page img")?.src?.startsWith("data:"), null, { timeout: 120000, polling: 20 });
  const firstDrawn = Date.now() - started;
  await opening;
  await page.evaluate(() => { state.zoom = 1; applyZoom(false); document.getElementById("viewer").scrollTop = 0; });
  await rendered(page);
  const mark = calls.length;
  for (let step = 0; step < 400; step++) {
    const end = await page.evaluate(() => {
      const v = document.getElementById("viewer");
      v.scrollTop += v.clientHeight;
      return v.scrollTop + v.clientHeight >= v.scrollHeight - 1;
    });
    // Every page in sight drawn before the next step, however slow the machine.
    await page.waitForFunction(() => {
      const box = document.getElementById("viewer").getBoundingClientRect();
      return [...document.querySelectorAll(".page")].every((p) => {
        const r = p.getBoundingClientRect();
        const inSight = r.bottom > box.top && r.top < box.bottom;
        return !inSight || p.querySelector("img")?.src?.startsWith("data:");
      });
    }, null, { polling: 20 });
    if (end) break;
  }
  await rendered(page);
  const during = renders(calls.slice(mark));
  const pagesAsked = during.filter((k) => !k.endsWith(":220"));
  const all = renders(calls).filter((k) => !k.endsWith(":220"));
  t.diagnostic(`first page drawn ${firstDrawn} ms after the opening started; scrolling end to end at 100 %: ` +
    `${pagesAsked.length} page renders and ${during.length - pagesAsked.length} thumbnails`);
  assert.equal(new Set(all).size, all.length, "no page render asked twice");
  const widths = new Set(pagesAsked.map((k) => k.split(":")[1]));
  assert.ok(widths.size <= 1 && (widths.size === 0 || widths.has("1200")), [...widths].join());
  const pagesCovered = new Set(all.map((k) => k.split(":")[0]));
  assert.equal(pagesCovered.size, 100, "every page rendered");
});
