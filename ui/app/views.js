// The shown document in the middle of the window, in one of three views
// chosen by its format: pages (PDF and images) with their thumbnails and the
// zoom, the sheet grid (workbooks and CSV files), or the text of its blocks.
// Every position inside a block's text is counted in code points.

const ZOOMS = [0.5, 0.67, 0.8, 1, 1.25, 1.5, 2, 3];
const BASE_W = 860;
const PAGE_ROWS = 1000;
const SHEET_NAMES = "Noms des onglets";
const THUMB_W = 220;
const MAX_RENDER_W = 2400;

const frNumber = new Intl.NumberFormat("fr-FR");

// ---------- Render cache ----------

// The rendered page as a data URL, from the tab's cache or from the back
// end; null after a failure (which stays cached) or for a closed tab. Of a
// page's renders, the thumbnail and the largest page render are kept: a
// smaller page render is dropped once a larger one has arrived, since the
// page never asks for it again.
function render(tabId, page, width) {
  const tab = tabOf(tabId);
  if (!tab) return Promise.resolve(null);
  tab.renders ??= new Map();
  const key = `${page}:${width}`;
  if (tab.renders.has(key)) return tab.renders.get(key);
  const pending = vq.invoke("rendu_page", { doc: tabId, page, largeur: width }).then((url) => {
    if (width !== THUMB_W && tab.renders) {
      for (const other of tab.renders.keys()) {
        const [p, w] = other.split(":").map(Number);
        if (p === page && w !== THUMB_W && w < width) tab.renders.delete(other);
      }
    }
    return url;
  }, (error) => {
    console.error(`rendu_page ${page}:${width}:`, error);
    return null;
  });
  tab.renders.set(key, pending);
  return pending;
}

// ---------- Page view ----------

let pageWatch = null;
let thumbWatch = null;

function stopWatching() {
  pageWatch?.disconnect();
  thumbWatch?.disconnect();
  pageWatch = null;
  thumbWatch = null;
}

function pageElements() {
  return [...$("pages").querySelectorAll(".page")];
}

function buildPages() {
  const area = $("pages");
  stopWatching();
  area.replaceChildren();
  area.classList.remove("as-text");
  const pages = state.analysis?.pages ?? [];
  const ocr = new Set(state.analysis?.ocr_pages ?? []);
  pageWatch = new IntersectionObserver((entries) => {
    for (const entry of entries) {
      if (!entry.isIntersecting) continue;
      pageWatch?.unobserve(entry.target);
      loadPage(entry.target);
    }
  }, { root: $("viewer"), rootMargin: "600px 0px" });
  for (const page of pages) {
    const el = document.createElement("div");
    el.className = "page";
    el.dataset.page = String(page.index);
    if (page.width > 0 && page.height > 0) el.style.aspectRatio = `${page.width} / ${page.height}`;
    const scanned = page.ocr || ocr.has(page.index);
    el.innerHTML = `<div class="page-num">Page ${page.index + 1} / ${pages.length}` +
      (scanned ? ` · <span class="ocr-mark" title="Page sans texte : lue par reconnaissance de caractères">lue par OCR</span>` : "") +
      `</div><img alt=""><div class="layer"></div>`;
    el.addEventListener("mousedown", (event) => startFrame(event, el));
    el.addEventListener("mousemove", (event) => pageCursor(event, el));
    area.append(el);
    pageWatch.observe(el);
  }
  renderZones();
}

// A text cursor above a word, a cross elsewhere; nothing until the page's
// word boxes are known.
function pageCursor(event, el) {
  if (event.buttons !== 0) return;
  const index = Number(el.dataset.page);
  const info = state.analysis?.pages?.[index];
  const words = WORDS.get(`${state.active}:${index}`);
  if (!Array.isArray(words)) {
    if (info) loadWords(info);
    return;
  }
  const box = el.getBoundingClientRect();
  if (!info || box.width === 0) return;
  const scale = info.width / box.width;
  const x = (event.clientX - box.left) * scale;
  const y = (event.clientY - box.top) * scale;
  el.style.cursor = hitWord(words, x, y) >= 0 ? "text" : "crosshair";
}

// The width a page element needs: its width on screen at the screen's pixel
// density, up to the next multiple of 400, at most 2400.
function neededWidth(el) {
  const shown = el.getBoundingClientRect().width || BASE_W;
  const ratio = window.devicePixelRatio || 1;
  return Math.min(MAX_RENDER_W, Math.ceil((shown * ratio) / 400) * 400);
}

