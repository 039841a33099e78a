// The shared dialogs as a user meets them, by keyboard: the dialog box and
// its focus, the password aids, the forced-export confirmation, the error
// dialog, the short message and the busy overlay over a slow command.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { bridgeFetch, startSuite } from "./harness.mjs";

let suite;
before(async () => { suite = await startSuite(); });
after(async () => { await suite?.stop(); });

const focused = (page) => page.evaluate(() => {
  const el = document.activeElement;
  return el === document.body || !el ? "body" : el.id || el.textContent;
});

const PASSWORD_DIALOG = `
  <h3>Protéger les tables</h3>
  <label for="pw1">Mot de passe</label><input type="password" id="pw1">
  <label for="pw2">Confirmation</label><input type="password" id="pw2">`;

test("password aids by keyboard", async () => {
  const { page, problems } = await suite.open();
  await page.focus("#btnRestore");
  await page.evaluate((html) => {
    modal(html, [{ label: "Annuler" }, { label: "Enregistrer", primary: true, stay: true }]);
  }, PASSWORD_DIALOG);
  assert.equal(await page.getByRole("dialog", { name: "Protéger les tables" }).count(), 1);
  assert.equal(await focused(page), "pw1", "the focus goes to the first field");

  const hint = () => page.evaluate(() => {
    const h = document.getElementById("pwHint");
    return [h.textContent, h.className.replace("pw-hint", "").trim(), h.previousElementSibling.htmlFor];
  });
  const steps = [
    { why: "nothing typed", keys: [], want: ["Choisissez un mot de passe d'au moins 8 caractères.", ""] },
    { why: "one letter: singular", keys: ["é"], want: ["Encore un peu court : 1 caractère sur 8 minimum.", "bad"] },
    { why: "seven accented letters: plural, counted as letters", keys: ["à", "è", "ù", "ç", "ô", "î"],
      want: ["Encore un peu court : 7 caractères sur 8 minimum.", "bad"] },
    { why: "the eighth with the confirmation empty", keys: ["ë"], want: ["C'est bon. Retapez-le dans le second champ.", ""] },
    { why: "the same in the confirmation", keys: ["Tab", "Tab", ..."éàèùçôîë"],
      want: ["✓ Les deux mots de passe sont identiques.", "good"] },
    { why: "one letter less", keys: ["Backspace"], want: ["Les deux mots de passe ne correspondent pas encore.", "bad"] },
  ];
  for (const step of steps) {
    for (const key of step.keys) {
      if (key.length > 1) await page.keyboard.press(key);
      else await page.keyboard.type(key);
    }
    const [text, look, after] = await hint();
    assert.deepEqual([text, look], step.want, step.why);
    assert.equal(after, "pw2", "the hint follows the second field's label");
  }
  assert.equal(await focused(page), "pw2");

  // "Afficher" switches both fields and gives the focus back to its field.
  await page.keyboard.press("Tab");
  assert.equal(await focused(page), "Afficher");
  const fields = () => page.evaluate(() => ({
    types: [...document.querySelectorAll("#modalBody input")].map((i) => i.type),
    buttons: [...document.querySelectorAll(".pw-show")].map((b) => `${b.textContent}/${b.getAttribute("aria-label")}`),
  }));
  await page.keyboard.press("Enter");
  assert.deepEqual(await fields(), { types: ["text", "text"], buttons: ["Masquer/Masquer le mot de passe", "Masquer/Masquer le mot de passe"] });
  assert.equal(await focused(page), "pw2");
  await suite.shot(page, "password-aids");
  await page.keyboard.press("Tab");
  await page.keyboard.press("Enter");
  assert.deepEqual(await fields(), { types: ["password", "password"], buttons: ["Afficher/Afficher le mot de passe", "Afficher/Afficher le mot de passe"] });

  // Tab stays inside: after the last button comes the first field again.
  await page.focus("#modalActions .btn.primary");
  await page.keyboard.press("Tab");
  assert.equal(await focused(page), "pw1");
  await page.keyboard.press("Shift+Tab");
  assert.equal(await focused(page), "Enregistrer");
  // A stay-open action keeps it; the other closes it and the focus returns.
  await page.keyboard.press("Enter");
  assert.equal(await page.locator("#modal").isVisible(), true);
  await page.getByRole("button", { name: "Annuler" }).click();
  assert.equal(await page.locator("#modal").isVisible(), false);
  assert.equal(await page.evaluate(() => document.getElementById("modalBody").innerHTML), "", "typed passwords stay in the page");
  assert.equal(await focused(page), "btnRestore");
  assert.deepEqual(problems, []);
});

