// The Document block (type, sub-type, profession, its fields, date parts)
// and the settings dialog (own details and fields, mode at start, update
// check), over the real catalogues of the back end.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startSuite } from "./harness.mjs";
import { calls, clearCalls, fakeDocument, record } from "./pagekit.mjs";

let suite;
before(async () => { suite = await startSuite(); });
after(async () => { await suite?.stop(); });

async function ready(page) {
  await page.waitForFunction(() => DOCTYPES.length > 0 && $("docType").options.length > 0);
}

// A family with two sub-types or more, and a profession whose fields carry words.
async function picks(page) {
  return page.evaluate(() => {
    const family = DOCTYPES.find((f) => f.subtypes.length > 1);
    const job = PROFESSIONS.find((p) => p.fields.some((f) => f.mots !== ""));
    return { family, job, field: job.fields.find((f) => f.mots !== "") };
  });
}

async function lastToast(page) {
  await page.waitForFunction(() => !$("toast").hidden);
  return page.locator("#toast").textContent();
}

test("stored choices the catalogues no longer hold read as automatic", async () => {
  const { page, problems } = await suite.open({
    before: [() => { localStorage.setItem("vq.profil", "metier-disparu"); localStorage.setItem("vq.doctype", "type-disparu"); }],
  });
  await ready(page);
  const got = await page.evaluate(() => ({ profile: state.profile, docType: state.docType, shown: $("profile").value }));
  assert.deepEqual(got, { profile: "auto", docType: "auto", shown: "auto" });
  assert.deepEqual(problems, []);
});

test("a failing catalogue leaves both lists empty and the page working", async () => {
  const { page, problems } = await suite.open();
  await page.route("**/invoke", async (route) => {
    if (JSON.parse(route.request().postData()).name === "profils") {
      await route.fulfill({ status: 422, contentType: "text/plain; charset=utf-8", body: "Catalogue indisponible." });
    } else {
      await route.continue();
    }
  });
  await page.reload();
  await page.evaluate(() => cataloguesLoaded);
  const got = await page.evaluate(() => ({ p: PROFESSIONS.length, d: DOCTYPES.length, options: $("docType").options.length }));
  assert.deepEqual(got, { p: 0, d: 0, options: 0 });
  await page.locator("#btnSettings").click();
  await page.getByRole("heading", { name: "Paramètres" }).waitFor();
  assert.deepEqual(problems, []);
});

test("recognised type under automatic, and choosing a family", async () => {
  const { page } = await suite.open();
  await ready(page);
  const { family } = await picks(page);
  const second = family.subtypes[1];
  await record(page, ["applyTerms", "renderAll"]);
  await fakeDocument(page, { classification: { sous_type: second.id, profil: null } });
  await page.evaluate(() => { state.docType = "auto"; renderDocBlock(); });
  await page.locator("#docToggle").click();

  const shown = await page.evaluate(() => ({
    first: $("docType").options[0].textContent,
    subDisabled: $("docSub").disabled,
    sub: $("docSub").value,
    title: $("docSub").title,
    auto: $("docAuto").textContent,
  }));
  assert.deepEqual(shown, {
    first: "Automatique — " + family.label, subDisabled: true, sub: second.id,
    title: "Reconnu automatiquement : choisissez un type pour le changer", auto: "reconnu automatiquement",
  });

  // A family chosen selects its first sub-type; the notice comes after the re-analysis.
  await page.evaluate(() => {
    window.calls = [];
    globalThis.applyTerms = () => new Promise((resolve) => { window.finishAnalysis = resolve; window.calls.push(["applyTerms"]); });
  });
  await page.locator("#docType").selectOption(family.id);
  await page.waitForFunction(() => typeof window.finishAnalysis === "function");
  assert.equal(await page.evaluate(() => $("toast").hidden), true, "no notice before the re-analysis ends");
  await page.evaluate(() => window.finishAnalysis());
  assert.equal(await lastToast(page), `Type « ${family.label} » : choisissez le sous-type.`);
  const after = await page.evaluate(() => ({ stored: localStorage.getItem("vq.doctype"), sub: $("docSub").value, disabled: $("docSub").disabled, auto: $("docAuto").textContent }));
  assert.deepEqual(after, { stored: family.subtypes[0].id, sub: family.subtypes[0].id, disabled: false, auto: "" });
});

