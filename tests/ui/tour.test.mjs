// The guided tours: when they start, their steps, how the card is placed,
// the keys, and the seen marks.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startSuite } from "./harness.mjs";
import { fakeDocument, record } from "./pagekit.mjs";

let suite;
before(async () => { suite = await startSuite(); });
after(async () => { await suite?.stop(); });

const running = (page) => page.evaluate(() => (tour ? { kind: tour.kind, index: tour.index, n: tour.steps.length } : null));
const cardTitle = (page) => page.locator(".tour-card h3").textContent();
const marks = (page) => page.evaluate(() => [localStorage.getItem("vq.visite.accueil"), localStorage.getItem("vq.visite.document")]);

test("the welcome tour shows 400 ms after a fresh start, unless a document shows by then", async () => {
  const { page } = await suite.open({ tour: true, clock: "paused" });
  await page.clock.runFor(390);
  assert.equal(await running(page), null);
  await page.clock.runFor(20);
  assert.deepEqual(await running(page), { kind: "accueil", index: 0, n: 5 });
  assert.equal(await cardTitle(page), "Bienvenue dans Velmorandique");
  assert.match(await page.locator(".tour-card").textContent(), /Tout reste sur cet ordinateur/);
  assert.equal(await page.evaluate(() => document.activeElement.textContent), "Suivant");
  assert.equal(await page.evaluate(() => document.querySelector(".tour").classList.contains("dim")), true);

  const second = await suite.open({ tour: true, clock: "paused" });
  await second.page.clock.runFor(100);
  await fakeDocument(second.page);
  await second.page.clock.runFor(400);
  assert.equal(await running(second.page), null);
});

test("keys, buttons and the seen mark: finished or skipped marks it, replaced does not", async () => {
  const { page } = await suite.open({ tour: true });
  await page.waitForFunction(() => tour !== null);
  await page.keyboard.press("ArrowRight");
  assert.equal(await cardTitle(page), "Un ou plusieurs documents");
  assert.match(await page.locator(".tour-step").textContent(), /^Visite guidée · 2 \/ 5/);
  assert.equal(await page.locator(".tour-dots i.on").count(), 1);
  await page.keyboard.press("ArrowLeft");
  assert.equal(await cardTitle(page), "Bienvenue dans Velmorandique");
  await page.keyboard.press("ArrowLeft");
  assert.equal((await running(page)).index, 0, "no step before the first");
  // Replacing the running tour marks nothing.
  await page.locator("#lnkTour").evaluate((el) => el.click());
  assert.deepEqual(await marks(page), [null, null]);
  await page.keyboard.press("Escape");
  assert.equal(await running(page), null);
  assert.deepEqual(await marks(page), ["1", null]);

  // Walked to the last step: its primary action, the skip "Plus tard", no "Suivant".
  await page.evaluate(() => localStorage.clear());
  await page.locator("#btnHelp").click();
  for (let i = 0; i < 4; i++) await page.locator(".tour-card").getByRole("button", { name: "Suivant" }).click();
  const foot = await page.locator(".tour-foot button").allTextContents();
  assert.deepEqual(foot, ["Plus tard", "Précédent", "Ouvrir l'exemple"]);
  assert.equal(await page.evaluate(() => document.activeElement.textContent), "Ouvrir l'exemple");
  await page.locator(".tour-card").getByRole("button", { name: "Plus tard" }).click();
  assert.deepEqual(await marks(page), ["1", null]);
});

test("the storage refusing the marks offers the tour again", async () => {
  const { page } = await suite.open({
    tour: true,
    before: [() => {
      Storage.prototype.getItem = () => { throw new Error("refusé"); };
      Storage.prototype.setItem = () => { throw new Error("refusé"); };
    }],
  });
  await page.waitForFunction(() => tour !== null);
  await page.keyboard.press("Escape");
  await page.reload();
  await page.waitForFunction(() => tour !== null);
});

test("Ouvrir l'exemple runs the document tour from its first step", async () => {
  const { page } = await suite.open({ tour: true });
  await page.waitForFunction(() => tour !== null);
  await page.evaluate(() => {
    globalThis.openExample = async () => {
      state.tabs = [{ id: 7, terms: [] }];
      state.active = 7;
      state.doc = { name: "Exemple fictif.pdf", sample: true };
      state.analysis = { format: "pdf", detections: [] };
      $("empty").hidden = true;
      $("sidebar").hidden = false;
      // The opening itself started the document tour and moved it on.
      runTour(documentSteps(), "document");
      showStep(3);
      return { id: 7 };
    };
  });
  for (let i = 0; i < 4; i++) await page.keyboard.press("ArrowRight");
  await page.locator(".tour-card").getByRole("button", { name: "Ouvrir l'exemple" }).click();
  await page.waitForFunction(() => tour && tour.kind === "document");
  const at = await running(page);
  assert.equal(at.kind, "document");
  assert.equal(await page.evaluate(() => tour.steps[tour.index].title), await page.evaluate(() => {
    const first = tour.steps.findIndex((s) => !s.target || targetVisible(findTarget(s)));
    return tour.steps[first].title;
  }));
  assert.equal((await marks(page))[0], "1");
  // The sample's last step speaks of the sample.
  assert.match(await page.evaluate(() => tour.steps.at(-1).content), /À vous de jouer/);
});

