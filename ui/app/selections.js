// ---------- Hand selections ----------
// What the engine missed, the user adds by hand: a drag over a page's words
// or a frame drawn on it, a passage of one paragraph of the text view, cells
// of the grid treated as a category or generalised. Each selection goes to
// the back end, which answers the document's hand selections; the category
// menu then files the selected text as a user term so that every occurrence
// follows. The findings drawn over the pages are here too.

const GENERAL_RULES = [
  { id: "annee", label: "Année seule", example: "02/06/1985 → 1985" },
  { id: "mois", label: "Mois et année", example: "02/06/1985 → 06/1985" },
  { id: "departement", label: "Département", example: "75011 → 75XXX" },
  { id: "tranche", label: "Tranche de 10", example: "34 → 30-39" },
  { id: "initiales", label: "Initiales", example: "Jean Dupont → J. D." },
];

const CELL_CATS = [
  { key: "personne", label: "Personne" },
  { key: "societe", label: "Société" },
  { key: "adresse", label: "Adresse" },
  { key: "lieu", label: "Lieu" },
  { key: "telephone", label: "Téléphone" },
  { key: "email", label: "E-mail" },
  { key: "date", label: "Date" },
  { key: "identifiant", label: "Numéro / référence" },
  { key: "manuel", label: "Autre donnée" },
];

// The hand selections of an answer asked with "selections_seules", merged
// into the tab's analysis and installed.
function installSelections(answer, tabId) {
  installAnalysis(withSelections(answer, tabId), tabId);
}

// The detections of the shown analysis with these ids, in the ids' order.
function detectionsWithIds(ids) {
  const byId = new Map((state.analysis?.detections ?? []).map((d) => [d.id, d]));
  return (ids ?? []).map((id) => byId.get(id)).filter((d) => d !== undefined);
}

// ---------- Word boxes ----------

// Tab id ":" page index to the page's words [x, y, w, h] in points, or to
// the fetch under way.
const WORDS = new Map();

function loadWords(page, tabId = state.active) {
  const key = `${tabId}:${page.index}`;
  const known = WORDS.get(key);
  if (known !== undefined) return Promise.resolve(known);
  const fetching = vq.invoke("mots_page", { page: page.index, doc: tabId })
    .then((words) => (Array.isArray(words) ? words : []), () => [])
    .then((words) => {
      WORDS.set(key, words);
      return words;
    });
  WORDS.set(key, fetching);
  return fetching;
}

function hitWord(words, x, y) {
  const m = 1.5;
  return words.findIndex(([wx, wy, ww, wh]) => x >= wx - m && x <= wx + ww + m && y >= wy - m && y <= wy + wh + m);
}

// One line of difference weighs far more than a word of difference.
function nearestWord(words, x, y) {
  let best = -1;
  let bestDistance = Infinity;
  words.forEach(([wx, wy, ww, wh], i) => {
    const dx = x < wx ? wx - x : x > wx + ww ? x - wx - ww : 0;
    const dy = y < wy ? wy - y : y > wy + wh ? y - wy - wh : 0;
    const distance = dx + 8 * dy;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  });
  return best;
}

// The words first..last merged into one box per line.
function lineBoxes(words, first, last) {
  const boxes = [];
  for (let i = first; i <= last; i++) {
    const [x, y, w, h] = words[i];
    const box = boxes[boxes.length - 1];
    if (box && Math.abs((box.y + box.h / 2) - (y + h / 2)) < Math.max(box.h, h) / 2 && x >= box.x - 1) {
      box.w = Math.max(box.x + box.w, x + w) - box.x;
      box.y = Math.min(box.y, y);
      box.h = Math.max(box.h, h);
    } else {
      boxes.push({ x, y, w, h });
    }
  }
  return boxes;
}

// ---------- Selection on a page ----------

function pageOf(element) {
  const index = Number(element.dataset.page);
  return (state.analysis?.pages ?? []).find((p) => p.index === index);
}