test("a field the user moved to keeps the focus and what is typed there when the dialog's timers run late", async () => {
  // The page's timers run only when the test moves the clock: as on a
  // loaded machine, what a dialog set going when it showed comes after the
  // user has already reached another field.
  const { page, problems } = await suite.open({ clock: "paused" });
  const table = "/tmp/contrat-pseudonymise-table.vqtable";
  const cases = [
    { why: "the table's password, typed again in the confirmation", open: () => { saveEncryptedTable("/tmp/lot"); },
      start: "pwFirst", to: "pwSecond", typed: ["", "mot-de-passe"] },
    { why: "a table's password under the pasted text", open: (t) => { restoreText(t); },
      start: "rText", to: "rPw", typed: ["", "mot-de-passe"] },
    { why: "a document's restore, the output's name to change", open: (t) => { restoreDocument("/tmp/contrat-pseudonymise.pdf", t); },
      start: "rPw", to: "rChange", typed: ["", ""] },
  ];
  for (const c of cases) {
    await page.evaluate(c.open, table);
    assert.equal(await focused(page), c.start, `${c.why}: the dialog opens on its first field`);
    await page.focus(`#${c.to}`);
    await page.clock.runFor(2000);
    await page.keyboard.type("mot-de-passe");
    const after = await page.evaluate(({ start, to }) => ({
      focus: document.activeElement.id,
      values: [start, to].map((id) => document.getElementById(id).value),
    }), { start: c.start, to: c.to });
    assert.deepEqual(after, { focus: c.to, values: c.typed }, c.why);
    await page.evaluate(() => closeModal());
  }
  assert.deepEqual(problems, []);
});

test("dialog actions: one run per click, and a dialog shown by a handler stays", async () => {
  const { page } = await suite.open();
  await page.evaluate(() => {
    window.runs = 0;
    window.release = null;
    modal("<h3>Export</h3>", [{ label: "Exporter", primary: true, handler: () => {
      window.runs++;
      return new Promise((resolve) => { window.release = resolve; });
    } }]);
  });
  const button = page.locator("#modalActions").getByRole("button", { name: "Exporter" });
  await button.click();
  await button.click();
  await page.keyboard.press("Enter");
  assert.equal(await page.evaluate(() => window.runs), 1, "a second click started the action again");
  await page.evaluate(() => window.release());
  await page.waitForFunction(() => document.getElementById("modal").hidden);

  // The handler answers with a dialog of its own: that one is not closed.
  await page.evaluate(() => {
    modal("<h3>Première</h3>", [{ label: "Suivant", primary: true, handler: async () => {
      modal("<h3>Seconde</h3>", [{ label: "Fermer", primary: true }]);
    } }]);
  });
  await page.getByRole("button", { name: "Suivant" }).click();
  assert.equal(await page.getByRole("dialog", { name: "Seconde" }).count(), 1);
  await page.getByRole("button", { name: "Fermer" }).click();
  assert.equal(await page.locator("#modal").isVisible(), false);
});

