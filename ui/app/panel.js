// ---------- Side panel of findings ----------
// The preview labels, the full redraw that follows every change of ticks,
// mode, view or analysis, the summary, reliability note, warnings and chips,
// the list of findings by group and entity, the jump from a finding to its
// place in the document, and the re-analysis with the user's terms.

// The code of a preview label per category, as the engine names its
// pseudonym prefixes.
const PSEUDO_CODE = {
  personne: "PERSONNE", email: "EMAIL", telephone: "TELEPHONE", iban: "IBAN", nir: "NIR",
  carte_bancaire: "CARTE", siret: "SIRET", adresse: "ADRESSE", lieu: "LIEU", date: "DATE", plaque: "PLAQUE",
  societe: "SOCIETE", nationalite: "NATIONALITE", identifiant: "NUMERO", terme: "AJOUT", manuel: "TEXTE",
  zone: "ZONE",
};

// Unfolded entities and the entity cursors live as long as the page, shared
// by every tab.
const openEntities = new Set();
const entityCursor = new Map();

// A detection carrying a generalised value is written as that value, in both
// modes: it takes no label and no number, as at export.
function isGeneralised(d) {
  return typeof d.general === "string";
}

// Numbered per code from 1, in the order of the first ticked occurrence of
// each key.
function computePseudonyms() {
  const labels = new Map();
  const counters = new Map();
  for (const d of state.analysis?.detections ?? []) {
    if (isGeneralised(d) || labels.has(d.key) || !isOn(d)) continue;
    const key = String(d.key ?? "");
    const cut = key.indexOf(":");
    const prefix = cut < 0 ? key : key.slice(0, cut);
    const code = /^[A-Z_]+$/.test(prefix) ? prefix : (PSEUDO_CODE[d.category] ?? "DONNEE");
    const n = (counters.get(code) ?? 0) + 1;
    counters.set(code, n);
    labels.set(d.key, `[${code}_${n}]`);
  }
  state.pseudo = labels;
  return labels;
}

// The preview label a row shows after " → ", or "" for none.
function labelOf(d) {
  if (isGeneralised(d)) return "";
  return state.pseudo.get(d.key) ?? "";
}

function callIf(name, ...args) {
  const fn = globalThis[name];
  if (typeof fn === "function") fn(...args);
}

// While the page is drawn the ticks stand still: what several parts count
// of them is counted once.
let drawing = null;

function renderAll() {
  if (!state.analysis) return;
  drawing = {};
  try {
    computePseudonyms();
    $("btnTable").hidden = state.mode !== "pseudonymiser";
    renderSummary();
    renderChips();
    renderWarnings();
    renderGroups();
    renderZones();
    callIf("renderThumbs");
    callIf("renderDocBlock");
    if (state.tabs.length > 0) callIf("renderTabs");
  } finally {
    drawing = null;
  }
}

// How many detections of the shown analysis are ticked.
function shownTickedCount() {
  if (drawing?.ticked !== undefined) return drawing.ticked;
  const ticked = tickedIn(state.analysis?.detections ?? [], state.overrides);
  if (drawing) drawing.ticked = ticked;
  return ticked;
}