function startFrame(event, element, page = pageOf(element)) {
  if (!page || event.button !== 0 || event.target.closest?.(".zone")) return;
  event.preventDefault();
  const box = element.getBoundingClientRect();
  const sel = {
    tabId: state.active, element, page,
    press: { x: event.clientX - box.left, y: event.clientY - box.top },
    pointer: { x: event.clientX, y: event.clientY },
    mode: null, words: [], start: -1, end: -1, layer: null, released: false,
  };
  const move = (e) => {
    sel.pointer = { x: e.clientX, y: e.clientY };
    if (sel.mode) drawSelection(sel);
  };
  const up = (e) => {
    if (e.button !== 0) return;
    sel.pointer = { x: e.clientX, y: e.clientY };
    window.removeEventListener("mousemove", move, true);
    window.removeEventListener("mouseup", up, true);
    sel.released = true;
    if (sel.mode) finishSelection(sel);
  };
  window.addEventListener("mousemove", move, true);
  window.addEventListener("mouseup", up, true);
  const begin = (words) => {
    sel.words = words;
    const factor = page.width / (element.getBoundingClientRect().width || 1);
    sel.start = hitWord(words, sel.press.x * factor, sel.press.y * factor);
    sel.mode = sel.start >= 0 ? "text" : "frame";
    sel.layer = document.createElement("div");
    sel.layer.className = "sel-layer";
    element.append(sel.layer);
    if (sel.mode === "text") element.style.cursor = "text";
    drawSelection(sel);
    if (sel.released) finishSelection(sel);
  };
  const known = WORDS.get(`${sel.tabId}:${page.index}`);
  if (Array.isArray(known)) begin(known);
  else loadWords(page, sel.tabId).then(begin);
}

// The pointer within the page, held inside its edges, in pixels.
function pointerIn(sel) {
  const box = sel.element.getBoundingClientRect();
  return {
    x: Math.min(Math.max(sel.pointer.x - box.left, 0), box.width),
    y: Math.min(Math.max(sel.pointer.y - box.top, 0), box.height),
    width: box.width || 1,
    height: box.height || 1,
  };
}

function drawSelection(sel) {
  const at = pointerIn(sel);
  const factor = sel.page.width / at.width;
  const pct = (v, whole) => `${(v / whole) * 100}%`;
  if (sel.mode === "frame") {
    const x = Math.min(at.x, sel.press.x);
    const y = Math.min(at.y, sel.press.y);
    sel.layer.innerHTML = `<div class="sel-frame" style="left:${pct(x, at.width)};top:${pct(y, at.height)};` +
      `width:${pct(Math.abs(at.x - sel.press.x), at.width)};height:${pct(Math.abs(at.y - sel.press.y), at.height)}"></div>`;
    return;
  }
  const px = at.x * factor;
  const py = at.y * factor;
  let end = hitWord(sel.words, px, py);
  if (end < 0) end = nearestWord(sel.words, px, py);
  sel.end = end;
  const boxes = lineBoxes(sel.words, Math.min(sel.start, end), Math.max(sel.start, end));
  const w = sel.page.width;
  const h = sel.page.height;
  sel.layer.innerHTML = boxes.map((b) =>
    `<div class="sel-line" style="left:${pct(b.x, w)};top:${pct(b.y, h)};width:${pct(b.w, w)};height:${pct(b.h, h)}"></div>`,
  ).join("");
}

async function finishSelection(sel) {
  if (sel.finished) return;
  sel.finished = true;
  drawSelection(sel);
  sel.layer.remove();
  sel.element.style.cursor = sel.mode === "text" ? "text" : "";
  const at = pointerIn(sel);
  if (Math.hypot(at.x - sel.press.x, at.y - sel.press.y) < 4) return;
  const factor = sel.page.width / at.width;
  const depart = [sel.press.x * factor, sel.press.y * factor];
  let arrivee = [at.x * factor, at.y * factor];
  if (sel.mode === "text") {
    const [x, y, w, h] = sel.words[sel.end];
    arrivee = [x + w / 2, y + h / 2];
  }
  const release = { x: sel.pointer.x, y: sel.pointer.y };
  const args = {
    page: sel.page.index,
    x: Math.min(depart[0], at.x * factor), y: Math.min(depart[1], at.y * factor),
    w: Math.abs(at.x * factor - depart[0]), h: Math.abs(at.y * factor - depart[1]),
    depart, arrivee, doc: sel.tabId, selections_seules: true,
  };
  let answer;
  try {
    answer = await vq.invoke("selection_manuelle", args);
  } catch (error) {
    errorModal("Sélection impossible", String(error));
    return;
  }
  const [analysis, ids] = answer;
  installSelections(analysis, sel.tabId);
  if (sel.tabId !== state.active) return;
  const added = detectionsWithIds(ids);
  if (!ids || ids.length === 0) {
    toast("Rien sous la sélection : glissez sur le texte, ou tracez un cadre autour.");
  } else if (added[0]?.category === "zone") {
    toast("Zone sans texte ajoutée : elle sera noircie, image comprise.");
  } else {
    chooseCategory(added, release, null);
  }
}