test("the document tour: 14 steps, 15 with the thumbnails, Table… skipped in mode masquer", async () => {
  const { page } = await suite.open();
  await record(page, ["renderAll", "applyTerms"]);
  await fakeDocument(page);
  const count = await page.evaluate(() => documentSteps().length);
  assert.equal(count, 14);
  const withThumbs = await page.evaluate(() => {
    $("thumbs").hidden = false;
    $("thumbs").style.minWidth = "120px";
    $("thumbs").style.minHeight = "200px";
    const steps = documentSteps();
    $("thumbs").hidden = true;
    return { n: steps.length, eleventh: steps[10].title };
  });
  assert.deepEqual(withThumbs, { n: 15, eleventh: "Les pages" });
  const variants = await page.evaluate(() => {
    const text = documentSteps()[4].content;
    state.analysis.format = "pdf";
    const pdf = documentSteps()[4].content;
    state.analysis.format = "txt";
    return { text, pdf };
  });
  assert.doesNotMatch(variants.text, /dessinez un cadre/);
  assert.match(variants.pdf, /dessinez un cadre/);

  await page.locator("#btnHelp").click();
  const titles = [];
  while (await running(page)) {
    titles.push(await cardTitle(page));
    await page.keyboard.press("ArrowRight");
  }
  assert.ok(!titles.includes("La table de correspondance"), titles.join(", "));
  assert.ok(titles.includes("Masquer ou pseudonymiser"));
  assert.deepEqual(await marks(page), ["1", "1"]);
});

test("going back to a first step whose target is hidden shows it centred and dimmed", async () => {
  const { page } = await suite.open();
  await page.evaluate(() => {
    runTour([
      { target: "#tabs", title: "Un", content: "<p>un</p>" },
      { target: "#btnRestore", title: "Deux", content: "<p>deux</p>" },
      { target: "#btnHelp", title: "Trois", content: "<p>trois</p>" },
    ], "accueil");
  });
  assert.equal(await cardTitle(page), "Deux", "the hidden first step is skipped forward");
  await page.keyboard.press("ArrowLeft");
  const look = await page.evaluate(() => {
    const card = document.querySelector(".tour-card");
    const box = card.getBoundingClientRect();
    return { title: card.querySelector("h3").textContent, center: card.classList.contains("center"),
      dim: document.querySelector(".tour").classList.contains("dim"), spot: document.querySelector(".tour-spot").hidden,
      middle: Math.round(box.left + box.width / 2), half: Math.round(innerWidth / 2) };
  });
  const { middle, half, ...shown } = look;
  assert.deepEqual(shown, { title: "Un", center: true, dim: true, spot: true });
  assert.ok(Math.abs(middle - half) <= 1, `${middle} against ${half}`);
});

test("a card taller than the window stays 12 px from the top and scrolls", async () => {
  const { page } = await suite.open({ viewport: { width: 1000, height: 420 } });
  await page.evaluate(() => {
    runTour([{ target: "#btnRestore", title: "Long", content: "<p>ligne</p>".repeat(60) }], "accueil");
  });
  const look = await page.evaluate(() => {
    const card = document.querySelector(".tour-card");
    const box = card.getBoundingClientRect();
    return { top: box.top, bottom: box.bottom, scrolls: card.scrollHeight > card.clientHeight };
  });
  assert.equal(look.top, 12);
  assert.ok(look.bottom <= 420 - 12 + 0.5, String(look.bottom));
  assert.equal(look.scrolls, true);
});

test("the card goes under, beside or above its target", async () => {
  const { page } = await suite.open();
  await page.evaluate(() => {
    const low = document.createElement("div");
    low.id = "lowTarget";
    Object.assign(low.style, { position: "fixed", left: "20px", right: "20px", bottom: "10px", height: "150px", background: "#eee" });
    document.body.append(low);
  });
  const where = async (target) => {
    await page.evaluate((t) => runTour([{ target: t, title: "Ici", content: "<p>Une étape.</p>" }], "accueil"), target);
    return page.evaluate(() => {
      const card = document.querySelector(".tour-card").getBoundingClientRect();
      const spot = document.querySelector(".tour-spot").getBoundingClientRect();
      return { card, spot };
    });
  };
  const under = await where("#btnRestore");
  assert.equal(Math.round(under.card.top), Math.round(under.spot.bottom + 14));
  await suite.shot(page, "tour-under");
  const beside = await where("#drop");
  const right = Math.round(beside.card.left) === Math.round(beside.spot.right + 14);
  const left = Math.round(beside.card.right) === Math.round(beside.spot.left - 14);
  assert.ok(right || left, JSON.stringify(beside));
  assert.equal(Math.round(beside.card.top), Math.round(beside.spot.top));
  await suite.shot(page, "tour-beside");
  const above = await where("#lowTarget");
  assert.equal(Math.round(above.card.bottom), Math.round(above.spot.top - 14));
  await suite.shot(page, "tour-above");
});