function renderSummary() {
  const all = state.analysis.detections ?? [];
  const ticked = shownTickedCount();
  $("summary").innerHTML =
    `<div class="stat"><b>${ticked}</b><span>à ${state.mode === "pseudonymiser" ? "pseudonymiser" : "masquer"}</span></div>` +
    `<div class="stat"><b>${all.length}</b><span>éléments détectés</span></div>` +
    `<div class="stat"><b class="offline">●</b><span>Hors ligne</span></div>`;

  const format = state.analysis.format;
  const n = (state.analysis.ocr_pages ?? []).length;
  const s = n > 1 ? "s" : "";
  let high = true;
  let head = "Fiabilité : élevée";
  let text;
  if (format !== "pdf" && format !== "image") {
    const ext = String(state.doc?.out_ext ?? "").replace(/^\./, "").toLowerCase();
    const name = Object.hasOwn(FORMAT_NAME, ext) ? FORMAT_NAME[ext] : "";
    text = ` — texte lu directement dans le fichier ${name}. Les images qu'il contient ne sont pas lues.`;
  } else {
    high = format === "pdf" && n === 0;
    if (!high) head = "Fiabilité : à relire";
    if (format === "image") {
      text = n > 0
        ? " — image lue par OCR, sur cet ordinateur. Une donnée mal écrite ou peu lisible peut échapper à la lecture : relisez et tracez un cadre sur ce qui manque (visage, signature, logo…). L'image produite est neuve : ses métadonnées (EXIF, position GPS, appareil) ne sont pas reprises."
        : " — aucun texte lu dans cette image. Tracez un cadre sur chaque élément à masquer.";
    } else {
      text = n > 0
        ? ` — ${n} page${s} scannée${s} lue${s} par OCR, sur cet ordinateur. Une donnée mal écrite ou peu lisible peut échapper à la lecture : relisez chaque page et tracez un cadre sur ce qui manque. Sur ces pages, l'image est noircie et le masquage ne peut pas être annulé.`
        : " — document texte, chaque caractère est connu.";
    }
  }
  const note = $("reliability");
  note.className = "side-block reliability " + (high ? "high" : "low");
  note.innerHTML = `<b class="key">${head}</b>${esc(text)}`;
}

function renderChips() {
  $("chips").innerHTML = state.terms.map((term, i) => {
    const cat = termCat(term);
    return `<span class="chip" tabindex="0" data-t="${i}" style="--c:${colorOf(cat)};--c-soft:${soft(colorOf(cat))}"` +
      ` title="Cliquer pour changer de catégorie"><b class="chip-cat">${esc(catName(cat))}</b>` +
      `<span class="chip-text">${esc(termText(term))}</span>` +
      `<button type="button" class="chip-remove" aria-label="Retirer">×</button></span>`;
  }).join("");
}

function renderWarnings() {
  const warnings = state.analysis.warnings ?? [];
  const block = $("warnings");
  block.hidden = warnings.length === 0;
  block.innerHTML = warnings.map((w) => `<p>${esc(w)}</p>`).join("");
}

// ---------- The list of findings ----------

// What the list's rows stand for, rebuilt at every drawing of the list:
// data-i on a row is an index in the analysis' detections, data-e an index
// in `shownEntities`.
let shownEntities = [];
let shownGroups = new Map();

function groupKey(d) {
  return isDoubt(d) ? "doute" : d.category;
}

function entityKey(d) {
  return d.category === "manuel" || d.category === "zone" ? "id:" + d.id : d.key;
}

function pageLocation(dets) {
  const pages = [];
  for (const d of dets) if (!pages.includes(d.page + 1)) pages.push(d.page + 1);
  if (pages.length === 0) return "";
  return "p. " + (pages.length <= 3 ? pages.join(", ") : pages[0] + "–" + pages[pages.length - 1]);
}

const OCR_TAG = '<span class="ocr-tag" title="Lu sur une image par OCR : vérifiez l\'orthographe sur le document">lu par OCR</span>';

function doubtTag(d) {
  return `<span class="doubt-tag" title="${esc(d.reason)}">${esc(d.category_label)} · ${esc(doubtWhy(d))}</span>`;
}

const CATEGORY_BUTTON =
  '<button type="button" class="tool" data-act="cat" title="Lui donner une catégorie (toutes ses occurrences suivent)">catégorie…</button>';

function checkbox(act, on, mixed, label, k) {
  return `<input type="checkbox" data-act="${act}" data-k="${k}"${on ? " checked" : ""}${mixed ? " data-mixed" : ""}` +
    ` aria-label="${esc(label)}">`;
}

function itemRow(d, sub, doubt) {
  const i = state.analysis.detections.indexOf(d);
  return itemRowAt(d, i, sub, doubt);
}