test("date parts: letters kept in order, the résumé and the hint follow", async () => {
  const { page } = await suite.open();
  await ready(page);
  await record(page, ["applyTerms", "renderAll"]);
  await fakeDocument(page);
  await page.locator("#docToggle").click();
  const birth = (part) => page.locator(`#dateParts .dp[data-row="N"][data-part="${part}"]`);
  const steps = [
    { click: "m", stored: "ja", hint: "Naissance : le jour et l'année ;" },
    { click: "j", stored: "a", hint: "Naissance : l'année ;" },
    { click: "a", stored: "", hint: "Naissance : rien ;",
      line: "Type non précisé · éléments communs · dates de naissance non masquées, autres entières" },
    { click: "m", stored: "m", hint: "Naissance : le mois ;" },
    { click: "j", stored: "jm", hint: "Naissance : le jour et le mois ;" },
  ];
  for (const s of steps) {
    await birth(s.click).click();
    const got = await page.evaluate(() => ({ dates: JSON.parse(localStorage.getItem("vq.dates")), hint: $("datePartsHint").textContent }));
    assert.deepEqual(got.dates, { N: s.stored, A: "jma" }, `after ${s.click}`);
    assert.ok(got.hint.startsWith(s.hint), got.hint);
    if (s.line) assert.equal(await page.locator("#docLine").textContent(), s.line);
  }
  assert.equal(await page.locator("#docLine").textContent(),
    "Type non précisé · éléments communs · dates de naissance jour+mois, autres entières");
  assert.deepEqual(await Promise.all(["j", "m", "a"].map((p) => birth(p).getAttribute("aria-pressed"))), ["true", "true", "false"]);
});

test("profession fields switched off and on, with their words quoted", async () => {
  const { page } = await suite.open();
  await ready(page);
  const { job, field } = await picks(page);
  await record(page, ["applyTerms", "renderAll"]);
  await fakeDocument(page);
  await page.locator("#docToggle").click();
  await page.locator("#profile").selectOption(job.id);
  assert.equal(await lastToast(page), `Métier « ${job.label} » : ses éléments sont recherchés.`);
  const chip = page.locator("#fieldChips .elem", { hasText: field.label }).first();
  const text = `${field.label} · ${field.mots}`;
  await chip.click();
  assert.equal(await lastToast(page), `« ${text} » n'est plus recherché.`);
  assert.equal(await page.evaluate(() => localStorage.getItem("vq.champs_off")), field.code);
  assert.match(await chip.getAttribute("class"), /\boff\b/);
  await chip.click();
  assert.equal(await lastToast(page), `« ${text} » est recherché.`);
  assert.equal(await page.evaluate(() => localStorage.getItem("vq.champs_off")), "");
  assert.equal((await calls(page)).filter((c) => c[0] === "applyTerms").length, 3);
  await suite.shot(page, "document-block");
});

test("without a document a change is stored and drawn, with no notice nor analysis", async () => {
  const { page } = await suite.open();
  await ready(page);
  const { job } = await picks(page);
  await record(page, ["applyTerms"]);
  // The block may be drawn while no document shows (the panel is then hidden).
  await page.evaluate((id) => { $("profile").value = id; $("profile").dispatchEvent(new Event("change")); }, job.id);
  await page.waitForTimeout(200);
  const got = await page.evaluate(() => ({ stored: localStorage.getItem("vq.profil"), toast: $("toast").hidden, hint: $("profileHint").textContent }));
  assert.equal(got.stored, job.id);
  assert.equal(got.toast, true);
  assert.equal(got.hint, job.summary);
  assert.deepEqual(await calls(page), []);
});

test("the block folds and unfolds, its state stored", async () => {
  const { page } = await suite.open();
  await ready(page);
  await fakeDocument(page);
  const look = () => page.evaluate(() => ({ body: !$("docBody").hidden, line: !$("docLine").hidden,
    expanded: $("docToggle").getAttribute("aria-expanded"), caret: $("docToggle").querySelector(".caret").textContent,
    stored: localStorage.getItem("vq.bloc_document") }));
  assert.deepEqual(await look(), { body: false, line: true, expanded: "false", caret: "▸", stored: null });
  await page.locator("#docToggle").click();
  assert.deepEqual(await look(), { body: true, line: false, expanded: "true", caret: "▾", stored: "ouvert" });
  await page.locator("#docToggle").click();
  assert.deepEqual(await look(), { body: false, line: true, expanded: "false", caret: "▸", stored: "ferme" });
});

