// The home screen, the layout of the window by measured boxes, and the look
// of detections in each view and mode.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startSuite } from "./harness.mjs";

let suite;
before(async () => { suite = await startSuite(); });
after(async () => { await suite?.stop(); });

test("home screen: the card, its texts, two links and three promises", async () => {
  const { page, problems } = await suite.open();
  const home = await page.evaluate(() => {
    const drop = document.getElementById("drop");
    const style = getComputedStyle(drop);
    const promises = [...document.querySelectorAll(".promises li")];
    return {
      title: document.title,
      lang: document.documentElement.lang,
      visible: drop.getClientRects().length > 0,
      border: `${style.borderTopStyle} ${style.borderTopWidth} ${style.borderTopColor}`,
      radius: style.borderTopLeftRadius,
      icon: drop.querySelector(".drop-icon").textContent,
      heading: drop.querySelector("h1").textContent,
      sub: document.getElementById("homeSub").textContent,
      open: document.getElementById("btnOpen2").textContent,
      links: [...drop.querySelectorAll(".home-links button")].map((b) => `${b.id}=${b.textContent}`),
      promises: promises.map((li) => li.textContent),
      ticks: promises.map((li) => {
        const tick = getComputedStyle(li, "::before");
        return `${tick.content} ${tick.color} ${tick.fontWeight}`;
      }),
      hiddenAtLoad: ["tabs", "thumbs", "sidebar", "panelToggle", "zoombar", "modal", "toast", "busy", "btnBatch",
        "btnTable"].filter((id) => document.getElementById(id).getClientRects().length > 0),
      exportDisabled: document.getElementById("btnExport").disabled,
      busyText: document.getElementById("busyText").textContent,
    };
  });
  assert.equal(home.title, "Velmorandique");
  assert.equal(home.lang, "fr");
  assert.ok(home.visible);
  assert.equal(home.border, "dashed 2px rgb(201, 207, 221)");
  assert.equal(home.radius, "16px");
  assert.equal(home.icon, "📄");
  assert.equal(home.heading, "Un ou plusieurs documents");
  assert.equal(home.sub, "Glissez vos fichiers dans ce cadre : chacun s'ouvre dans un onglet. Vérifiez les " +
    "informations repérées, puis créez les nouveaux fichiers en une seule fois. En mode Pseudonymiser, chaque " +
    "document a sa propre table de correspondance, protégée par un seul mot de passe.");
  assert.equal(home.open, "Ouvrir des documents…");
  assert.deepEqual(home.links, ["lnkExample=Essayer avec un exemple fictif", "lnkTour=Visite guidée"]);
  assert.deepEqual(home.promises, [
    "Traitement 100 % local : aucune donnée ne quitte cet ordinateur.",
    "Ce que vous cachez est vraiment effacé, et l'app le vérifie pour vous.",
    "Le document d'origine n'est jamais modifié.",
  ]);
  for (const tick of home.ticks) assert.equal(tick, "\"✓\" rgb(31, 138, 76) 700");
  assert.deepEqual(home.hiddenAtLoad, [], "shown at load although hidden");
  assert.ok(home.exportDisabled);
  assert.equal(home.busyText, "Traitement…");
  await suite.shot(page, "home");
  assert.deepEqual(problems, []);
});

test("toolbar: the two switches are labelled radio groups, the icon buttons have names", async () => {
  const { page } = await suite.open();
  const view = page.getByRole("radiogroup", { name: "Affichage" });
  const mode = page.getByRole("radiogroup", { name: "Mode d'export" });
  assert.equal(await view.getByRole("radio", { name: "Détecté", checked: true }).count(), 1);
  assert.equal(await view.getByRole("radio", { name: "Masqué", checked: false }).count(), 1);
  assert.equal(await mode.getByRole("radio", { name: "Masquer", checked: true }).count(), 1);
  assert.equal(await mode.getByRole("radio", { name: "Pseudonymiser", checked: false }).count(), 1);
  for (const name of ["Paramètres", "Visite guidée", "Restaurer…", "Exporter"]) {
    assert.equal(await page.locator("header").getByRole("button", { name, exact: true }).count(), 1, name);
  }
  // The focus ring is the accent.
  await page.keyboard.press("Tab");
  await page.keyboard.press("Tab");
  const ring = await page.evaluate(() => {
    const s = getComputedStyle(document.activeElement);
    return `${s.outlineStyle} ${s.outlineColor}`;
  });
  assert.equal(ring, "solid rgb(47, 85, 212)");
});

