// The window wiring: dropped files routed to the right screen, the keys, the
// touchpad's pinch, the panel, the switches, the term form and the ticks.
// The screens' operations are replaced by recorders; drops come through the
// bridge as the shell sends them.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { bridgeFetch, startSuite } from "./harness.mjs";
import { calls, clearCalls, fakeDocument, record } from "./pagekit.mjs";

const OPS = ["chooseFile", "openLot", "restoreText", "restoreDocument", "zoomBy", "zoomFit", "applyZoom", "renderZones",
  "showTab", "renderAll", "applyTerms", "doExport", "showCurrentTable", "startRestore", "markCurrentThumb"];

let suite;
before(async () => { suite = await startSuite(); });
after(async () => { await suite?.stop(); });

async function fresh(options) {
  const opened = await suite.open(options);
  await record(opened.page, OPS);
  // The drop card's class changes, as the page saw them.
  await opened.page.evaluate(() => {
    window.overSeen = [];
    new MutationObserver(() => window.overSeen.push($("drop").classList.contains("over")))
      .observe($("drop"), { attributes: true, attributeFilter: ["class"] });
  });
  return opened;
}

async function drop(page, paths) {
  await clearCalls(page);
  await page.evaluate(() => { window.overSeen = []; });
  await bridgeFetch(suite.bridge, "/test/drop", { method: "POST", body: { paths } });
  // The drop is handled once the card lost its highlight.
  await page.waitForFunction(() => window.overSeen.length > 0 && !$("drop").classList.contains("over") || window.dropIgnored);
  await page.waitForTimeout(100);
}

async function errorTitle(page) {
  return page.evaluate(() => ($("modal").hidden ? null : $("modalBody").querySelector("h3")?.textContent ?? null));
}

test("dropped files go to the screen their kind asks for", async () => {
  const { page, problems } = await fresh();
  const cases = [
    { why: "a table with documents restores a pasted text and opens nothing", paths: ["/d/a.pdf", "/d/Table.VQTABLE", "/d/b.docx"],
      want: [["restoreText", "/d/Table.VQTABLE"]], dialog: null },
    { why: "a PDF with the restore dialog closed opens in a tab", paths: ["/d/a.pdf"], want: [["openLot", ["/d/a.pdf"]]], dialog: null },
    { why: "a folder alone", paths: ["/d/dossier"], want: [], dialog: "Dossier" },
    { why: "a folder and a PDF open the PDF", paths: ["/d/dossier", "/d/x.PDF"], want: [["openLot", ["/d/x.PDF"]]], dialog: null },
    { why: "an archive", paths: ["/d/a.zip"], want: [], dialog: "Fichier non pris en charge" },
    { why: "a file without an extension counts as a folder", paths: ["/d/LISEZMOI"], want: [], dialog: "Dossier" },
    { why: "offered files in the drop's order, the rest ignored", paths: ["/d/b.docx", "/d/a.zip", "/d/c.png"],
      want: [["openLot", ["/d/b.docx", "/d/c.png"]]], dialog: null },
  ];
  for (const c of cases) {
    await page.evaluate(() => closeModal());
    await drop(page, c.paths);
    assert.deepEqual(await calls(page), c.want, c.why);
    assert.equal(await errorTitle(page), c.dialog, c.why);
    assert.deepEqual(await page.evaluate(() => window.overSeen), [true, false], `${c.why}: highlighted while over`);
  }
  await page.evaluate(() => closeModal());
  assert.deepEqual(problems, []);
});