test("settings dialog: fields checked, details and fields stored, applied to the shown document", async () => {
  const { page } = await suite.open();
  await ready(page);
  await page.locator("#btnSettings").click();
  const dialog = page.locator("#modal");
  await dialog.getByRole("heading", { name: "Paramètres" }).waitFor();
  assert.equal(await dialog.locator(".set-card").count(), 4);
  assert.match(await dialog.textContent(), /Version installée : \d+\.\d+\.\d+ · Linux\./);
  assert.equal(await dialog.locator("#champsList").textContent(), "Aucun champ pour l'instant.");

  // A half-filled row: the error, and nothing stored.
  await dialog.locator("#setNom").fill("  Dupont  ");
  await dialog.getByRole("button", { name: "+ Ajouter un champ" }).click();
  assert.equal(await page.evaluate(() => document.activeElement.placeholder), "Libellé (ex. Numéro client)");
  await page.keyboard.type("Numéro client");
  await dialog.getByRole("button", { name: "Enregistrer ces réglages" }).click();
  assert.equal(await dialog.locator("#setResult").textContent(), "Chaque champ a besoin d'un libellé et d'un mot.");
  assert.match(await dialog.locator("#setResult").getAttribute("class"), /\berr\b/);
  assert.deepEqual(await page.evaluate(() => [localStorage.getItem("vq.moi"), localStorage.getItem("vq.champs")]), [null, null]);

  // Completed, plus a row left empty, which is dropped; a shown document is re-analysed.
  await dialog.getByPlaceholder("Mot qui précède (ex. client)").fill("client");
  await dialog.getByRole("button", { name: "+ Ajouter un champ" }).click();
  await dialog.locator('input[name="setMode"][value="pseudonymiser"]').check();
  await dialog.locator("#setConseil").uncheck();
  await record(page, ["applyTerms", "renderAll"]);
  await fakeDocument(page);
  await dialog.getByRole("button", { name: "Enregistrer ces réglages" }).click();
  assert.equal(await dialog.locator("#setResult").textContent(), "Réglages enregistrés et appliqués au document ouvert.");
  const stored = await page.evaluate(() => ({
    moi: JSON.parse(localStorage.getItem("vq.moi")), champs: JSON.parse(localStorage.getItem("vq.champs")),
    mode: localStorage.getItem("vq.mode_defaut"), conseil: localStorage.getItem("vq.conseil"),
    tip: $("tip").hidden, current: state.mode, terms: personalTerms(),
  }));
  assert.deepEqual(stored.moi, { prenom: "", nom: "Dupont", societe: "", adresse: "", telephone: "", email: "" });
  assert.deepEqual(stored.champs, [{ libelle: "Numéro client", mot: "client" }]);
  assert.equal(stored.mode, "pseudonymiser");
  assert.equal(stored.current, "masquer", "the mode at start waits for the next start");
  assert.equal(stored.conseil, "0");
  assert.equal(stored.tip, true);
  assert.ok(stored.terms.includes("champ\u001fNuméro client|client"));
  assert.deepEqual((await calls(page)).map((c) => c[0]), ["applyTerms"]);
  await suite.shot(page, "settings-dialog");

  // "Fermer" drops what was not saved; the dialog shows the stored values again.
  await dialog.locator("#setNom").fill("Autre");
  await dialog.getByRole("button", { name: "Fermer" }).click();
  await page.locator("#btnSettings").click();
  assert.equal(await dialog.locator("#setNom").inputValue(), "Dupont");
  assert.equal(await dialog.locator('input[name="setMode"]:checked').getAttribute("value"), "pseudonymiser");

  // The mode at start applies at the next start.
  await page.reload();
  await ready(page);
  assert.equal(await page.evaluate(() => state.mode), "pseudonymiser");
});

test("update check: progress, newer version with notes as text, download link, no news, failure", async () => {
  const { page } = await suite.open();
  await ready(page);
  let answer;
  const opened = [];
  let release;
  await page.route("**/invoke", async (route) => {
    const body = JSON.parse(route.request().postData());
    if (body.name === "verifier_mises_a_jour") {
      await new Promise((resolve) => { release = resolve; });
      if (answer.err) await route.fulfill({ status: 422, contentType: "text/plain; charset=utf-8", body: answer.err });
      else await route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(answer) });
    } else if (body.name === "ouvrir_lien") {
      opened.push(body.args);
      await route.fulfill({ status: 200, contentType: "application/json", body: "null" });
    } else {
      await route.continue();
    }
  });
  await page.locator("#btnSettings").click();
  const button = page.getByRole("button", { name: "Rechercher une mise à jour" });
  const out = page.locator("#updOut");
  const check = async (value) => {
    answer = value;
    release = null;
    await button.click();
    await page.waitForFunction(() => $("updOut").textContent === "Recherche…");
    assert.equal(await button.isDisabled(), true);
    while (!release) await new Promise((r) => setTimeout(r, 20));
    release();
    await page.waitForFunction(() => !$("updCheck").disabled);
  };

  await check({ message: "La version 0.7.0 est disponible.", nouvelle: true, disponible: "0.7.0",
    notes: "<b>Plus rapide</b> <img src=x>", telechargement: "https://exemple.invalid/telecharger" });
  assert.equal(await out.locator("div").first().textContent(), "La version 0.7.0 est disponible.");
  assert.match(await out.getAttribute("class"), /\bok\b/);
  assert.equal(await out.locator(".upd-notes").textContent(), "<b>Plus rapide</b> <img src=x>");
  assert.equal(await out.locator("b, img").count(), 0);
  await suite.shot(page, "settings-update");
  await out.getByRole("button", { name: "Télécharger la version 0.7.0" }).click();
  while (opened.length === 0) await new Promise((r) => setTimeout(r, 20));
  assert.deepEqual(opened, [{ url: "https://exemple.invalid/telecharger" }]);

  await check({ message: "Vous avez la dernière version.", nouvelle: false, disponible: "0.6.0", notes: "rien", telechargement: null });
  assert.equal(await out.textContent(), "Vous avez la dernière version.");
  assert.equal(await out.locator("button, .upd-notes").count(), 0);
  assert.doesNotMatch(await out.getAttribute("class"), /\bok\b/);

  await check({ err: "Serveur injoignable." });
  assert.equal(await out.textContent(), "Serveur injoignable.");
  assert.match(await out.getAttribute("class"), /\berr\b/);
});