// The largest page render the tab holds for a page (0 when none).
function largestRender(tab, page) {
  let largest = 0;
  for (const key of tab?.renders?.keys() ?? []) {
    const [p, w] = key.split(":").map(Number);
    if (p === page && w !== THUMB_W && w > largest) largest = w;
  }
  return largest;
}

function loadPage(el) {
  const page = Number(el.dataset.page);
  let width = neededWidth(el);
  if (Number(el.dataset.w ?? 0) >= width) return;
  // A page built again (the tab shown again) takes the larger render it had.
  width = Math.max(width, largestRender(tabOf(state.active), page));
  if (Number(el.dataset.w ?? 0) >= width) return;
  el.dataset.w = String(width);
  const tabId = state.active;
  render(tabId, page, width).then((url) => {
    if (!url || state.active !== tabId || !el.isConnected) return;
    if (Number(el.dataset.shownW ?? 0) > width) return;
    el.dataset.shownW = String(width);
    el.querySelector("img").src = url;
  });
}

// ---------- Thumbnails ----------

function buildThumbs() {
  const column = $("thumbs");
  thumbWatch?.disconnect();
  thumbWatch = null;
  column.replaceChildren();
  const pages = state.analysis?.pages ?? [];
  const show = !!state.analysis && isPdf() && pages.length >= 2;
  column.hidden = !show;
  if (!show) return;
  const tabId = state.active;
  thumbWatch = new IntersectionObserver((entries) => {
    for (const entry of entries) {
      if (!entry.isIntersecting) continue;
      thumbWatch?.unobserve(entry.target);
      const img = entry.target.querySelector("img");
      render(tabId, Number(entry.target.dataset.page), THUMB_W).then((url) => {
        if (url && state.active === tabId && img.isConnected) img.src = url;
      });
    }
  }, { root: column, rootMargin: "300px 0px" });
  for (const page of pages) {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "thumb";
    button.dataset.page = String(page.index);
    button.setAttribute("aria-label", `Page ${page.index + 1}`);
    const ratio = page.width > 0 && page.height > 0 ? `aspect-ratio:${page.width} / ${page.height}` : "";
    button.innerHTML = `<span class="thumb-img" style="${ratio}"><img alt=""></span>` +
      `<span class="thumb-foot"><span class="thumb-n">${page.index + 1}</span><span class="thumb-marks"></span></span>`;
    button.addEventListener("click", () => scrollToPage(page.index));
    column.append(button);
    thumbWatch.observe(button);
  }
  renderThumbs();
  currentThumb = -1;
  markCurrentThumb();
}

// Scrolls the viewer so that the top of the page lies 26 pixels below the
// viewer's top.
function scrollToPage(index) {
  const viewer = $("viewer");
  const el = pageElements()[index];
  if (!el) return;
  const top = el.getBoundingClientRect().top - viewer.getBoundingClientRect().top + viewer.scrollTop;
  viewer.scrollTop = top - 26;
}

function renderThumbs() {
  const thumbs = [...$("thumbs").querySelectorAll(".thumb")];
  if (thumbs.length === 0 || !state.analysis) return;
  const detections = state.analysis.detections ?? [];
  const order = [];
  for (const d of detections) if (!order.includes(d.category)) order.push(d.category);
  const byPage = new Map();
  for (const d of detections) {
    if (!isOn(d)) continue;
    if (!byPage.has(d.page)) byPage.set(d.page, []);
    byPage.get(d.page).push(d);
  }
  for (const thumb of thumbs) {
    const index = Number(thumb.dataset.page);
    const ticked = byPage.get(index) ?? [];
    const cats = order.filter((c) => ticked.some((d) => d.category === c)).slice(0, 5);
    const marks = thumb.querySelector(".thumb-marks");
    marks.replaceChildren();
    for (const cat of cats) {
      const dot = document.createElement("i");
      dot.className = "dot";
      paint(dot, cat);
      marks.append(dot);
    }
    if (ticked.length > 0) {
      const count = document.createElement("b");
      count.textContent = String(ticked.length);
      marks.append(count);
    }
    thumb.title = `Page ${index + 1} — ${ticked.length} élément(s) à traiter`;
  }
}

