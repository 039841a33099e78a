// The page's state and vocabulary as later screens use them: settings
// terms, personal terms, user terms, doubts, identities and stored
// preferences, each checked in the real page.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startSuite } from "./harness.mjs";

const SEP = "\u001f";
let suite;
let shared;
before(async () => {
  suite = await startSuite();
  shared = await suite.open();
});
after(async () => { await suite?.stop(); });

// Runs `body` in the page with a clean storage and state; answers its value.
async function inPage(body, arg) {
  return shared.page.evaluate(([source, value]) => {
    localStorage.clear();
    state.docType = "auto";
    state.profile = "auto";
    state.fieldsOff = new Set();
    state.dateParts = { N: "jma", A: "jma" };
    state.terms = [];
    state.tabs = [];
    state.active = null;
    state.analysis = null;
    state.overrides = new Map();
    return new Function("arg", source)(value);
  }, [body, arg]);
}

test("settings terms", async () => {
  const cases = [
    { why: "type and profession empty: no doctype, no profil", set: { docType: "", profile: "" }, want: [] },
    { why: "both auto: each sent with auto", set: {}, want: [`doctype${SEP}auto`, `profil${SEP}auto`] },
    { why: "chosen ids", set: { docType: "bail", profile: "avocat" }, want: [`doctype${SEP}bail`, `profil${SEP}avocat`] },
    { why: "fields switched off, in the order switched off", set: { docType: "", profile: "", fieldsOff: ["rpps", "adeli"] },
      want: [`champs_off${SEP}rpps,adeli`] },
    { why: "N empty and A ma", set: { docType: "", profile: "", dateParts: { N: "", A: "ma" } }, want: [`dates${SEP}N=;A=ma`] },
    { why: "only N changed", set: { docType: "", profile: "", dateParts: { N: "a", A: "jma" } }, want: [`dates${SEP}N=a;A=jma`] },
  ];
  for (const c of cases) {
    const got = await inPage(`
      const s = arg;
      if ("docType" in s) state.docType = s.docType;
      if ("profile" in s) state.profile = s.profile;
      if (s.fieldsOff) for (const f of s.fieldsOff) state.fieldsOff.add(f);
      if (s.dateParts) state.dateParts = s.dateParts;
      return { terms: settingsTerms(), key: settingsKey(), alias: profileTerms === settingsTerms };`, c.set);
    assert.deepEqual(got.terms, c.want, c.why);
    assert.equal(got.key, c.want.join("|"), c.why);
    assert.ok(got.alias);
  }
  // The personal terms come last, read afresh at every call.
  const last = await inPage(`
    state.docType = "";
    const before = settingsTerms();
    localStorage.setItem("vq.moi", JSON.stringify({ nom: "Dupont" }));
    return [before, settingsTerms()];`);
  assert.deepEqual(last, [[`profil${SEP}auto`], [`profil${SEP}auto`, `personne${SEP}Dupont`, `personne${SEP}Dupont`]]);
});

test("personal terms", async () => {
  const cases = [
    { why: "a two-letter surname alone gives nothing", moi: { nom: "Li" }, want: [] },
    { why: "first name and surname, then the surname alone", moi: { prenom: "Jean", nom: "Dupont" },
      want: [`personne${SEP}Jean Dupont`, `personne${SEP}Dupont`] },
    { why: "white space collapsed and trimmed", moi: { prenom: "  Jean\t", nom: "Du   Pont " },
      want: [`personne${SEP}Jean Du Pont`, `personne${SEP}Du Pont`] },
    { why: "three-line address with a blank line: one term per line kept",
      moi: { adresse: "12 rue des Lilas\n   \n75011 Paris" },
      want: [`adresse${SEP}12 rue des Lilas`, `adresse${SEP}75011 Paris`] },
    { why: "firm, telephone and e-mail, in that order, short ones dropped",
      moi: { email: "jd@cabinet.fr", telephone: "01 23 45 67 89", societe: "SA" },
      want: [`telephone${SEP}01 23 45 67 89`, `email${SEP}jd@cabinet.fr`] },
    { why: "an own field with an empty word gives nothing; the others are trimmed",
      champs: [{ libelle: "Dossier", mot: "" }, { libelle: " Référence ", mot: " réf. " }, { libelle: "", mot: "x" }],
      want: [`champ${SEP}Référence|réf.`] },
    { why: "stored details that are not JSON count as empty", raw: "{prenom:", want: [] },
    { why: "a field of the wrong type counts as empty", moi: { prenom: 42, nom: ["Dupont"] }, want: [] },
  ];
  for (const c of cases) {
    const got = await inPage(`
      if (arg.raw !== undefined) localStorage.setItem("vq.moi", arg.raw);
      if (arg.moi) localStorage.setItem("vq.moi", JSON.stringify(arg.moi));
      if (arg.champs) localStorage.setItem("vq.champs", JSON.stringify(arg.champs));
      return personalTerms();`, c);
    assert.deepEqual(got, c.want, c.why);
  }
});