// ---------- Selection in the text view ----------

const ONE_BLOCK = "Sélectionnez un passage à l'intérieur d'un seul paragraphe ou d'une seule cellule.";
const ALREADY_TREATED = "Ce passage est déjà traité.";

function blockElementOf(node) {
  const element = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
  return element?.closest("[data-block], .cellpick") ?? null;
}

// The code points of the block's own text before a point: a highlight
// counts its own passage, whatever it shows.
function codeOffset(blockElement, container, offset) {
  const before = document.createRange();
  before.setStart(blockElement, 0);
  before.setEnd(container, offset);
  const byId = new Map((state.analysis?.detections ?? []).map((d) => [d.id, d]));
  const counted = new Set();
  let n = 0;
  const walker = document.createTreeWalker(blockElement, NodeFilter.SHOW_TEXT);
  for (let text = walker.nextNode(); text; text = walker.nextNode()) {
    const hl = text.parentElement.closest(".hl");
    const mark = hl && blockElement.contains(hl) ? hl : null;
    if (text === container) {
      if (mark) {
        // The point lies inside a highlight that shows its own passage.
        const inner = document.createRange();
        inner.setStart(mark, 0);
        inner.setEnd(container, offset);
        return n + codePoints(inner.toString());
      }
      return n + codePoints(text.data.slice(0, offset));
    }
    if (before.comparePoint(text, text.length) !== 0) break;
    if (mark) {
      if (counted.has(mark)) continue;
      const whole = document.createRange();
      whole.selectNode(mark);
      if (before.compareBoundaryPoints(Range.END_TO_END, whole) < 0) {
        const inner = document.createRange();
        inner.setStart(mark, 0);
        inner.setEnd(container, offset);
        return n + codePoints(inner.toString());
      }
      counted.add(mark);
      const d = byId.get(mark.dataset.id);
      n += d ? d.char_end - d.char_start : codePoints(mark.textContent);
    } else {
      n += codePoints(text.data);
    }
  }
  return n;
}

async function textSelection(event) {
  const selection = window.getSelection();
  if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return;
  if (selection.toString().trim() === "") return;
  const range = selection.getRangeAt(0);
  const first = blockElementOf(range.startContainer);
  const last = blockElementOf(range.endContainer);
  if (!first || first !== last) {
    toast(ONE_BLOCK);
    return;
  }
  // A hand-picked cell is treated whole already.
  if (first.classList.contains("cellpick")) {
    toast(ALREADY_TREATED);
    return;
  }
  if (state.view === "apercu" && state.mode === "pseudonymiser") {
    const shown = [...first.querySelectorAll(".hl.on")].filter((hl) => range.intersectsNode(hl));
    if (shown.some((hl) => labelOfId(hl.dataset.id) !== "")) {
      selection.removeAllRanges();
      toast(ALREADY_TREATED);
      return;
    }
  }
  const shift = Number(first.dataset.start ?? 0) || 0;
  const debut = codeOffset(first, range.startContainer, range.startOffset) + shift;
  const fin = codeOffset(first, range.endContainer, range.endOffset) + shift;
  const tabId = state.active;
  const release = event && typeof event.clientX === "number" ? { x: event.clientX, y: event.clientY } : { x: 200, y: 200 };
  selection.removeAllRanges();
  let answer;
  try {
    answer = await vq.invoke("selection_texte", {
      bloc: Number(first.dataset.block), debut, fin, doc: tabId, selections_seules: true,
    });
  } catch (error) {
    errorModal("Sélection impossible", String(error));
    return;
  }
  const [analysis, ids] = answer;
  installSelections(analysis, tabId);
  if (tabId !== state.active) return;
  const added = detectionsWithIds(ids);
  if (added.length > 0) chooseCategory(added, release, null);
}