test("a PDF dropped while the restore dialog is open is restored", async () => {
  const { page } = await fresh();
  await page.evaluate(() => {
    if (typeof restoreSession === "undefined") window.restoreSession = { open: false };
    restoreSession.open = true;
    modal("<h3>Restaurer</h3>", [{ label: "Fermer" }]);
  });
  await drop(page, ["/d/notes.zip", "/d/rendu.pdf"]);
  assert.deepEqual(await calls(page), [["restoreDocument", "/d/rendu.pdf"]]);
  // Nothing to restore among the paths: the drop opens as usual.
  await drop(page, ["/d/photo.png"]);
  assert.deepEqual(await calls(page), [["openLot", ["/d/photo.png"]]]);
  // The dialog closed: opened.
  await page.evaluate(() => closeModal());
  await drop(page, ["/d/rendu.pdf"]);
  assert.deepEqual(await calls(page), [["openLot", ["/d/rendu.pdf"]]]);
});

test("nothing is routed nor highlighted while busy or while a batch runs", async () => {
  const { page } = await fresh();
  for (const block of ["busy", "batch"]) {
    await page.evaluate((how) => {
      if (how === "busy") busy("Traitement…");
      else {
        if (typeof batch === "undefined") window.batch = {};
        batch.running = true;
      }
    }, block);
    await clearCalls(page);
    await page.evaluate(() => { window.overSeen = []; });
    await bridgeFetch(suite.bridge, "/test/drop", { method: "POST", body: { paths: ["/d/a.pdf", "/d/dossier"] } });
    await page.waitForTimeout(400);
    assert.deepEqual(await calls(page), [], block);
    assert.equal(await page.evaluate(() => window.overSeen.some((v) => v)), false, block);
    assert.equal(await errorTitle(page), null, block);
    await page.keyboard.press("Control+o");
    assert.deepEqual(await calls(page), [], `${block}: Ctrl+O`);
    await page.evaluate((how) => {
      if (how === "busy") busy();
      else batch.running = false;
    }, block);
  }
  await page.keyboard.press("Control+o");
  assert.deepEqual(await calls(page), [["chooseFile"]]);
});