test("putTerm: a known text added again changes its category and goes to the end", async () => {
  const got = await inPage(`
    state.terms = ["Dupont", "societe${SEP}ACME"];
    const added = putTerm("  dupont ", "personne");
    const after = [...state.terms];
    const empty = putTerm("   ");
    putTerm("Lyon");
    return { added, after, empty, final: state.terms };`);
  assert.equal(got.added, true);
  assert.deepEqual(got.after, [`societe${SEP}ACME`, `personne${SEP}dupont`]);
  assert.equal(got.empty, false);
  assert.deepEqual(got.final, [`societe${SEP}ACME`, `personne${SEP}dupont`, "Lyon"]);
});

test("vocabulary: terms, labels, colours, extensions, escaping and path forms", async () => {
  const got = await inPage(`return {
    split: [termText("personne${SEP}Jean"), termCat("personne${SEP}Jean"), termText("Jean"), termCat("Jean")],
    made: [makeTerm("terme", "ACME"), makeTerm("lieu", "Lyon")],
    names: [catName("identifiant"), catName("inconnu")],
    colours: [colorOf("iban"), colorOf("inconnu"), soft("#2f55d4")],
    ext: [extOf("/a/b.Tar.PDF"), extOf("/a/sans"), OPEN_EXT.length],
    escaped: esc(arg.markup),
    attribute: (() => {
      const probe = document.createElement("div");
      probe.innerHTML = \`<span title="\${esc(arg.attack)}" data-v='\${esc(arg.attack)}'>\${esc(arg.attack)}</span>\`;
      const span = probe.firstChild;
      return [span.title === arg.attack, span.dataset.v === arg.attack, span.textContent === arg.attack,
        probe.querySelectorAll("b").length, span.attributes.length];
    })(),
    oneLine: clean(arg.lines),
    paths: [dirOf("/a/b/c.pdf"), dirOf("/c.pdf"), shortPath("/home/moi/dossiers/c.pdf"), shortPath("/a/c.pdf"), shortPath(null)],
  };`, { markup: "<img src=x onerror=alert(1)>\"'&", attack: "x\" onmouseover=\"alert(1)' <b>&amp;",
    lines: "Jean\r\n   \n  Dupont\tAvocat\n" });
  assert.deepEqual(got.split, ["Jean", "personne", "Jean", "terme"]);
  assert.deepEqual(got.made, ["ACME", `lieu${SEP}Lyon`]);
  assert.deepEqual(got.names, ["Numéro / référence", "Ajout"]);
  assert.deepEqual(got.colours, ["#be123c", "#2f55d4", "rgba(47, 85, 212, 0.26)"]);
  assert.deepEqual(got.ext, ["pdf", "", 23]);
  assert.equal(got.escaped, "&lt;img src=x onerror=alert(1)&gt;&quot;&#39;&amp;");
  assert.deepEqual(got.attribute, [true, true, true, 0, 2], "escaped text stays text, in attributes too");
  assert.equal(got.oneLine, "Jean Dupont\tAvocat ");
  assert.deepEqual(got.paths, ["/a/b", "/", "…/dossiers/c.pdf", "/a/c.pdf", "—"]);
});