// The preview label a highlight of this detection id shows, "" for none.
function labelOfId(id) {
  const d = (state.analysis?.detections ?? []).find((x) => x.id === id);
  return d && isOn(d) ? labelOf(d) : "";
}

// ---------- Menus ----------

// The open menu (category or cell menu): its element and how it closes.
let openMenu = null;

function closeMenu() {
  if (openMenu) openMenu.close(null);
}

// Places a menu `gap` pixels right of and below a point, at least 8 pixels
// inside the window.
function placeMenu(menu, at, gap) {
  const w = menu.offsetWidth;
  const h = menu.offsetHeight;
  const x = Math.max(8, Math.min(at.x + gap, window.innerWidth - w - 8));
  const y = Math.max(8, Math.min(at.y + gap, window.innerHeight - h - 8));
  menu.style.left = `${x}px`;
  menu.style.top = `${y}px`;
}

// Shows a menu and answers a promise of what `close` was given. `onKey`
// answers true for a key it took.
function showMenu(html, className, at, gap, onKey) {
  closeMenu();
  const back = document.activeElement;
  const menu = document.createElement("div");
  menu.className = className;
  menu.setAttribute("role", "menu");
  menu.innerHTML = html;
  document.body.append(menu);
  placeMenu(menu, at, gap);
  let settle;
  const done = new Promise((resolve) => { settle = resolve; });
  const outside = (e) => {
    if (!menu.contains(e.target)) record.close(undefined);
  };
  const keys = (e) => {
    if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      record.close(undefined);
    } else if (isTabKey(e)) {
      const items = [...menu.querySelectorAll("button")];
      const i = items.indexOf(document.activeElement);
      const next = e.shiftKey ? (i <= 0 ? items.length - 1 : i - 1) : (i + 1) % items.length;
      e.preventDefault();
      items[next].focus();
    } else if (onKey(e)) {
      e.preventDefault();
      e.stopPropagation();
    }
  };
  // Installed once the event that opened the menu has passed.
  const arming = setTimeout(() => {
    document.addEventListener("mousedown", outside, true);
    document.addEventListener("keydown", keys, true);
  }, 0);
  const record = {
    menu,
    close(value) {
      if (openMenu !== record) return;
      openMenu = null;
      clearTimeout(arming);
      document.removeEventListener("mousedown", outside, true);
      document.removeEventListener("keydown", keys, true);
      const hadFocus = menu.contains(document.activeElement);
      menu.remove();
      if (hadFocus && back && back.isConnected) back.focus({ preventScroll: true });
      settle(value);
    },
  };
  openMenu = record;
  menu.querySelector("button")?.focus({ preventScroll: true });
  return { menu, done, record };
}

// The category menu: files the detections' texts under a category. Without
// a current category (after a selection), Escape and a press outside file
// them under "Ajout"; with one they change nothing. Answers a promise that
// settles once the choice is carried out.
function chooseCategory(dets, at, current) {
  let label = dets.map((d) => clean(d.text)).join(" … ");
  if (label.length > 40) label = label.slice(0, 39) + "…";
  const html = `<div class="catmenu-title">Ranger « ${esc(label)} » dans :</div>` +
    TERM_CATS.map((c, i) =>
      `<button type="button" role="menuitem" data-n="${i}" class="${c.key === current ? "current" : ""}"` +
      ` style="--c:${colorOf(c.key)}"><span class="swatch"></span>${esc(c.label)}` +
      `${c.key === current ? ' <small>(actuelle)</small>' : ""}</button>`).join("") +
    '<div class="catmenu-hint">Toutes ses occurrences dans le document suivent.</div>';
  let shown;
  shown = showMenu(html, "catmenu", at ?? { x: 200, y: 200 }, 8, (e) => {
    const n = Number(e.key);
    if (e.key.length === 1 && n >= 1 && n <= TERM_CATS.length) {
      shown.record.close(TERM_CATS[n - 1].key);
      return true;
    }
    return false;
  });
  shown.menu.addEventListener("click", (e) => {
    const button = e.target.closest("button[data-n]");
    if (button) shown.record.close(TERM_CATS[Number(button.dataset.n)].key);
  });
  return shown.done.then((choice) => {
    const cat = choice === undefined ? (current ? null : "terme") : choice;
    return cat ? promoteTo(dets, cat) : undefined;
  });
}