let currentThumb = -1;

// The current page: the last whose top lies above a line one third down the
// viewer's visible part (the first when none does).
function markCurrentThumb() {
  const column = $("thumbs");
  const thumbs = [...column.querySelectorAll(".thumb")];
  if (thumbs.length === 0) return;
  const viewer = $("viewer").getBoundingClientRect();
  const line = viewer.top + $("viewer").clientHeight / 3;
  let current = 0;
  pageElements().forEach((el, i) => {
    if (el.getBoundingClientRect().top < line) current = i;
  });
  thumbs.forEach((t, i) => {
    t.classList.toggle("current", i === current);
    if (i === current) t.setAttribute("aria-current", "page");
    else t.removeAttribute("aria-current");
  });
  if (current === currentThumb) return;
  currentThumb = current;
  const thumb = thumbs[current];
  const box = column.getBoundingClientRect();
  const at = thumb.getBoundingClientRect();
  if (at.top < box.top) column.scrollTop += at.top - box.top - 8;
  else if (at.bottom > box.bottom) column.scrollTop += at.bottom - box.bottom + 8;
}

$("viewer").addEventListener("scroll", markCurrentThumb, { passive: true });

// ---------- Zoom ----------

function fitFactor() {
  return Math.max(0.3, ($("viewer").clientWidth - 48) / BASE_W);
}

function currentFactor() {
  return state.zoom === "fit" ? Math.min(fitFactor(), 1.5) : Number(state.zoom);
}

function applyZoom(keepScroll = true) {
  const viewer = $("viewer");
  const ratio = viewer.scrollHeight > 0 ? viewer.scrollTop / viewer.scrollHeight : 0;
  const factor = currentFactor();
  const area = $("pages");
  area.style.setProperty("--page-w", `${Math.round(BASE_W * factor)}px`);
  area.style.setProperty("--text-size", `${(14 * factor).toFixed(1)}px`);
  const percent = `${Math.round(factor * 100)} %`;
  $("zoomVal").textContent = state.zoom === "fit" ? `Ajusté (${percent})` : percent;
  $("zoomFit").classList.toggle("active", state.zoom === "fit");
  if (keepScroll) viewer.scrollTop = ratio * viewer.scrollHeight;
  if (state.analysis && isPdf()) {
    renderZones();
    for (const el of pageElements()) if (el.dataset.w) loadPage(el);
  }
}

function zoomBy(direction) {
  const factor = currentFactor();
  const step = direction > 0
    ? ZOOMS.find((z) => z > factor + 0.01)
    : [...ZOOMS].reverse().find((z) => z < factor - 0.01);
  state.zoom = step ?? factor;
  applyZoom();
}

function zoomFit() {
  state.zoom = "fit";
  applyZoom();
}

// ---------- Text view ----------

function buildTextView() {
  const area = $("pages");
  stopWatching();
  area.replaceChildren();
  area.classList.add("as-text");
  const view = document.createElement("div");
  view.id = "docView";
  view.addEventListener("mouseup", (event) => textSelection(event));
  area.append(view);
  renderText();
}

// The detections shown in a block's text, by block index: those with a block
// and without a cell reference (a picked cell shows only in its own cell).
const detectionsByAnalysis = new WeakMap();
function detectionsByBlock() {
  const analysis = state.analysis;
  if (!analysis) return new Map();
  let byBlock = detectionsByAnalysis.get(analysis);
  if (!byBlock) {
    byBlock = new Map();
    for (const d of analysis.detections ?? []) {
      if (d.block === null || d.block === undefined || d.cell) continue;
      if (!byBlock.has(d.block)) byBlock.set(d.block, []);
      byBlock.get(d.block).push(d);
    }
    detectionsByAnalysis.set(analysis, byBlock);
  }
  return byBlock;
}

function highlightClasses(d) {
  const on = isOn(d);
  return "hl" + (on ? " on" : "") + (state.view === "reperage" ? " rep" : " " + state.mode);
}

function highlightTitle(d) {
  return `${d.category_label} — ${clean(d.text)}\n${d.reason}\n(cliquer pour ${isOn(d) ? "ne pas masquer" : "masquer"})`;
}

function highlightStyle(key) {
  const color = colorOf(key);
  return `--c:${color};--c-soft:${soft(color)}`;
}