test("doubts", async () => {
  const short = "Numéro annoncé par « n° »";
  const guess = "Prénom suivi d'un nom en majuscules";
  const cases = [
    { why: "two groups of two digits after n°: short number", d: { reason: short, text: "12 34" }, want: ["numéro court", true] },
    { why: "five digits after n°: not doubtful", d: { reason: short, text: "12345" }, want: ["", false] },
    { why: "the reason compared without case, text on one line", d: { reason: "NUMÉRO annoncé par « N° »", text: "1\n23" },
      want: ["numéro court", true] },
    { why: "a checksum to check", d: { reason: "IBAN (clé à vérifier)", text: "FR76" }, want: ["clé de contrôle fausse", true] },
    { why: "a guessed name alone", d: { reason: guess, text: "Jean DURAND", key: "PERSONNE:jeandurand" },
      want: ["deviné sans civilité ni libellé", true] },
    { why: "a guessed name sharing a sure key is not doubtful", d: { reason: guess, text: "Jean DUPONT", key: "PERSONNE:jeandupont" },
      want: ["deviné sans civilité ni libellé", false] },
    { why: "a user term is never doubtful", d: { reason: "Ajouté par vous (à vérifier)", text: "12" }, want: ["", false] },
    { why: "a hand zone is never doubtful", d: { reason: guess, category: "zone", text: "x" }, want: ["", false] },
  ];
  const got = await inPage(`
    const sure = { reason: "Civilité suivie d'un nom", text: "M. Dupont", key: "PERSONNE:jeandupont", category: "personne" };
    const rows = arg.map((c) => ({ category: "identifiant", key: "K:" + Math.random(), ...c.d }));
    state.analysis = { detections: [sure, ...rows] };
    const first = rows.map((d) => [doubtWhy(d), isDoubt(d)]);
    // A new analysis answer without the sure finding: the guess is doubtful again.
    state.analysis = { detections: rows };
    const again = isDoubt(rows[5]);
    return { first, again };`, cases);
  cases.forEach((c, i) => assert.deepEqual(got.first[i], c.want, c.why));
  assert.equal(got.again, true);
});

test("identity and tick", async () => {
  const got = await inPage(`
    const pdf = { page: 2, block: null, char_start: 140, char_end: 152, enabled: false };
    const cell = { page: 0, block: 3, char_start: 0, char_end: 4, cell: "0!B5", enabled: true };
    const before = [isOn(pdf), isOn(cell)];
    state.overrides.set(sig(pdf), true);
    state.overrides.set(sig(cell), false);
    // A re-analysis answers new records for the same places: the ticks hold.
    const again = [isOn({ ...pdf }), isOn({ ...cell, enabled: true })];
    return { ids: [sig(pdf), sig(cell)], before, again };`);
  assert.deepEqual(got.ids, ["2::140:152", "0:3:0:4:0!B5"]);
  assert.deepEqual(got.before, [false, true]);
  assert.deepEqual(got.again, [true, false]);
});

// Storage prepared or refused before the page's scripts run.
const REFUSE_GETTER = `Object.defineProperty(window, "localStorage", { configurable: true,
  get() { throw new DOMException("refusé", "SecurityError"); } });`;
const REFUSE_CALLS = `for (const name of ["getItem", "setItem", "removeItem"]) {
  Storage.prototype[name] = () => { throw new DOMException("refusé", "QuotaExceededError"); }; }`;
const seed = (items) => `for (const [k, v] of ${JSON.stringify(Object.entries(items))}) localStorage.setItem(k, v);`;

test("stored preferences at load, and storage that refuses every access", async () => {
  const defaults = { mode: "masquer", checked: "Masquer", profile: "auto", docType: "auto", fieldsOff: [],
    dateParts: { N: "jma", A: "jma" }, tip: true, panel: true };
  const cases = [
    { why: "the storage object itself refused", before: [REFUSE_GETTER], want: defaults },
    { why: "every read and write refused", before: [REFUSE_CALLS], want: defaults },
    { why: "stored values", before: [seed({ "vq.mode_defaut": "pseudonymiser", "vq.profil": "", "vq.doctype": "bail",
      "vq.champs_off": "rpps,,adeli", "vq.dates": "{\"N\":\"a\"}", "vq.conseil": "0", "vq.panneau": "ferme" })],
      want: { mode: "pseudonymiser", checked: "Pseudonymiser", profile: "", docType: "bail", fieldsOff: ["rpps", "adeli"],
        dateParts: { N: "a", A: "jma" }, tip: false, panel: false } },
    { why: "values out of their range fall back", before: [seed({ "vq.mode_defaut": "Pseudonymiser",
      "vq.dates": "{N:", "vq.conseil": "non" })], want: defaults },
    { why: "date parts keep only j, m and a, in that order", before: [seed({ "vq.dates": "{\"N\":\"amx\",\"A\":7}" })],
      want: { ...defaults, dateParts: { N: "ma", A: "jma" } } },
  ];
  for (const c of cases) {
    const { page, context, problems } = await suite.open({ before: c.before });
    const got = await page.evaluate(() => {
      store.set("vq.mode_defaut", "pseudonymiser");
      return {
        mode: state.mode,
        checked: document.querySelector(".segmented.modes [aria-checked=true]").textContent,
        profile: state.profile,
        docType: state.docType,
        fieldsOff: [...state.fieldsOff],
        dateParts: state.dateParts,
        tip: prefs.conseil(),
        panel: store.get("vq.panneau") !== "ferme",
      };
    });
    assert.deepEqual(got, c.want, c.why);
    assert.deepEqual(problems, [], c.why);
    await context.close();
  }
});