test("the confirmation of a forced export, for one and for three documents in both modes", async () => {
  const { page } = await suite.open();
  const cases = [
    { mode: "masquer", n: 1, click: "Revenir au document", answer: false,
      lead: "La vérification a retrouvé des informations que vous avez demandé de masquer :",
      end: "Par sécurité, le fichier n'a pas été créé." },
    { mode: "masquer", n: 3, click: "Exporter quand même", answer: true,
      lead: "La vérification a retrouvé dans 3 document(s) des informations que vous avez demandé de masquer :",
      end: "Par sécurité, ces fichiers n'ont pas été créés." },
    { mode: "pseudonymiser", n: 1, click: "Exporter quand même", answer: true,
      lead: "La vérification a retrouvé des informations que vous avez demandé de remplacer :",
      end: "Par sécurité, le fichier n'a pas été créé." },
    { mode: "pseudonymiser", n: 3, click: "Revenir au document", answer: false,
      lead: "La vérification a retrouvé dans 3 document(s) des informations que vous avez demandé de remplacer :",
      end: "Par sécurité, ces fichiers n'ont pas été créés." },
  ];
  for (const c of cases) {
    await page.evaluate(({ mode, n }) => {
      state.mode = mode;
      window.answer = confirmForce(["« Dupont » (page 1)", "« <b>Durand</b> » (page 2)"], n === 1 ? undefined : n);
    }, c);
    const shown = await page.evaluate(() => ({
      heading: document.querySelector("#modalBody h3").textContent,
      paragraphs: [...document.querySelectorAll("#modalBody p")].map((p) => p.textContent),
      note: document.querySelector("#modalBody .note").innerText,
      bold: document.querySelector("#modalBody p b").textContent,
      buttons: [...document.querySelectorAll("#modalActions .btn")].map((b) => `${b.textContent}:${b.className}`),
      focus: document.activeElement.textContent,
    }));
    const why = `${c.mode}, ${c.n}`;
    assert.equal(shown.heading, "Des données sont encore présentes", why);
    assert.equal(shown.paragraphs[0], c.lead, why);
    assert.equal(shown.paragraphs[1], c.end + " Vous pouvez revenir au document pour compléter la sélection, ou " +
      "exporter quand même : ces informations resteront lisibles dans le nouveau fichier.", why);
    assert.equal(shown.note, "« Dupont » (page 1)\n« <b>Durand</b> » (page 2)", why);
    assert.equal(shown.bold, "ces informations resteront lisibles");
    assert.deepEqual(shown.buttons, ["Revenir au document:btn primary", "Exporter quand même:btn danger"]);
    assert.equal(shown.focus, "Revenir au document", "the focus goes to the primary button");
    if (c.n === 3 && c.mode === "masquer") await suite.shot(page, "force-export");
    await page.getByRole("button", { name: c.click }).click();
    assert.equal(await page.evaluate(() => window.answer), c.answer, why);
    assert.equal(await page.locator("#modal").isVisible(), false);
  }
});

test("the error dialog keeps line breaks and shows markup as text", async () => {
  const { bridge } = suite;
  const { page, problems } = await suite.open();
  const cases = [
    { why: "a message with a problem per line", text: "Export impossible.\n\nDétail : disque plein\nsecond problème" },
    { why: "markup from a command stays text", text: "<img src=x onerror=alert(1)>\"'&" },
  ];
  const logBefore = JSON.parse((await bridgeFetch(bridge, "/test/dialog-log")).bytes.toString());
  for (const c of cases) {
    await page.evaluate((text) => { errorModal("Impossible d'ouvrir ce document", text); }, c.text);
    const dialog = page.getByRole("alertdialog", { name: "Impossible d'ouvrir ce document" });
    assert.equal(await dialog.count(), 1, c.why);
    const shown = await page.evaluate(() => {
      const pre = document.querySelector("#modalBody pre");
      return {
        text: pre.textContent,
        lines: Math.round(pre.clientHeight / parseFloat(getComputedStyle(pre).lineHeight || "19")),
        elements: document.querySelectorAll("#modalBody *").length,
        images: document.querySelectorAll("img").length,
        button: document.activeElement.textContent,
      };
    });
    assert.equal(shown.text, c.text, c.why);
    assert.equal(shown.elements, 2, `${c.why}: only the heading and the text block`);
    assert.equal(shown.images, 1, `${c.why}: no image but the toolbar's`);
    assert.equal(shown.button, "Fermer");
    if (c.text.includes("\n")) {
      assert.ok(shown.lines >= 4, `${c.why}: ${shown.lines} lines shown`);
      await suite.shot(page, "error-dialog");
    }
    await page.keyboard.press("Enter");
    assert.equal(await page.locator("#modal").isVisible(), false);
  }
  const logAfter = JSON.parse((await bridgeFetch(bridge, "/test/dialog-log")).bytes.toString());
  assert.equal(logAfter.length, logBefore.length, "no alert ran");
  assert.deepEqual(problems, []);
});

test("a long toast is cut at 137 characters and goes 3.2 seconds after the latest one", async () => {
  const { page } = await suite.open({ clock: true });
  // The page's time moves only when the test says so.
  await page.clock.pauseAt(new Date(Date.now() + 60000));
  const text = "Les documents ont été ouverts. ".repeat(5).slice(0, 150);
  assert.equal(text.length, 150);
  const shown = () => page.evaluate(() => {
    const t = document.getElementById("toast");
    return t.getClientRects().length > 0 ? t.textContent : null;
  });
  await page.evaluate((t) => toast(t), text);
  const cut = await shown();
  assert.equal(cut, text.slice(0, 137) + "…");
  assert.equal(await page.getByRole("status").textContent(), cut);
  await suite.shot(page, "toast");
  await page.clock.runFor(3000);
  assert.equal(await shown(), cut);
  await page.evaluate(() => toast("3 documents ouverts."));
  await page.clock.runFor(3000);
  assert.equal(await shown(), "3 documents ouverts.", "a new message restarts the delay");
  await page.clock.runFor(300);
  assert.equal(await shown(), null);
  // A short text is left whole; an emoji is never cut in half.
  await page.evaluate(() => toast("x".repeat(136) + "📄📄📄📄📄"));
  assert.equal(await shown(), "x".repeat(136) + "…");
});