// Boxes of the main elements after `setup` ran in the page.
async function boxes(page, setup) {
  return page.evaluate((script) => {
    new Function(script)();
    const box = (sel) => {
      const el = document.querySelector(sel);
      const r = el.getBoundingClientRect();
      return el.getClientRects().length === 0 ? null : { x: r.x, y: r.y, w: r.width, h: r.height };
    };
    return {
      topbar: box(".topbar"),
      tabs: box("#tabs"),
      layout: box(".layout"),
      sidebar: box("#sidebar"),
      thumbs: box("#thumbs"),
      stage: box(".stage"),
      scroll: {
        w: document.documentElement.scrollWidth, h: document.documentElement.scrollHeight,
        vw: innerWidth, vh: innerHeight,
      },
    };
  }, setup);
}

test("layout by measured boxes", async () => {
  const { page } = await suite.open();
  const show = "for (const id of ['sidebar','thumbs']) document.getElementById(id).hidden = false;";
  const cases = [
    { why: "home: toolbar 56, main area the rest", setup: "", check: (b) => {
      assert.equal(b.topbar.h, 56);
      assert.deepEqual([b.layout.y, b.layout.h], [56, 860 - 56]);
      assert.equal(b.sidebar, null);
    } },
    { why: "shown panel: 380 at the left although last in the markup", setup: show, check: (b) => {
      assert.deepEqual([b.sidebar.x, b.sidebar.w, b.sidebar.h], [0, 380, 804]);
      assert.deepEqual([b.thumbs.x, b.thumbs.w], [380, 132]);
      assert.deepEqual([b.stage.x, b.stage.w], [512, 1320 - 512]);
    } },
    { why: "has-tabs takes 38 from the main area", setup: show +
        "document.body.classList.add('has-tabs'); document.getElementById('tabs').hidden = false;", check: (b) => {
      assert.deepEqual([b.tabs.y, b.tabs.h], [56, 38]);
      assert.deepEqual([b.layout.y, b.layout.h], [94, 860 - 56 - 38]);
    } },
    { why: "panel-closed removes the panel, the thumbnails move to the left edge",
      setup: show + "document.body.classList.add('panel-closed');", check: (b) => {
        assert.equal(b.sidebar, null);
        assert.equal(b.thumbs.x, 0);
      } },
  ];
  for (const c of cases) {
    await page.reload();
    c.check(await boxes(page, c.setup));
  }
});

test("tab strip: tabs hang from its bottom edge; a dense strip keeps only the shown tab's count", async () => {
  const { page } = await suite.open();
  const got = await page.evaluate(() => {
    const strip = document.getElementById("tabs");
    strip.hidden = false;
    document.body.classList.add("has-tabs");
    strip.classList.add("dense");
    const tab = (name, active, status) => `<div class="tab${active ? " active" : ""}">` +
      `<span class="tab-st ${status}"></span><span class="tab-name">${name}</span>` +
      `<span class="tab-count">4</span><button type="button" class="tab-close" aria-label="Fermer l'onglet">×</button></div>`;
    strip.innerHTML = tab("contrat.pdf", true, "ok") + tab("bulletin de paie.pdf", false, "check");
    const [shown, other] = strip.querySelectorAll(".tab");
    const s = strip.getBoundingClientRect();
    const box = (el) => el.getBoundingClientRect();
    return {
      strip: s.height,
      heights: [box(shown).height, box(other).height],
      bottoms: [box(shown).bottom - s.bottom, box(other).bottom - s.bottom],
      counts: [...strip.querySelectorAll(".tab-count")].map((c) => c.getClientRects().length > 0),
      dots: [...strip.querySelectorAll(".tab-st")].map((d) => `${box(d).width} ${getComputedStyle(d).backgroundColor}`),
    };
  });
  assert.equal(got.strip, 38);
  assert.deepEqual(got.heights, [32, 31]);
  assert.deepEqual(got.bottoms, [0, -1], "the shown tab covers the strip's bottom line");
  assert.deepEqual(got.counts, [true, false]);
  assert.deepEqual(got.dots, ["8 rgb(31, 138, 76)", "8 rgb(224, 161, 0)"]);
  await suite.shot(page, "tab-strip");
});