// A block's text, or its range [first, last) in code points, escaped, with
// its detections highlighted. Of overlapping passages the first is shown
// (starting together, the longer).
function blockInner(block, byBlock = detectionsByBlock(), first = 0, last) {
  const chars = [...String(block?.text ?? "")];
  const end = last === undefined ? chars.length : Math.min(last, chars.length);
  const found = (byBlock.get(block?.index) ?? [])
    .filter((d) => d.char_start >= first && d.char_end <= end && d.char_end > d.char_start)
    .sort((a, b) => a.char_start - b.char_start || b.char_end - a.char_end);
  let html = "";
  let at = first;
  for (const d of found) {
    if (d.char_start < at) continue;
    html += esc(chars.slice(at, d.char_start).join(""));
    let shown = chars.slice(d.char_start, d.char_end).join("");
    if (state.view === "apercu" && state.mode === "pseudonymiser" && isOn(d) && state.pseudo.has(d.key)) {
      shown = state.pseudo.get(d.key);
    }
    html += `<span class="${highlightClasses(d)}" data-id="${esc(d.id)}" style="${highlightStyle(d.category)}" ` +
      `title="${esc(highlightTitle(d))}">${esc(shown)}</span>`;
    at = d.char_end;
  }
  html += esc(chars.slice(at, end).join(""));
  return html;
}

function isSheetView() {
  const a = state.analysis;
  return !!a && (a.format === "xlsx" || a.format === "csv") && (a.sheets ?? []).length > 0;
}

function renderText() {
  const view = $("docView");
  if (!view || !state.analysis) return;
  if (isSheetView()) {
    renderSheets(view);
    return;
  }
  view.className = "textdoc";
  const analysis = state.analysis;
  const byBlock = detectionsByBlock();
  const workbook = analysis.format === "xlsx";
  let html = "";
  let label = "";
  let readable = false;
  for (const block of analysis.blocks ?? []) {
    if (block.label !== "" && block.label !== label) {
      html += `<div class="block-label">${esc(block.label)}</div>`;
      label = block.label;
    }
    const blank = String(block.text).trim() === "";
    if (!blank) readable = true;
    if (workbook && blank) continue;
    html += `<p class="block-text${workbook ? " block-cell" : ""}" data-block="${block.index}">${blockInner(block, byBlock)}</p>`;
  }
  view.innerHTML = readable ? html : `<p class="none">Ce document ne contient pas de texte lisible.</p>`;
  bindHighlights(view);
}

// A click on a highlight ticks or unticks it, unless it ends a text selection.
function bindHighlights(root) {
  if (root.dataset.bound) return;
  root.dataset.bound = "1";
  root.addEventListener("click", (event) => {
    const hl = event.target.closest(".hl[data-id]");
    if (!hl || !root.contains(hl)) return;
    if (String(window.getSelection?.() ?? "") !== "") return;
    const d = (state.analysis?.detections ?? []).find((x) => x.id === hl.dataset.id);
    if (d) toggle(d);
  });
}

// ---------- Sheet grid ----------

// Column letters: 1 is A, 26 is Z, 27 is AA.
function colName(n) {
  let name = "";
  let rest = n;
  while (rest > 0) {
    const r = (rest - 1) % 26;
    name = String.fromCharCode(65 + r) + name;
    rest = Math.floor((rest - 1) / 26);
  }
  return name;
}

function sheetIdx() {
  const sheets = state.analysis?.sheets ?? [];
  const wanted = tabOf(state.active)?.sheet ?? 0;
  return Math.max(0, Math.min(sheets.length - 1, Number(wanted) || 0));
}

function setSheet(index) {
  const tab = tabOf(state.active);
  if (tab) tab.sheet = index;
  renderText();
  $("viewer").scrollTop = 0;
}

function sheetNameBlock(index) {
  return (state.analysis?.blocks ?? []).filter((b) => b.label === SHEET_NAMES)[index];
}

function sheetShownName(index) {
  const sheet = state.analysis.sheets[index];
  if (state.view !== "apercu") return sheet.name;
  const block = sheetNameBlock(index);
  if (!block) return sheet.name;
  const ticked = (detectionsByBlock().get(block.index) ?? []).filter((d) => isOn(d));
  if (ticked.length === 0) return sheet.name;
  const fallback = `Onglet ${index + 1}`;
  if (state.mode === "masquer") return fallback;
  const chars = [...block.text];
  for (const d of [...ticked].sort((a, b) => b.char_start - a.char_start)) {
    chars.splice(d.char_start, d.char_end - d.char_start, state.pseudo.get(d.key) ?? "");
  }
  const name = chars.join("").replace(/[[\]]/g, "").trim();
  return name !== "" && codePoints(name) <= 31 ? name : fallback;
}