// Files the detections' texts as user terms of a category, re-analyses, and
// withdraws the hand selections a found occurrence now covers.
async function promoteTo(dets, cat = "terme") {
  const texts = [];
  for (const d of dets) {
    const text = clean(d.text).trim();
    if (text.length >= 2 && !texts.includes(text)) texts.push(text);
  }
  if (texts.length === 0) return;
  const tabId = state.active;
  for (const text of texts) putTerm(text, cat);
  if (!(await applyTerms())) return;
  if (tabId !== state.active) return;
  const wanted = new Set(texts.map((t) => t.toLowerCase()));
  const matching = (d) => isUserTerm(d) && wanted.has(clean(d.text).trim().toLowerCase());
  for (const d of state.analysis.detections) if (matching(d)) state.overrides.delete(sig(d));
  for (const d of dets) {
    if (d.category !== "manuel" || !d.id) continue;
    const covered = state.analysis.detections.some((u) => isUserTerm(u) && u.page === d.page &&
      (u.block ?? null) === (d.block ?? null) && u.char_start <= d.char_start && u.char_end >= d.char_end);
    if (!covered) continue;
    try {
      installSelections(await vq.invoke("retirer_selection", { id: d.id, doc: tabId, selections_seules: true }), tabId);
    } catch {
      // The hand selection stays, and is treated all the same.
    }
  }
  renderAll();
  const k = state.analysis.detections.filter(matching).length;
  toast(`${catName(cat)} : « ${texts.join(" … ")} » — ${k} occurrence(s) dans le document.`);
}

// Looks for every occurrence of a detection's text.
function addAsTerm(d) {
  const text = clean(d.text).trim();
  const lower = text.toLowerCase();
  if (!state.terms.some((t) => termText(t).toLowerCase() === lower)) putTerm(text, "terme");
  toast(`Toutes les occurrences de « ${text} » sont recherchées.`);
  return applyTerms();
}

async function removeManual(d) {
  const tabId = state.active;
  try {
    installSelections(await vq.invoke("retirer_selection", { id: d.id, doc: tabId, selections_seules: true }), tabId);
  } catch (error) {
    errorModal("Suppression impossible", String(error));
  }
}

// ---------- Findings drawn over the pages ----------

function zoneTitle(d, on) {
  return `${d.category_label} — ${clean(d.text)}\n${d.reason ?? ""}\n(cliquer pour ${on ? "ne pas masquer" : "masquer"})`;
}

function renderZones() {
  const analysis = state.analysis;
  if (!analysis) return;
  if (!isPdf()) {
    callIf("renderText");
    return;
  }
  const byPage = new Map();
  analysis.detections.forEach((d) => {
    if (!byPage.has(d.page)) byPage.set(d.page, []);
    byPage.get(d.page).push(d);
  });
  const look = state.view === "reperage" ? " rep" : " " + state.mode;
  const labelled = state.view === "apercu" && state.mode === "pseudonymiser";
  for (const element of document.querySelectorAll("#pages .page[data-page]")) {
    const page = pageOf(element);
    if (!page) continue;
    let layer = element.querySelector(":scope > .layer");
    if (!layer) {
      layer = document.createElement("div");
      layer.className = "layer";
      element.append(layer);
    }
    const scale = (element.clientWidth || 860) / page.width;
    let html = "";
    for (const d of byPage.get(page.index) ?? []) {
      const on = isOn(d);
      const label = labelled && on ? labelOf(d) : "";
      const style = `--c:${colorOf(d.category)};--c-soft:${soft(colorOf(d.category))}`;
      (d.rects ?? []).forEach((r, k) => {
        let inner = "";
        let size = "";
        if (k === 0 && label) {
          const px = Math.max(5, Math.min(0.72 * r.h * scale, (r.w * scale) / Math.max(1, 0.62 * label.length)));
          size = `;font-size:${px.toFixed(2)}px;justify-content:center`;
          inner = esc(label);
        }
        html += `<div class="zone${on ? " on" : ""}${look}" data-id="${esc(d.id)}" title="${esc(zoneTitle(d, on))}"` +
          ` style="left:${(r.x / page.width) * 100}%;top:${(r.y / page.height) * 100}%;` +
          `width:${(r.w / page.width) * 100}%;height:${(r.h / page.height) * 100}%;${style}${size}">${inner}</div>`;
      });
    }
    layer.innerHTML = html;
  }
}