test("side panel: one scrolling column whose list title stays at its top", async () => {
  const { page } = await suite.open();
  const got = await page.evaluate(() => {
    const panel = document.getElementById("sidebar");
    panel.hidden = false;
    document.getElementById("groups").innerHTML = "<div style='height:3000px'>…</div>";
    const head = document.querySelector(".list-head");
    const before = head.getBoundingClientRect().top;
    panel.scrollTop = 1500;
    const blocks = [...panel.children].filter((b) => b.getClientRects().length > 0);
    return {
      moved: before > 56,
      stuck: head.getBoundingClientRect().top - panel.getBoundingClientRect().top,
      scrolled: panel.scrollTop,
      pageScroll: document.documentElement.scrollTop,
      shrunk: blocks.filter((b) => b.getBoundingClientRect().height < b.scrollHeight).length,
    };
  });
  assert.deepEqual(got, { moved: true, stuck: 0, scrolled: 1500, pageScroll: 0, shrunk: 0 });
});

test("the hidden attribute always wins over a class that displays", async () => {
  const { page } = await suite.open();
  const shown = await page.evaluate(() => {
    const out = [];
    for (const id of ["modal", "busy", "toast", "zoombar", "sidebar", "tabs"]) {
      const el = document.getElementById(id);
      el.style.display = "flex";
      out.push([id, getComputedStyle(el).display]);
    }
    return out.filter(([, d]) => d !== "none");
  });
  assert.deepEqual(shown, []);
});

test("at 980×620 the page itself never scrolls", async () => {
  const { page } = await suite.open({ viewport: { width: 980, height: 620 } });
  for (const setup of [
    "",
    "for (const id of ['sidebar','thumbs','tabs','btnTable','zoombar','panelToggle']) document.getElementById(id).hidden = false;" +
      "document.body.classList.add('has-tabs'); document.getElementById('docName').textContent = 'x'.repeat(300);",
  ]) {
    await page.reload();
    const b = await boxes(page, setup);
    assert.deepEqual([b.scroll.w, b.scroll.h], [b.scroll.vw, b.scroll.vh], setup || "home");
    const bar = await page.evaluate(() => {
      const t = document.querySelector(".topbar");
      return [t.scrollWidth, t.clientWidth];
    });
    assert.ok(bar[0] <= bar[1], `the toolbar overflows: ${bar}`);
  }
  await suite.shot(page, "layout-980x620");
});