function itemRowAt(d, i, sub, doubt) {
  const on = isOn(d);
  const text = clean(d.text);
  const label = state.mode === "pseudonymiser" && on && !sub ? labelOf(d) : "";
  let tag = "";
  if (!sub) {
    if (doubt) tag = doubtTag(d);
    else if (d.ocr) tag = OCR_TAG;
  }
  let tools = "";
  if (d.category === "manuel") {
    tools += '<button type="button" class="tool" data-act="all" title="Rechercher et masquer toutes les occurrences de ce texte">toutes</button>';
  }
  if (d.category === "manuel" || d.category === "zone") {
    tools += '<button type="button" class="tool" data-act="remove" title="Retirer cette sélection" aria-label="Retirer cette sélection">×</button>';
  } else if (!sub && (doubt || isUserTerm(d))) {
    tools += CATEGORY_BUTTON;
  }
  const where = isPdf() ? "p. " + (d.page + 1) : blockLabel(d);
  return `<div class="item${on ? "" : " off"}${sub ? " sub" : ""}" tabindex="0" data-i="${i}"` +
    ` data-k="${sub ? "s" : "r"}:${esc(sig(d))}" title="${esc(d.reason)}">` +
    checkbox("tick", on, false, text, `${sub ? "sb" : "rb"}:${esc(sig(d))}`) +
    `<span class="item-text">${esc(text)}${label ? ` → <span class="pseudo">${esc(label)}</span>` : ""}</span>` +
    tag + tools + `<span class="loc">${esc(where)}</span></div>`;
}

function entityRow(entity, e, doubt) {
  const occ = entity.dets;
  const n = occ.length;
  const first = occ[0];
  const ticked = occ.reduce((k, d) => k + (isOn(d) ? 1 : 0), 0);
  const open = openEntities.has(entity.key);
  let shown = "";
  const texts = [];
  for (const d of occ) {
    const text = clean(d.text);
    if (text.length > shown.length) shown = text;
    if (!texts.includes(text)) texts.push(text);
  }
  const label = state.mode === "pseudonymiser" && ticked > 0 ? state.pseudo.get(first.key) ?? "" : "";
  let tag = "";
  if (doubt) tag = doubtTag(first);
  else if (occ.some((d) => d.ocr)) tag = OCR_TAG;
  const tools = doubt || isUserTerm(first) ? CATEGORY_BUTTON : "";
  const where = isPdf() ? pageLocation(occ) : "";
  const title = `${n} occurrences : ${texts.join(" · ")}\nCliquer pour passer de l'une à l'autre dans le document.`;
  let html = `<div class="entity${open ? " open" : ""}">` +
    `<div class="item ent${ticked === 0 ? " off" : ""}" tabindex="0" data-e="${e}" data-k="e:${esc(entity.key)}"` +
    ` title="${esc(title)}">` +
    `<button type="button" class="ent-caret" data-act="unfold" data-k="c:${esc(entity.key)}"` +
    ` aria-label="Voir les occurrences" aria-expanded="${open}">${open ? "▾" : "▸"}</button>` +
    checkbox("etick", ticked === n, ticked > 0 && ticked < n, shown, `eb:${esc(entity.key)}`) +
    `<span class="item-text">${esc(shown)} <span class="times">×${n}</span>` +
    `${label ? ` → <span class="pseudo">${esc(label)}</span>` : ""}</span>` +
    tag + tools + `<span class="loc">${esc(where)}</span></div>`;
  if (open) {
    for (const d of occ) html += itemRowAt(d, entity.index[occ.indexOf(d)], true, doubt);
  }
  return html + "</div>";
}

// The rows of a group's entities; an entity of several occurrences gets its
// number in `shownEntities`.
function groupRows(group, doubt) {
  let html = "";
  for (const entity of group.entities.values()) {
    if (entity.dets.length === 1) {
      html += itemRowAt(entity.dets[0], entity.index[0], false, doubt);
    } else {
      shownEntities.push(entity);
      html += entityRow(entity, shownEntities.length - 1, doubt);
    }
  }
  return html;
}