// A click on a zone ticks or unticks its detection; a press on it starts no
// selection.
$("pages").addEventListener("click", (event) => {
  const zone = event.target.closest?.(".zone[data-id]");
  if (!zone || !state.analysis) return;
  const d = state.analysis.detections.find((x) => x.id === zone.dataset.id);
  if (d) toggle(d);
});

// ---------- Picking cells ----------

// The picked range of the shown tab: {sheet, r1, r2, c1, c2}, from 1.
function cellRange() {
  return tabOf(state.active)?.cellSel ?? null;
}
function setCellRange(range) {
  const tab = tabOf(state.active);
  if (tab) tab.cellSel = range;
}
function rangeName(range) {
  const first = colName(range.c1) + range.r1;
  const last = colName(range.c2) + range.r2;
  return first === last ? first : first + ":" + last;
}

function cellRect(sheet, a, b) {
  return {
    sheet,
    r1: Math.min(a.row, b.row), r2: Math.max(a.row, b.row),
    c1: Math.min(a.col, b.col), c2: Math.max(a.col, b.col),
  };
}

function inRange(range, row, col) {
  return row >= range.r1 && row <= range.r2 && col >= range.c1 && col <= range.c2;
}

// A hand-picked cell, highlighted whole.
function cellHighlight(d, cell) {
  const on = isOn(d);
  const general = isGeneralised(d);
  let shown = cell ? cell.text : d.text;
  let look = " rep";
  if (state.view === "apercu") {
    look = general ? " general" : " " + state.mode;
    if (on && general) shown = d.general;
    else if (on && state.mode === "pseudonymiser") shown = state.pseudo.get(d.key) ?? shown;
  }
  const title = `${d.category_label} — ${general ? "généralisée : " + d.general : "cellule choisie à la main"}\n` +
    `(cliquer pour ${on ? "ne pas masquer" : "masquer"} ; clic droit pour changer)`;
  return `<span class="hl cellpick${on ? " on" : ""}${look}" data-id="${esc(d.id)}"` +
    ` style="--c:${colorOf(d.category)};--c-soft:${soft(colorOf(d.category))}" title="${esc(title)}">${esc(shown)}</span>`;
}

function cellAt(target) {
  const td = target.closest?.("td[data-row][data-col]");
  return td ? { td, row: Number(td.dataset.row), col: Number(td.dataset.col) } : null;
}

function paintRange(view, index) {
  const range = cellRange();
  const mine = range && range.sheet === index;
  for (const td of view.querySelectorAll("td[data-row][data-col]")) {
    td.classList.toggle("picked", !!mine && inRange(range, Number(td.dataset.row), Number(td.dataset.col)));
  }
}

function hasTextSelection() {
  const s = window.getSelection();
  return !!s && !s.isCollapsed && s.toString().trim() !== "";
}