// The look of a zone and of a text highlight, for each view, mode and tick.
// The engine draws the 1.5-pixel dash with whole device pixels.
const DASHED = /^dashed 1(\.5)?px rgb\(190, 18, 60\)$/;
// The category colour at 75 % opacity, as the engine writes a mixed colour.
const UNDERLINE_75 = /^(rgba\(190, 18, 60, 0\.75\)|color\(srgb 0\.745\d* 0\.070\d* 0\.235\d* \/ 0\.75\)) 0px -2px 0px 0px inset$/;
const HIGHLIGHTS = [
  { why: "Détecté, coché", cls: "rep on",
    zone: { outline: "solid 2px rgb(190, 18, 60)", background: "rgba(190, 18, 60, 0.26)" },
    hl: { background: "rgba(190, 18, 60, 0.26)", shadow: "rgb(190, 18, 60) 0px -2px 0px 0px inset" } },
  { why: "Détecté, décoché (pointillés, sans fond)", cls: "rep",
    zone: { outline: DASHED, background: "rgba(0, 0, 0, 0)", offset: "1px" },
    hl: { background: "rgba(0, 0, 0, 0)", shadow: UNDERLINE_75 } },
  { why: "Masqué, mode masquer, coché", cls: "masquer on",
    zone: { outline: "solid 1px rgb(20, 26, 43)", background: "rgb(20, 26, 43)" },
    hl: { background: "rgb(20, 26, 43)", color: "rgba(0, 0, 0, 0)" } },
  { why: "Masqué, mode pseudonymiser, coché", cls: "pseudonymiser on",
    zone: { outline: "solid 1px rgb(195, 205, 227)", background: "rgb(232, 236, 244)", color: "rgb(30, 50, 110)" },
    hl: { background: "rgb(232, 237, 252)", color: "rgb(35, 64, 159)", shadow: "rgb(184, 198, 243) 0px 0px 0px 1px inset" } },
  { why: "Masqué, mode masquer, décoché (reste visible)", cls: "masquer",
    zone: { outline: DASHED, background: "rgba(0, 0, 0, 0)" },
    hl: { background: "rgba(0, 0, 0, 0)", shadow: "rgb(245, 165, 36) 0px -2px 0px 0px inset" } },
  { why: "Masqué, mode pseudonymiser, décoché", cls: "pseudonymiser",
    zone: { outline: DASHED, background: "rgba(0, 0, 0, 0)" },
    hl: { background: "rgba(0, 0, 0, 0)", shadow: "rgb(245, 165, 36) 0px -2px 0px 0px inset" } },
  { why: "Masqué, cellule généralisée", cls: "general on",
    zone: { background: "rgb(232, 245, 238)" },
    hl: { background: "rgb(232, 245, 238)", color: "rgb(29, 107, 69)", shadow: "rgb(159, 211, 182) 0px 0px 0px 1px inset" } },
];

test("highlights: zones and text highlights in both views and modes", async () => {
  const { page } = await suite.open();
  const looks = await page.evaluate((cases) => {
    document.getElementById("empty").hidden = true;
    const pages = document.getElementById("pages");
    const sheet = document.createElement("div");
    sheet.className = "page";
    sheet.style.height = "420px";
    const text = document.createElement("div");
    text.className = "textdoc";
    cases.forEach((c, i) => {
      const zone = document.createElement("div");
      zone.title = c.why;
      zone.className = "zone " + c.cls;
      zone.style.cssText = `left:${40 + (i % 2) * 300}px;top:${30 + Math.floor(i / 2) * 90}px;width:220px;height:28px`;
      if (c.cls === "pseudonymiser on") zone.textContent = "[IBAN_1]";
      paint(zone, "iban");
      sheet.append(zone);
      const line = document.createElement("div");
      line.innerHTML = `${esc(c.why)} : <span class="hl ${esc(c.cls)}">FR76 3000 6000 0112</span>`;
      paint(line.querySelector(".hl"), "iban");
      text.append(line);
    });
    pages.append(sheet, text);
    const read = (el) => {
      const s = getComputedStyle(el);
      return {
        outline: `${s.outlineStyle} ${s.outlineWidth} ${s.outlineColor}`, offset: s.outlineOffset,
        background: s.backgroundColor, color: s.color, shadow: s.boxShadow,
      };
    };
    return {
      zones: [...sheet.children].map(read),
      hls: [...text.querySelectorAll(".hl")].map(read),
      label: getComputedStyle(sheet.querySelector(".zone.pseudonymiser.on")).fontFamily,
    };
  }, HIGHLIGHTS.map(({ why, cls }) => ({ why, cls })));
  HIGHLIGHTS.forEach((c, i) => {
    for (const [element, got] of [["zone", looks.zones[i]], ["hl", looks.hls[i]]]) {
      for (const [prop, want] of Object.entries(c[element])) {
        if (want instanceof RegExp) assert.match(got[prop], want, `${c.why}: ${element} ${prop}`);
        else assert.equal(got[prop], want, `${c.why}: ${element} ${prop}`);
      }
    }
  });
  assert.match(looks.label, /^"Liberation Sans", Arial/);
  await suite.shot(page, "highlights");
});