test("a drop during a real batch run opens nothing, and opens once the run ended", async () => {
  const { page, problems } = await fresh();
  const work = mkdtempSync(path.join(tmpdir(), "vq-ui-wiring-"));
  try {
    const out = path.join(work, "sortie");
    mkdirSync(out);
    const files = ["a.txt", "b.txt"].map((name) => {
      const file = path.join(work, name);
      writeFileSync(file, "Courrier de M. Jean Zorbec, jean.zorbec@exemple.fr.\n");
      return file;
    });
    // The run's command waits until the test lets it go.
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    let asked = false;
    await page.route("**/invoke", async (route) => {
      if (JSON.parse(route.request().postData()).name === "lancer_lot") {
        asked = true;
        await held;
      }
      await route.continue();
    });
    // Heard after the page's own listener: the drop has been handled by then.
    await page.evaluate(() => {
      window.dropsHeard = 0;
      vq.listen("drag-drop", () => { window.dropsHeard++; });
    });
    await page.evaluate(({ files, out }) => startBatch(files).then(() => { batch.dest = out; batchSetup(); }), { files, out });
    await page.click("#modalActions .btn.primary");
    await page.waitForFunction(() => document.getElementById("modalBody")?.innerText.includes("Traitement en cours…"));
    while (!asked) await new Promise((r) => setTimeout(r, 20));

    await clearCalls(page);
    await page.evaluate(() => { window.overSeen = []; });
    await bridgeFetch(suite.bridge, "/test/drop", { method: "POST", body: { paths: [path.join(work, "c.pdf")] } });
    await page.waitForFunction(() => window.dropsHeard === 1);
    assert.deepEqual(await calls(page), [], "routed during the run");
    assert.equal(await page.evaluate(() => window.overSeen.some((v) => v)), false, "highlighted during the run");
    assert.equal(await page.evaluate(() => document.getElementById("modalBody").innerText.includes("Traitement en cours…")),
      true, "the progress screen replaced");

    release();
    await page.waitForFunction(() => document.getElementById("modalBody")?.innerText.includes("Lot terminé"), null,
      { timeout: 120000 });
    await bridgeFetch(suite.bridge, "/test/drop", { method: "POST", body: { paths: [path.join(work, "c.pdf")] } });
    await page.waitForFunction(() => window.dropsHeard === 2);
    assert.deepEqual(await calls(page), [["openLot", [path.join(work, "c.pdf")]]]);
    assert.deepEqual(problems, []);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

test("shortcuts on the home screen, with a document, and under the dialog box", async () => {
  const { page } = await fresh();
  const press = async (keys) => {
    await clearCalls(page);
    await page.keyboard.press(keys);
    return calls(page);
  };
  // Home screen: opening works, zoom does nothing.
  assert.deepEqual(await press("Control+o"), [["chooseFile"]]);
  assert.deepEqual(await press("Meta+o"), [["chooseFile"]]);
  assert.deepEqual(await press("Control+Shift+O"), []);
  for (const keys of ["Control+=", "Control+-", "Control+0"]) assert.deepEqual(await press(keys), [], keys);

  await fakeDocument(page, {}, [1, 2, 3]);
  const table = [
    ["Control+=", [["zoomBy", 1]]],
    ["Control+-", [["zoomBy", -1]]],
    ["Control+0", [["zoomFit"]]],
    ["Control+Tab", [["showTab", 2]]],
    ["Control+Shift+Tab", [["showTab", 3]]],
  ];
  for (const [keys, want] of table) assert.deepEqual(await press(keys), want, keys);
  await page.evaluate(() => { state.active = 3; });
  assert.deepEqual(await press("Control+Tab"), [["showTab", 1]], "after the last, the first");

  // Under the dialog box, none acts.
  await page.evaluate(() => { modal("<p>Question</p>", [{ label: "Fermer" }]); });
  for (const keys of ["Control+o", "Control+=", "Control+Tab", "Control+\\"]) assert.deepEqual(await press(keys), [], keys);
  assert.equal(await page.evaluate(() => document.body.classList.contains("panel-closed")), false);
});

test("the panel toggles by Ctrl+\\ and by its button, its state kept across a restart", async () => {
  const { page } = await fresh();
  await fakeDocument(page);
  const look = () => page.evaluate(() => ({
    closed: document.body.classList.contains("panel-closed"), text: $("panelToggle").textContent,
    title: $("panelToggle").title, name: $("panelToggle").getAttribute("aria-label"), stored: localStorage.getItem("vq.panneau"),
  }));
  await page.keyboard.press("Control+\\");
  assert.deepEqual(await look(), { closed: true, text: "›", title: "Afficher le panneau (Ctrl \\)", name: "Afficher le panneau", stored: "ferme" });
  assert.deepEqual((await calls(page)).map((c) => c[0]), ["applyZoom"], "refitted when the zoom fits");
  await page.reload();
  assert.equal((await look()).closed, true, "closed after the restart");
  await record(page, OPS);
  await fakeDocument(page);
  await page.locator("#panelToggle").click();
  assert.deepEqual(await look(), { closed: false, text: "‹", title: "Masquer le panneau (Ctrl \\)", name: "Masquer le panneau", stored: "ouvert" });
});

test("reload keys do nothing and the context menu opens only in text fields", async () => {
  const { page } = await fresh();
  await page.evaluate(() => { window.stillHere = true; });
  for (const keys of ["F5", "Control+r", "Control+Shift+R"]) {
    await page.keyboard.press(keys);
    await page.waitForTimeout(150);
    assert.equal(await page.evaluate(() => window.stillHere === true), true, keys);
  }
  const menu = (selector) => page.evaluate((s) => {
    const target = s === "body" ? document.body : document.querySelector(s);
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    target.dispatchEvent(event);
    return !event.defaultPrevented;
  }, selector);
  await page.evaluate(() => {
    const editable = document.createElement("div");
    editable.id = "editable";
    editable.contentEditable = "true";
    document.body.append(editable);
  });
  const cases = [["body", false], ["#btnOpen2", false], ["#termInput", true], ["#editable", true]];
  for (const [selector, opens] of cases) assert.equal(await menu(selector), opens, selector);
});

test("Ctrl+wheel zooms once the movements pass 40, and never scrolls", async () => {
  const { page } = await fresh();
  await fakeDocument(page);
  const wheel = (deltaY, ctrlKey = true) => page.evaluate(([dy, ctrl]) => {
    const event = new WheelEvent("wheel", { deltaY: dy, ctrlKey: ctrl, bubbles: true, cancelable: true });
    $("viewer").dispatchEvent(event);
    return event.defaultPrevented;
  }, [deltaY, ctrlKey]);
  const steps = [
    [15, []], [15, []], [10, []], [1, [["zoomBy", -1]]],
    [-30, []], [-11, [["zoomBy", 1]]],
    [-40, []], [-0.5, [["zoomBy", 1]]],
  ];
  for (const [dy, want] of steps) {
    await clearCalls(page);
    assert.equal(await wheel(dy), true, `${dy} does not scroll`);
    assert.deepEqual(await calls(page), want, `after ${dy}`);
  }
  await clearCalls(page);
  assert.equal(await wheel(100, false), false, "a plain wheel scrolls");
  assert.deepEqual(await calls(page), []);
});

test("switches by click and keys, the three tick links and the term form", async () => {
  const { page } = await fresh();
  const dets = [
    { page: 0, block: 0, char_start: 0, char_end: 5, category: "personne", key: "a", reason: "", enabled: true },
    { page: 0, block: 0, char_start: 10, char_end: 15, category: "personne", key: "b", reason: "Prénom suivi d'un nom en majuscules", enabled: true },
    { page: 0, block: 1, char_start: 0, char_end: 8, category: "date", key: "c", reason: "", enabled: false },
    { page: 0, block: 1, char_start: 9, char_end: 17, category: "date", key: "d", reason: "", enabled: true },
  ];
  await fakeDocument(page, { detections: dets });
  const ticks = () => page.evaluate(() => state.analysis.detections.map(isOn));

  await page.locator(".segmented.modes [data-mode=pseudonymiser]").click();
  assert.equal(await page.evaluate(() => state.mode), "pseudonymiser");
  await page.locator(".segmented.views [data-view=reperage]").focus();
  await page.keyboard.press("ArrowRight");
  const look = await page.evaluate(() => ({ view: state.view, checked: document.querySelector("[data-view=apercu]").getAttribute("aria-checked"),
    focus: document.activeElement.dataset.view }));
  assert.deepEqual(look, { view: "apercu", checked: "true", focus: "apercu" });
  assert.equal((await calls(page)).filter((c) => c[0] === "renderAll").length, 2);

  await page.locator("#allOff").click();
  assert.deepEqual(await ticks(), [false, false, false, false]);
  await page.evaluate(() => state.overrides.set(sig(state.analysis.detections[3]), true));
  await page.locator("#allSure").click();
  assert.deepEqual(await ticks(), [true, false, false, true], "sans les douteux keeps the dates as they were");
  await page.locator("#allOn").click();
  assert.deepEqual(await ticks(), [true, true, true, true]);

  await clearCalls(page);
  await page.locator("#termCat").selectOption("societe");
  await page.locator("#termInput").fill("  Acme Conseil  ");
  await page.locator("#termInput").press("Enter");
  const after = await page.evaluate(() => ({ terms: state.terms, field: $("termInput").value, url: location.pathname }));
  assert.deepEqual(after, { terms: ["societe\u001fAcme Conseil"], field: "", url: "/index.html" });
  assert.deepEqual(await calls(page), [["applyTerms"]]);
  await page.locator("#termInput").fill("   ");
  await page.locator("#termInput").press("Enter");
  assert.deepEqual(await calls(page), [["applyTerms"]], "a blank term does nothing");
});