// Binds the picking of cells to the shown grid; the grid is drawn again at
// every redraw, the listeners stay and read the latest drawing.
function bindCellSelection(view, index, drawn, headerRow) {
  view.cellGrid = { index, drawn, headerRow };
  if (view.cellBound) return;
  view.cellBound = true;
  let anchor = null;
  let dragging = false;
  const grid = () => view.cellGrid;
  const open = (event) => cellMenu({ x: event.clientX, y: event.clientY }, grid().drawn, grid().headerRow);

  view.addEventListener("mousedown", (event) => {
    if (event.button !== 0) return;
    const at = cellAt(event.target);
    if (!at || event.target.closest(".hl")) return;
    closeMenu();
    const { index: sheet } = grid();
    const range = cellRange();
    if (event.shiftKey && range && range.sheet === sheet) {
      event.preventDefault();
      setCellRange(cellRect(sheet, { row: range.r1, col: range.c1 }, at));
      paintRange(view, sheet);
      anchor = null;
      open(event);
      return;
    }
    anchor = at;
    dragging = false;
  });
  view.addEventListener("mousemove", (event) => {
    if (!anchor || (event.buttons & 1) === 0) return;
    const at = cellAt(event.target);
    if (!at || (!dragging && at.td === anchor.td)) return;
    if (!dragging) {
      dragging = true;
      window.getSelection()?.removeAllRanges();
    }
    setCellRange(cellRect(grid().index, anchor, at));
    paintRange(view, grid().index);
  });
  // Before the text selection's own handler, which clears the selection.
  view.addEventListener("mouseup", (event) => {
    if (event.button !== 0 || !anchor) return;
    const start = anchor;
    anchor = null;
    if (dragging) {
      dragging = false;
      window.getSelection()?.removeAllRanges();
      open(event);
      return;
    }
    if (hasTextSelection()) return;
    const at = cellAt(event.target) ?? start;
    setCellRange(cellRect(grid().index, at, at));
    paintRange(view, grid().index);
    open(event);
  }, true);
  view.addEventListener("contextmenu", (event) => {
    const at = cellAt(event.target);
    if (!at) return;
    event.preventDefault();
    const { index: sheet } = grid();
    const range = cellRange();
    if (!(range && range.sheet === sheet && inRange(range, at.row, at.col))) {
      setCellRange(cellRect(sheet, at, at));
      paintRange(view, sheet);
    }
    open(event);
  });
  view.addEventListener("click", (event) => {
    const head = event.target.closest?.("th.colhead[data-col], th.rownum[data-row]");
    if (!head) return;
    const { index: sheet, drawn: cells, headerRow: header } = grid();
    const rows = [...view.querySelectorAll("tr[data-row]")].map((tr) => Number(tr.dataset.row));
    const lastRow = rows.length ? Math.max(...rows) : header;
    const lastCol = view.querySelectorAll("th.colhead[data-col]").length || Math.max(1, ...cells.map((c) => c.col));
    if (head.matches("th.colhead")) {
      const col = Number(head.dataset.col);
      const first = header >= lastRow ? lastRow : header + 1;
      setCellRange({ sheet, r1: first, r2: lastRow, c1: col, c2: col });
    } else {
      const row = Number(head.dataset.row);
      setCellRange({ sheet, r1: row, r2: row, c1: 1, c2: lastCol });
    }
    paintRange(view, sheet);
    open(event);
  });
}

// What the picked range holds: the cells with content (in the sheet's
// order), their references, the hand-picked detections and the detected data.
function rangeContents(range, drawn) {
  const cells = drawn.filter((c) => inRange(range, c.row, c.col) && String(c.text ?? "").trim() !== "");
  const refs = cells.map((c) => colName(c.col) + c.row);
  const named = new Set(refs.map((ref) => `${range.sheet}!${ref}`));
  const byBlock = new Map();
  for (const c of cells) {
    if (c.block === undefined || c.block === null) continue;
    if (!byBlock.has(c.block)) byBlock.set(c.block, []);
    byBlock.get(c.block).push(c);
  }
  const dets = state.analysis?.detections ?? [];
  const picked = dets.filter((d) => d.cell && named.has(d.cell));
  const detected = dets.filter((d) => !d.cell && d.block !== null && d.block !== undefined &&
    (byBlock.get(d.block) ?? []).some((c) => c.start === undefined || (d.char_start < c.end && d.char_end > c.start)));
  return { cells, refs, picked, detected };
}