// The detections a cell shows: those of its block, and for a CSV cell only
// those overlapping its range.
function cellDets(cell, byBlock = detectionsByBlock()) {
  if (cell.block === undefined || cell.block === null) return [];
  const all = byBlock.get(cell.block) ?? [];
  if (cell.start === undefined) return all;
  return all.filter((d) => d.char_start < cell.end && d.char_end > cell.start);
}

// The first cell, sheet by sheet, that shows the block (a CSV cell only when
// its range overlaps the detection, when one is given).
function cellOfBlock(blockIndex, detection) {
  const sheets = state.analysis?.sheets ?? [];
  for (let s = 0; s < sheets.length; s++) {
    for (const cell of sheets[s].cells) {
      if (cell.block !== blockIndex) continue;
      if (detection && cell.start !== undefined &&
        !(detection.char_start < cell.end && detection.char_end > cell.start)) continue;
      return { sheet: s, row: cell.row, col: cell.col };
    }
  }
  return null;
}

function pickedCells(index) {
  const picked = new Map();
  for (const d of state.analysis?.detections ?? []) {
    if (!d.cell) continue;
    const cut = d.cell.indexOf("!");
    if (Number(d.cell.slice(0, cut)) === index) picked.set(d.cell.slice(cut + 1), d);
  }
  return picked;
}

const fetchingRows = new Set();

// Asks for a later page of rows of the tab's sheet; the answer is kept in
// the tab and the view drawn again when that tab is still shown.
function fetchRows(tab, index, page, first, last) {
  const key = `${index}:${page}`;
  const pendingKey = `${tab.id}/${key}`;
  if (fetchingRows.has(pendingKey)) return;
  fetchingRows.add(pendingKey);
  vq.invoke("cellules_onglet", { onglet: index, debut: first, fin: last, doc: tab.id }).then((cells) => {
    fetchingRows.delete(pendingKey);
    tab.pageCells ??= new Map();
    tab.pageCells.set(key, cells);
    if (state.active !== tab.id) return;
    renderText();
    const waiting = tab.focusLater;
    tab.focusLater = null;
    if (waiting) focusDetection((state.analysis?.detections ?? []).find((d) => d.id === waiting));
  }, (error) => {
    fetchingRows.delete(pendingKey);
    if (state.active === tab.id) errorModal("Lecture impossible", String(error));
  });
}

// Shows the page of rows that holds the line of a CSV detection (line n is
// row n + 1). Answers true when that page is still to be read: the
// detection is shown once it has come.
function showCsvLineOf(d) {
  const tab = tabOf(state.active);
  if (!tab || state.analysis?.format !== "csv" || !isSheetView() || d.block === null || d.block === undefined) return false;
  const index = sheetIdx();
  const page = Math.floor(Number(d.block) / PAGE_ROWS);
  tab.focusLater = null;
  if ((tab.sheetPage?.get(index) ?? 0) !== page) {
    tab.sheetPage ??= new Map();
    tab.sheetPage.set(index, page);
    renderText();
  }
  if (page === 0 || tab.pageCells?.has(`${index}:${page}`)) return false;
  tab.focusLater = d.id;
  return true;
}