// Group key to its entities, each entity key to its detections in list
// order. A group depends only on the detection and on which keys the
// analysis is sure of, so the groups are made once per analysis answer and
// read, never changed, by every drawing of the list.
const groupsByAnalysis = new WeakMap();
function groupsOf(analysis) {
  let groups = groupsByAnalysis.get(analysis);
  if (groups) return groups;
  groups = new Map();
  (analysis.detections ?? []).forEach((d, i) => {
    const g = groupKey(d);
    let group = groups.get(g);
    if (!group) {
      group = { key: g, dets: [], entities: new Map() };
      groups.set(g, group);
    }
    group.dets.push(d);
    const k = entityKey(d);
    let entity = group.entities.get(k);
    if (!entity) {
      entity = { key: k, dets: [], index: [] };
      group.entities.set(k, entity);
    }
    entity.dets.push(d);
    entity.index.push(i);
  });
  groupsByAnalysis.set(analysis, groups);
  return groups;
}

function renderGroups() {
  const list = $("groups");
  const active = document.activeElement;
  const keep = list.contains(active) ? active.closest("[data-k]")?.getAttribute("data-k") : null;
  const dets = state.analysis?.detections ?? [];
  shownEntities = [];
  shownGroups = new Map();
  if (dets.length === 0) {
    list.innerHTML = '<div class="none">Aucune donnée détectée automatiquement. Ajoutez des termes ci-dessus.</div>';
    return;
  }
  const groups = groupsOf(state.analysis);
  let html = "";
  const order = CATEGORY_ORDER.filter((g) => groups.has(g));
  for (const g of groups.keys()) if (!order.includes(g)) order.push(g);
  for (const g of order) {
    const group = groups.get(g);
    shownGroups.set(g, group);
    const doubt = g === "doute";
    const name = doubt ? "À vérifier" : group.dets[0].category_label;
    const on = group.dets.reduce((k, d) => k + (isOn(d) ? 1 : 0), 0);
    const entities = [...group.entities.values()];
    const onEntities = entities.reduce((k, en) => k + (en.dets.some(isOn) ? 1 : 0), 0);
    const closed = state.closed.has(g);
    html += `<div class="group${closed ? " closed" : ""}" data-g="${esc(g)}"` +
      ` style="--c:${colorOf(g)};--c-soft:${soft(colorOf(g))}">` +
      `<div class="group-head" tabindex="0" role="button" aria-expanded="${!closed}" data-k="g:${esc(g)}">` +
      '<span class="caret" aria-hidden="true">▾</span>' +
      checkbox("group", on === group.dets.length, on > 0 && on < group.dets.length, name, `gb:${esc(g)}`) +
      `<span class="dot"></span><span class="group-name">${esc(name)}</span>` +
      `<span class="group-count" title="${entities.length} élément(s) différent(s), ${group.dets.length} occurrence(s) dans le document">` +
      `${onEntities}/${entities.length}</span></div>` +
      // A large sheet gives a group tens of thousands of rows: those of a
      // folded group are drawn when it is first unfolded.
      (closed ? '<div class="items" data-later>' : `<div class="items">${groupRows(group, doubt)}`) +
      "</div></div>";
  }
  list.innerHTML = html;
  for (const box of list.querySelectorAll("input[data-mixed]")) box.indeterminate = true;
  if (keep !== null) {
    const again = [...list.querySelectorAll("[data-k]")].find((el) => el.getAttribute("data-k") === keep);
    if (again) again.focus({ preventScroll: true });
  }
}

// Ticks every detection given, or unticks them all when all were ticked.
function tickAll(dets) {
  const value = !dets.every(isOn);
  for (const d of dets) state.overrides.set(sig(d), value);
  renderAll();
}

function toggle(d) {
  state.overrides.set(sig(d), !isOn(d));
  renderAll();
}

// Where a menu opened from an element goes: at the pointer, or under the
// element when a key pressed it.
function pointOf(event, element) {
  if (event && event.detail !== 0 && typeof event.clientX === "number" && (event.clientX !== 0 || event.clientY !== 0)) {
    return { x: event.clientX, y: event.clientY };
  }
  const r = element.getBoundingClientRect();
  return { x: r.left, y: r.bottom };
}