function cellMenu(at, drawn, headerRow) {
  void headerRow;
  const range = cellRange();
  if (!range) return Promise.resolve();
  const { refs, picked, detected } = rangeContents(range, drawn);
  const n = refs.length;
  let html = `<div class="catmenu-title"><b>${esc(rangeName(range))}</b> · ` +
    (n === 0 ? "aucun contenu" : `${n} cellule${n > 1 ? "s" : ""} avec du contenu`) + "</div>";
  if (n > 0) {
    html += `<div class="cellmenu-head">Masquer ${n > 1 ? "ces cellules" : "cette cellule"} en entier comme :</div>` +
      CELL_CATS.map((c, i) => `<button type="button" role="menuitem" data-cat="${c.key}" style="--c:${colorOf(c.key)}">` +
        `<span class="swatch"></span>${esc(c.label)}<kbd>${i + 1}</kbd></button>`).join("") +
      '<div class="cellmenu-sep"></div><div class="cellmenu-head">Ou généraliser (garder une information utile) :</div>' +
      GENERAL_RULES.map((r) => `<button type="button" role="menuitem" data-rule="${r.id}">${esc(r.label)}` +
        `<small>${esc(r.example)}</small></button>`).join("");
  }
  if (detected.length > 0) {
    const verb = detected.every(isOn) ? "Décocher" : "Cocher";
    html += '<div class="cellmenu-sep"></div>' +
      `<button type="button" role="menuitem" data-do="tick">${verb} les ${detected.length} donnée(s) détectée(s)</button>`;
  }
  if (picked.length > 0) {
    html += `<button type="button" role="menuitem" data-do="withdraw">Retirer le choix de ${picked.length} cellule(s)</button>`;
  }
  html += '<div class="catmenu-hint">Maj+clic ou glisser : plage · clic sur une lettre ou un numéro : colonne ou ligne entière. ' +
    "Seules ces cellules sont modifiées, même si leur texte est ailleurs.</div>";
  let shown;
  shown = showMenu(html, "catmenu cellmenu", at, 10, (e) => {
    const k = Number(e.key);
    if (n > 0 && e.key.length === 1 && k >= 1 && k <= CELL_CATS.length) {
      shown.record.close({ cat: CELL_CATS[k - 1].key });
      return true;
    }
    return false;
  });
  shown.menu.addEventListener("click", (e) => {
    const button = e.target.closest("button");
    if (!button) return;
    if (button.dataset.cat) shown.record.close({ cat: button.dataset.cat });
    else if (button.dataset.rule) shown.record.close({ rule: button.dataset.rule });
    else if (button.dataset.do) shown.record.close({ act: button.dataset.do });
  });
  return shown.done.then((choice) => {
    if (!choice) return undefined;
    if (choice.act === "tick") {
      const value = !detected.every(isOn);
      for (const d of detected) state.overrides.set(sig(d), value);
      renderAll();
      return undefined;
    }
    if (choice.act === "withdraw") return withdrawCells(picked);
    return treatCells(range.sheet, refs, choice);
  });
}

async function treatCells(sheet, refs, choice) {
  const tabId = state.active;
  const rule = choice.rule ? GENERAL_RULES.find((r) => r.id === choice.rule) : null;
  let answer;
  try {
    answer = await vq.invoke("selection_cellules", {
      onglet: sheet, cellules: refs, categorie: rule ? "manuel" : choice.cat, regle: rule ? rule.id : null,
      doc: tabId, selections_seules: true,
    });
  } catch (error) {
    errorModal("Choix des cellules impossible", String(error));
    return;
  }
  const [analysis, ids] = answer;
  installSelections(analysis, tabId);
  const k = (ids ?? []).length;
  if (rule) {
    let text = `${k} cellule(s) généralisée(s) : ${rule.label.toLowerCase()}.`;
    if (k < refs.length) text += ` ${refs.length - k} laissée(s) telle(s) quelle(s) : format non reconnu.`;
    toast(text + " La généralisation ne figure pas dans la table de correspondance.");
  } else {
    const label = CELL_CATS.find((c) => c.key === choice.cat)?.label ?? choice.cat;
    const treated = state.mode === "pseudonymiser" ? "pseudonymisée(s)" : "masquée(s)";
    toast(`${refs.length} cellule(s) ${treated} : ${label}.`);
  }
}

// One withdrawal after the other, each answer installed before the next.
async function withdrawCells(picked) {
  const tabId = state.active;
  for (const d of picked) {
    try {
      installSelections(await vq.invoke("retirer_selection", { id: d.id, doc: tabId, selections_seules: true }), tabId);
    } catch (error) {
      errorModal("Impossible de retirer le choix", String(error));
      break;
    }
  }
  if (tabId === state.active) renderAll();
}