function renderSheets(view) {
  view.className = "sheetdoc";
  const analysis = state.analysis;
  const tab = tabOf(state.active);
  const index = sheetIdx();
  const sheet = analysis.sheets[index];
  const byBlock = detectionsByBlock();
  const headerRow = sheet.cells.length > 0 ? sheet.cells.reduce((m, c) => Math.min(m, c.row), Infinity) : 1;
  const total = Math.max(sheet.total_rows, sheet.rows);
  const page = tab?.sheetPage?.get(index) ?? 0;
  const first = page * PAGE_ROWS + 1;
  const last = Math.min(first + PAGE_ROWS - 1, total);

  let cells = sheet.cells;
  let rowNumbers;
  let cols = sheet.cols;
  if (page > 0) {
    const fetched = tab?.pageCells?.get(`${index}:${page}`);
    if (!fetched) {
      view.innerHTML = `<p class="none rows-wait">Lecture des lignes ${frNumber.format(first)} à ${frNumber.format(last)}…</p>`;
      if (tab) fetchRows(tab, index, page, first, last);
      return;
    }
    cells = sheet.cells.filter((c) => c.row === headerRow).concat(fetched);
    cols = fetched.reduce((m, c) => Math.max(m, c.col), Math.max(sheet.cols, 1));
    rowNumbers = [headerRow];
    for (let r = first; r <= last; r++) if (r !== headerRow) rowNumbers.push(r);
  } else {
    rowNumbers = [];
    for (let r = 1; r <= sheet.rows; r++) rowNumbers.push(r);
  }

  let html = "";
  if (sheet.hidden) html += `<div class="note sheet-note">Onglet masqué dans Excel : il est analysé et traité comme les autres.</div>`;
  if (sheet.truncated && total <= PAGE_ROWS) {
    html += `<div class="note sheet-note">Feuille très large : seules les 60 premières colonnes sont affichées. Tout le classeur est analysé et traité.</div>`;
  }
  if (cells.length > 0) {
    html += `<div class="rowbar"><label class="rowfilter"><input type="checkbox" id="rowFilter"${tab?.rowFilter ? " checked" : ""}> ` +
      `Lignes avec des données seulement</label>`;
    if (total > PAGE_ROWS) {
      html += `<span class="pager"><button type="button" class="btn small" data-pager="-1"${page === 0 ? " disabled" : ""}>‹ Précédentes</button>` +
        ` <span class="pager-text">Lignes ${frNumber.format(first)} à ${frNumber.format(last)} sur ${frNumber.format(total)}</span> ` +
        `<button type="button" class="btn small" data-pager="1"${last >= total ? " disabled" : ""}>Suivantes ›</button></span>`;
    }
    html += `</div>`;
  }

  const picked = pickedCells(index);
  const at = new Map();
  for (const cell of cells) at.set(`${cell.row}:${cell.col}`, cell);
  const shows = (cell) => cellDets(cell, byBlock).length > 0 || picked.has(colName(cell.col) + cell.row);
  const sel = tab?.cellSel && tab.cellSel.sheet === index ? tab.cellSel : null;

  if (cells.length === 0) {
    html += `<p class="none">Cet onglet est vide.</p>`;
  } else {
    const sensitive = new Set();
    for (const cell of cells) {
      if (cellDets(cell, byBlock).some((d) => String(d.reason).startsWith("Colonne « "))) sensitive.add(cell.col);
    }
    const rowsWith = new Set(cells.filter(shows).map((c) => c.row));
    html += `<table class="grid"><thead><tr><th class="rownum corner"></th>`;
    for (let c = 1; c <= cols; c++) {
      const hot = sensitive.has(c);
      html += `<th class="colhead${hot ? " sensitive" : ""}" data-col="${c}" title="Cliquer pour choisir toute la colonne${hot ? " (colonne sensible)" : ""}">${colName(c)}</th>`;
    }
    html += `</tr></thead><tbody>`;
    for (const r of rowNumbers) {
      if (tab?.rowFilter && r !== headerRow && !rowsWith.has(r)) continue;
      html += `<tr${r === headerRow ? ` class="head"` : ""} data-row="${r}"><th class="rownum" data-row="${r}" title="Cliquer pour choisir toute la ligne">${r}</th>`;
      for (let c = 1; c <= cols; c++) {
        const cell = at.get(`${r}:${c}`);
        const chosen = sel && r >= sel.r1 && r <= sel.r2 && c >= sel.c1 && c <= sel.c2;
        html += gridCell(cell, r, c, picked.get(colName(c) + r), chosen, byBlock);
      }
      html += `</tr>`;
    }
    html += `</tbody></table>`;
  }

  html += `<div class="sheetbar" role="group" aria-label="Onglets du classeur">`;
  analysis.sheets.forEach((s, i) => {
    const count = sheetTicked(i, byBlock);
    html += `<button type="button" class="sheet-tab${i === index ? " active" : ""}" data-sheet="${i}" title="${esc(s.name)}">` +
      `<span>${esc(sheetShownName(i))}</span>` +
      (s.hidden ? `<span class="badge hidden-sheet">masqué</span>` : "") +
      (count > 0 ? `<span class="badge">${count}</span>` : "") + `</button>`;
  });
  html += `</div>`;
  html += outsideText(byBlock);
  view.innerHTML = html;

  bindHighlights(view);
  for (const button of view.querySelectorAll(".sheet-tab")) {
    button.addEventListener("click", () => setSheet(Number(button.dataset.sheet)));
  }
  const filter = view.querySelector("#rowFilter");
  filter?.addEventListener("change", () => {
    if (tab) tab.rowFilter = filter.checked;
    renderText();
  });
  for (const button of view.querySelectorAll("[data-pager]")) {
    button.addEventListener("click", () => {
      if (!tab) return;
      tab.sheetPage ??= new Map();
      tab.sheetPage.set(index, page + Number(button.dataset.pager));
      renderText();
      $("viewer").scrollTop = 0;
    });
  }
  bindCellSelection(view, index, cells, headerRow);
}