function onGroupsActivate(event, target) {
  const list = $("groups");
  const actor = target.closest("[data-act]");
  const act = actor && list.contains(actor) ? actor.dataset.act : null;
  const row = target.closest(".item");
  const head = target.closest(".group-head");
  const dets = state.analysis?.detections ?? [];
  if (row && row.dataset.i !== undefined) {
    const d = dets[Number(row.dataset.i)];
    if (!d) return;
    if (act === "tick") toggle(d);
    else if (act === "all") addAsTerm(d);
    else if (act === "remove") removeManual(d);
    else if (act === "cat") chooseCategory([d], pointOf(event, actor), d.category);
    else focusDetection(d);
  } else if (row && row.dataset.e !== undefined) {
    const entity = shownEntities[Number(row.dataset.e)];
    if (!entity) return;
    if (act === "unfold") {
      if (openEntities.has(entity.key)) openEntities.delete(entity.key);
      else openEntities.add(entity.key);
      renderGroups();
    } else if (act === "etick") {
      tickAll(entity.dets);
    } else if (act === "cat") {
      chooseCategory(entity.dets, pointOf(event, actor), entity.dets[0].category);
    } else {
      const c = entityCursor.get(entity.key) ?? 0;
      entityCursor.set(entity.key, c + 1);
      focusDetection(entity.dets[c % entity.dets.length]);
    }
  } else if (head) {
    const g = head.parentElement.dataset.g;
    const group = shownGroups.get(g);
    if (!group) return;
    if (act === "group") {
      tickAll(group.dets);
    } else {
      const closed = !state.closed.has(g);
      if (closed) state.closed.add(g);
      else state.closed.delete(g);
      const items = head.parentElement.querySelector(":scope > .items[data-later]");
      if (!closed && items) {
        items.removeAttribute("data-later");
        items.innerHTML = groupRows(group, g === "doute");
        for (const box of items.querySelectorAll("input[data-mixed]")) box.indeterminate = true;
      }
      head.parentElement.classList.toggle("closed", closed);
      head.setAttribute("aria-expanded", String(!closed));
    }
  }
}

$("groups").addEventListener("click", (event) => onGroupsActivate(event, event.target));
// Group heads and rows act on Enter as on a click; their own controls keep
// their keys.
$("groups").addEventListener("keydown", (event) => {
  if (event.key !== "Enter" || event.target.matches("button, input")) return;
  if (!event.target.matches(".group-head, .item")) return;
  event.preventDefault();
  onGroupsActivate(event, event.target);
});

function chipActivate(event, target) {
  const chip = target.closest(".chip");
  if (!chip) return;
  const term = state.terms[Number(chip.dataset.t)];
  if (term === undefined) return;
  if (target.closest(".chip-remove")) {
    state.terms = state.terms.filter((t) => t !== term);
    const tab = tabOf(state.active);
    if (tab) tab.terms = state.terms;
    applyTerms();
    return;
  }
  chooseCategory([{ text: termText(term) }], pointOf(event, chip), termCat(term));
}

$("chips").addEventListener("click", (event) => chipActivate(event, event.target));
$("chips").addEventListener("keydown", (event) => {
  if (event.key !== "Enter" || !event.target.matches(".chip")) return;
  event.preventDefault();
  chipActivate(event, event.target);
});

// ---------- Locations and focus ----------

function sheetView() {
  return typeof isSheetView === "function" ? isSheetView() :
    (state.analysis?.format === "xlsx" || state.analysis?.format === "csv") && (state.analysis.sheets ?? []).length > 0;
}

function columnName(n) {
  if (typeof colName === "function") return colName(n);
  let name = "";
  for (let c = n; c > 0; c = Math.floor((c - 1) / 26)) name = String.fromCharCode(65 + ((c - 1) % 26)) + name;
  return name;
}