test("busy: while a slow command runs, nothing behind the overlay takes a key or a click", async () => {
  const work = mkdtempSync(path.join(tmpdir(), "vq-ui-busy-"));
  try {
    const scan = path.join(work, "scan.pdf");
    execFileSync("python3", [process.env.VQ_SCAN_MAKER, "4", scan, "30", "200"]);
    const { page, problems } = await suite.open();
    // The opening is held back until the checks behind the overlay are
    // done, so it is still running whatever the machine's speed.
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    await page.route("**/invoke", async (route) => {
      if (JSON.parse(route.request().postData()).name === "ouvrir_document") await held;
      return route.continue();
    });
    await page.evaluate(() => {
      window.keysBehind = [];
      document.addEventListener("keydown", (e) => window.keysBehind.push(e.key));
      document.getElementById("btnOpen2").addEventListener("click", () => window.keysBehind.push("click"));
      modal("<h3>Ouverture</h3><p>Les documents choisis s'ouvrent.</p>", [{ label: "Fermer", primary: true }]);
    });
    await page.evaluate((p) => {
      busy("Lecture du texte des pages scannées…");
      window.done = false;
      window.opening = vq.invoke("ouvrir_document", { path: p, termes: [] })
        .then((r) => ({ ok: r.analysis.ocr_pages.length }), (e) => ({ err: e }))
        .finally(() => { window.done = true; });
    }, scan);
    const during = await page.evaluate(() => {
      const button = document.querySelector("#modalActions .btn");
      const r = button.getBoundingClientRect();
      const top = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
      return {
        top: top.closest("#busy") ? "busy" : top.id || top.className,
        busyAbove: Number(getComputedStyle(document.getElementById("busy")).zIndex) >
          Number(getComputedStyle(document.getElementById("modal")).zIndex),
        inert: ["modal", "tabs"].map((id) => document.getElementById(id).closest("[inert]") !== null),
        text: document.getElementById("busyText").textContent,
        exposed: isBusy() && document.body.getAttribute("aria-busy") === "true",
        spinner: document.querySelector("#busy .spinner").getAnimations().map((a) =>
          `${a.animationName} ${a.playState} ${a.effect.getTiming().duration} ${a.effect.getTiming().iterations}`),
      };
    });
    assert.deepEqual(during, { top: "busy", busyAbove: true, inert: [true, true],
      text: "Lecture du texte des pages scannées…", exposed: true, spinner: ["spin running 800 Infinity"] });
    await suite.shot(page, "busy-over-dialog");
    for (let i = 0; i < 6; i++) {
      await page.keyboard.press("Tab");
      const at = await focused(page);
      assert.ok(["body", "busy"].includes(at), `Tab reached ${at} behind the overlay`);
    }
    await page.keyboard.press("Enter");
    await page.keyboard.press("Control+o");
    await page.mouse.click(660, 490);
    assert.deepEqual(await page.evaluate(() => window.keysBehind), [], "a key or a click acted behind the overlay");
    assert.equal(await page.evaluate(() => window.done), false, "the command was still running");
    release();

    const result = await page.evaluate(() => window.opening);
    assert.deepEqual(result, { ok: 4 });
    await page.evaluate(() => busy());
    assert.equal(await focused(page), "Fermer", "the focus is back in the dialog");
    assert.deepEqual(await page.evaluate(() => ["modal", "tabs"].map((id) => document.getElementById(id).inert)),
      [false, true]);
    await page.keyboard.press("Enter");
    assert.equal(await page.evaluate(() => document.querySelectorAll("[inert]").length), 0);
    // Calls do not nest: one busy() hides what two calls showed.
    await page.evaluate(() => { busy("a"); busy("b"); busy(); });
    assert.equal(await page.locator("#busy").isVisible(), false);
    assert.deepEqual(problems, []);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});