function gridCell(cell, row, col, picked, chosen, byBlock) {
  const classes = chosen ? ["picked"] : [];
  let attrs = ` data-row="${row}" data-col="${col}"`;
  let inner = "";
  if (picked) {
    inner = cellHighlight(picked, cell);
  } else if (cell && cell.block !== undefined && cell.start !== undefined) {
    const block = state.analysis.blocks[cell.block];
    attrs += ` data-block="${cell.block}" data-start="${cell.start}"`;
    inner = blockInner(block, byBlock, cell.start, cell.end);
  } else if (cell && cell.block !== undefined) {
    attrs += ` data-block="${cell.block}"`;
    inner = blockInner(state.analysis.blocks[cell.block], byBlock);
  } else if (cell) {
    classes.push("num");
    inner = esc(cell.text);
  }
  return `<td${classes.length ? ` class="${classes.join(" ")}"` : ""}${attrs}>${inner}</td>`;
}

// Ticked detections of a sheet: its picked cells, and those of the blocks
// its cells show or of its name block.
function sheetTicked(index, byBlock) {
  const sheet = state.analysis.sheets[index];
  // A CSV file is its one sheet, every line a row of it, the lines past the
  // first page of rows too.
  const csv = state.analysis.format === "csv";
  const blocks = csv ? null : new Set(sheet.cells.filter((c) => c.block !== undefined).map((c) => c.block));
  const nameBlock = csv ? null : sheetNameBlock(index);
  if (nameBlock) blocks.add(nameBlock.index);
  let count = 0;
  for (const d of state.analysis.detections ?? []) {
    if (!isOn(d)) continue;
    if (d.cell) {
      if (d.cell.startsWith(`${index}!`)) count++;
    } else if (d.block !== null && d.block !== undefined && (csv || blocks.has(d.block))) {
      count++;
    }
  }
  return count;
}

// The blocks no cell shows (headers, comments, sheet names…), under their
// labels. Every block of a CSV file is one of its lines, shown in the grid
// page by page: none is outside.
function outsideText(byBlock) {
  const analysis = state.analysis;
  if (analysis.format === "csv") return "";
  const shown = new Set();
  for (const sheet of analysis.sheets) for (const c of sheet.cells) if (c.block !== undefined) shown.add(c.block);
  const names = analysis.blocks.filter((b) => b.label === SHEET_NAMES);
  let html = "";
  let label = null;
  for (const block of analysis.blocks) {
    if (shown.has(block.index) || String(block.text).trim() === "" || block.label === "Cellules") continue;
    const heading = block.label === "" ? "Autre contenu" : block.label;
    if (heading !== label) {
      html += `<div class="block-label">${esc(heading)}</div>`;
      label = heading;
    }
    const sheetIndex = names.indexOf(block);
    const ticked = (byBlock.get(block.index) ?? []).some((d) => isOn(d));
    if (sheetIndex >= 0 && state.view === "apercu" && ticked) {
      html += `<p class="block-text block-cell" data-block="${block.index}"><span class="hl on pseudonymiser" ` +
        `title="${esc(`Nom d'origine : ${block.text}`)}">${esc(sheetShownName(sheetIndex))}</span></p>`;
    } else {
      html += `<p class="block-text block-cell" data-block="${block.index}">${blockInner(block, byBlock)}</p>`;
    }
  }
  return html === "" ? "" : `<div class="outside">${html}</div>`;
}