// The short location of a finding outside PDF documents.
function blockLabel(d) {
  const a = state.analysis;
  if (sheetView()) {
    if (d.cell) {
      const cut = String(d.cell).indexOf("!");
      const sheet = a.sheets[Number(String(d.cell).slice(0, cut))];
      return `${sheet ? sheet.name : ""} ! ${String(d.cell).slice(cut + 1)}`;
    }
    const block = d.block === null || d.block === undefined ? undefined : a.blocks?.[d.block];
    if (block) {
      if (block.label === "Noms des onglets") return "nom d'onglet";
      const at = typeof cellOfBlock === "function" ? cellOfBlock(d.block, d) : null;
      if (at) {
        const ref = columnName(at.col) + at.row;
        if (a.format === "csv") return "cellule " + ref;
        return `${a.sheets[at.sheet]?.name ?? ""} ! ${ref}`;
      }
    }
  }
  if (d.block === null || d.block === undefined) return "";
  const label = a.blocks?.[d.block]?.label ?? "";
  if (label === "") return "";
  return label.replace("Diapositive ", "diapo ").replace("Notes de la diapositive ", "notes ")
    .replace("Feuille ", "feuille ").toLowerCase();
}

// Brings the drawn zone or highlight of a detection into view and flashes it.
// Given only an id, the sheet switch is skipped.
function focusDetection(d) {
  if (!d) return;
  if (d.category !== undefined && sheetView() && typeof setSheet === "function") {
    const current = typeof sheetIdx === "function" ? sheetIdx() : 0;
    let target = null;
    if (d.cell) target = Number(String(d.cell).slice(0, String(d.cell).indexOf("!")));
    else if (d.block !== null && d.block !== undefined && typeof cellOfBlock === "function") {
      target = cellOfBlock(d.block)?.sheet ?? null;
    }
    if (target !== null && target !== current) {
      setSheet(target);
      callIf("renderText");
    }
  }
  // A line of a CSV file past the rows shown is on another page of rows,
  // shown once read.
  if (d.category !== undefined && typeof showCsvLineOf === "function" && showCsvLineOf(d)) return;
  const id = String(d.id);
  const el = [...document.querySelectorAll(".zone[data-id], .hl[data-id]")].find((z) => z.dataset.id === id);
  if (!el) return;
  el.scrollIntoView({ behavior: "smooth", block: "center", inline: el.closest(".sheetdoc") ? "center" : "nearest" });
  el.classList.remove("flash");
  void el.offsetWidth;
  el.classList.add("flash");
}

// ---------- Installing answers ----------

// Installs an analysis answer for a tab: shown at once when the tab is the
// shown one, kept in its record otherwise.
function installAnalysis(analysis, tabId = state.active) {
  const tab = tabOf(tabId);
  if (tabId !== state.active) {
    if (tab) tab.analysis = analysis;
    return;
  }
  if (typeof setAnalysis === "function") {
    setAnalysis(analysis);
    return;
  }
  state.analysis = analysis;
  if (tab) tab.analysis = analysis;
  renderAll();
}

// An answer holding only the hand selections: they replace the page's own,
// after the engine's findings, and the rest of the analysis stays.
function withSelections(answer, tabId = state.active) {
  const tab = tabOf(tabId);
  const base = tabId === state.active ? state.analysis : tab?.analysis;
  if (!base) return answer;
  const found = (base.detections ?? []).filter((d) => !String(d.id).startsWith("m"));
  return { ...base, detections: found.concat(answer.detections ?? []) };
}

// Re-analyses the shown document with its user terms and the settings
// terms. Answers true when the new analysis was installed.
async function applyTerms() {
  const tabId = state.active;
  const terms = state.terms.concat(settingsTerms());
  const key = settingsKey();
  let failure = null;
  busy("Recherche des termes…");
  try {
    const analysis = await vq.invoke("definir_termes", { terms, doc: tabId });
    installAnalysis(analysis, tabId);
    const tab = tabOf(tabId);
    if (tab) tab.settings = key;
  } catch (error) {
    failure = error;
  } finally {
    busy();
  }
  if (failure !== null) {
    errorModal("Recherche impossible", String(failure));
    return false;
  }
  return true;
}
