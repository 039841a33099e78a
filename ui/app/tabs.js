// Documents in tabs: opening (the open dialog, dropped files, the sample),
// one tab record per open document, switching and closing tabs with their
// review status, and the export of several documents into one folder with
// the forced re-export of those the verification blocked.
//
// Every command about a tab's document names that tab, so that an answer can
// never land in another tab.

const OPEN_FILTER = "Documents (PDF, Word, Excel, PowerPoint, texte, images)";
const BUSY_OPEN = "Lecture et analyse du document…";
const BUSY_OPEN_PDF = "Lecture et analyse du document… Les pages scannées sont lues sur cet ordinateur (OCR), " +
  "comptez quelques secondes par page.";
const BLOCKED_LEAD = "Non écrit : la vérification a trouvé des données encore présentes.";

// ---------- Opening ----------

async function chooseFile() {
  const chosen = await vq.dialog.open({
    multiple: true,
    directory: false,
    filters: [{ name: OPEN_FILTER, extensions: OPEN_EXT }],
  });
  if (chosen === null || chosen === undefined) return;
  await openLot(Array.isArray(chosen) ? chosen : [chosen]);
}

// The error dialog of the latest failed opening, until it is closed.
let openFailure = null;

// Opens the paths one after another. After a failure the next path waits
// until the user has closed the error dialog, so that no message replaces
// another unread.
async function openLot(paths) {
  for (const path of paths) {
    openFailure = null;
    await openPath(path, false);
    if (openFailure) await openFailure;
    openFailure = null;
  }
  const n = state.tabs.length;
  if (n > 1) {
    const c = state.tabs.filter((t) => tabStatus(t) === "check").length;
    toast(`${n} documents ouverts.` +
      (c > 0 ? ` ${c} sont à vérifier en priorité (pastille orange sur l'onglet).` : "") +
      ` Quand tout est prêt, cliquez sur « Exporter les ${n} documents ».`);
  }
}

function newTab(result) {
  return {
    id: result.id,
    doc: result,
    analysis: result.analysis,
    terms: [],
    overrides: new Map(),
    settings: settingsKey(),
    closed: new Set(CATEGORY_ORDER),
    scroll: 0,
    zoom: "fit",
    renders: new Map(),
  };
}

// Opens one document into a new tab; answers the opening result, or nothing
// when it was already open or could not be opened.
async function openPath(path, sample = false) {
  busy(sample || extOf(path) !== "pdf" ? BUSY_OPEN : BUSY_OPEN_PDF);
  try {
    const termes = settingsTerms();
    const result = sample
      ? await vq.invoke("ouvrir_exemple", { termes })
      : await vq.invoke("ouvrir_document", { path, termes });
    if (result.already && tabOf(result.id)) {
      await showTab(result.id);
      toast(`« ${result.name} » est déjà ouvert.`);
      return undefined;
    }
    state.tabs.push(newTab(result));
    await showTab(result.id, true);
    return result;
  } catch (error) {
    openFailure = errorModal("Impossible d'ouvrir ce document", String(error));
    return undefined;
  } finally {
    busy();
  }
}

function openExample() {
  return openPath(null, true);
}

// ---------- Showing a tab ----------

// Copies the shown tab's state back into its record.
function saveTab() {
  const tab = tabOf(state.active);
  if (!tab) return;
  tab.doc = state.doc;
  tab.analysis = state.analysis;
  tab.terms = state.terms;
  tab.overrides = state.overrides;
  tab.closed = state.closed;
  tab.zoom = state.zoom;
  tab.scroll = $("viewer").scrollTop;
}

function shownName(tab) {
  const doc = tab.doc;
  if (!doc.converted) return doc.name;
  return doc.name + (tab.analysis?.format === "xlsx" ? " (converti en Excel .xlsx)" : " (converti en Word .docx)");
}

function showTip() {
  const tip = $("tip");
  tip.hidden = !prefs.conseil();
  tip.innerHTML = isPdf()
    ? "<b>Un texte oublié ?</b> Glissez la souris dessus, du premier au dernier mot : il rejoint « Ajout », avec " +
      "toutes ses occurrences. Pour une image, une signature ou un logo, tracez un cadre en partant d'un espace vide."
    : "<b>Un texte oublié ?</b> Sélectionnez-le à la souris dans le texte : il est ajouté aussitôt. Cliquez sur un " +
      "passage surligné pour le masquer ou non.";
}

async function showTab(id, fresh = false) {
  if (state.active !== null) saveTab();
  const tab = tabOf(id);
  if (!tab) return;
  try {
    await vq.invoke("activer_document", { id });
  } catch (error) {
    errorModal("Onglet indisponible", String(error));
    return;
  }
  state.active = id;
  state.doc = tab.doc;
  state.analysis = tab.analysis;
  state.terms = tab.terms;
  state.overrides = tab.overrides;
  state.closed = tab.closed;
  state.zoom = tab.zoom;

  $("docName").textContent = shownName(tab);
  $("empty").hidden = true;
  $("sidebar").hidden = false;
  $("zoombar").hidden = false;
  $("btnExport").disabled = false;
  stopWatching();
  $("pages").replaceChildren();
  showTip();
  renderAll();
  if (isPdf()) buildPages();
  else buildTextView();
  buildThumbs();
  applyZoom(false);
  $("viewer").scrollTop = fresh ? 0 : tab.scroll;
  $("panelToggle").hidden = false;
  renderTabs();
  if (tab.settings !== settingsKey()) await applyTerms();
}

// Installs a new analysis for the shown tab and redraws.
function setAnalysis(analysis) {
  state.analysis = analysis;
  const tab = tabOf(state.active);
  if (tab) tab.analysis = analysis;
  renderAll();
  renderThumbs();
}

// ---------- Closing ----------

function goHome() {
  state.active = null;
  state.doc = null;
  state.analysis = null;
  state.terms = [];
  state.overrides = new Map();
  state.closed = new Set();
  stopWatching();
  $("panelToggle").hidden = true;
  $("thumbs").replaceChildren();
  $("thumbs").hidden = true;
  $("zoombar").hidden = true;
  $("sidebar").hidden = true;
  $("pages").replaceChildren();
  $("empty").hidden = false;
  $("btnExport").disabled = true;
  $("btnTable").hidden = true;
  $("docName").textContent = "";
}

async function closeTab(id) {
  const tab = tabOf(id);
  if (!tab) return;
  const analysis = id === state.active ? state.analysis : tab.analysis;
  if ((analysis?.detections ?? []).some((d) => d.category === "manuel" || d.category === "zone")) {
    const confirmed = await vq.dialog.ask(`Fermer « ${tab.doc.name} » ? Les sélections faites à la main seront perdues.`,
      { title: "Velmorandique", kind: "warning", okLabel: "Fermer", cancelLabel: "Annuler" });
    if (!confirmed) return;
  }
  try {
    await vq.invoke("fermer_document", { id });
  } catch (error) {
    errorModal("Fermeture impossible", String(error));
    return;
  }
  const at = state.tabs.indexOf(tab);
  if (at < 0) return;
  state.tabs.splice(at, 1);
  tab.renders = null;
  if (state.active === id) {
    state.active = null;
    const next = state.tabs[at] ?? state.tabs[state.tabs.length - 1];
    if (next) await showTab(next.id);
    else goHome();
  }
  renderTabs();
}

// ---------- Tab strip ----------

// The record a tab's choices are read from: the page state for the shown tab.
function liveOf(tab) {
  return tab.id === state.active ? state : tab;
}

// The ids of a tab's ticked detections, in the order of its analysis.
function tickedIds(tab) {
  const live = liveOf(tab);
  return (live.analysis?.detections ?? []).filter((d) => isOnIn(live.overrides, d)).map((d) => d.id);
}

// How many of a tab's detections are ticked; the shown tab's count is the
// summary's, made once per drawing.
function tickedCount(tab) {
  const live = liveOf(tab);
  if (live === state) return shownTickedCount();
  return tickedIn(live.analysis?.detections ?? [], live.overrides);
}

function tabStatus(tab) {
  if (tab.seen) return "ok";
  const analysis = liveOf(tab).analysis;
  if ((analysis?.ocr_pages ?? []).length > 0) return "check";
  if (IMAGE_EXT.includes(extOf(tab.doc?.path))) return "check";
  if ((analysis?.detections ?? []).some((d) => doubtWhy(d) !== "")) return "check";
  return "ok";
}

function renderTabs() {
  const bar = $("tabs");
  const n = state.tabs.length;
  bar.hidden = n === 0;
  document.body.classList.toggle("has-tabs", n > 0);
  bar.classList.toggle("dense", n > 6);
  const scroll = bar.scrollLeft;
  const several = n > 1;
  let html = "";
  let ready = 0;
  for (const tab of state.tabs) {
    const status = tabStatus(tab);
    if (status === "ok") ready++;
    const title = tab.doc.path + (several ? "\n" + (status === "check"
      ? "À vérifier : document scanné, ou informations dont l'app n'est pas sûre" : "Prêt") : "");
    html += `<div class="tab${tab.id === state.active ? " active" : ""}" data-id="${tab.id}" title="${esc(title)}">` +
      `<button type="button" class="tab-main" data-id="${tab.id}"${tab.id === state.active ? ` aria-current="page"` : ""}>` +
      (several ? `<span class="tab-st ${status}" role="img" aria-label="${status === "check" ? "À vérifier" : "Prêt"}"></span>` : "") +
      `<span class="tab-name">${esc(tab.doc.name)}</span><span class="tab-count">${tickedCount(tab)}</span></button>` +
      `<button type="button" class="tab-close" data-id="${tab.id}" aria-label="Fermer l'onglet" title="Fermer l'onglet">×</button></div>`;
  }
  html += `<button type="button" class="tab-add" title="Ouvrir d'autres documents" aria-label="Ouvrir d'autres documents">+</button>`;
  if (several) {
    const check = n - ready;
    html += `<span class="tabs-summary">${ready} prêt(s)${check > 0 ? ` · ${check} à vérifier` : ""}</span>` +
      `<button type="button" class="btn small tabs-export" title="Créer les nouveaux fichiers en une fois : tous les onglets, ou ceux que vous choisissez">` +
      `Exporter les ${n} documents…</button>`;
  }
  bar.innerHTML = html;
  bar.scrollLeft = scroll;
  const shown = bar.querySelector(".tab.active");
  if (shown) {
    const box = bar.getBoundingClientRect();
    const at = shown.getBoundingClientRect();
    const left = at.left - box.left + bar.scrollLeft;
    const right = left + at.width;
    if (left < bar.scrollLeft) bar.scrollLeft = Math.max(0, left - 8);
    else if (right > bar.scrollLeft + bar.clientWidth) bar.scrollLeft = right + 8 - bar.clientWidth;
  }
}

$("tabs").addEventListener("click", (event) => {
  const target = event.target.closest("button");
  if (!target) return;
  if (target.classList.contains("tab-close")) {
    closeTab(Number(target.dataset.id));
  } else if (target.classList.contains("tab-main")) {
    const id = Number(target.dataset.id);
    const tab = tabOf(id);
    if (!tab) return;
    tab.seen = true;
    if (id === state.active) renderTabs();
    else showTab(id);
  } else if (target.classList.contains("tab-add")) {
    chooseFile();
  } else if (target.classList.contains("tabs-export")) {
    exportAll();
  }
});

// A mostly vertical wheel movement scrolls the strip sideways.
$("tabs").addEventListener("wheel", (event) => {
  if (Math.abs(event.deltaY) <= Math.abs(event.deltaX)) return;
  $("tabs").scrollLeft += event.deltaY;
  event.preventDefault();
}, { passive: false });

// ---------- Export of several documents ----------

async function exportAll() {
  saveTab();
  const mode = state.mode;
  const chosen = await askTabsSelection(mode);
  if (!chosen) return;
  let tables = null;
  if (mode === "pseudonymiser") {
    tables = await askLotTables(chosen.length, false);
    if (!tables) return;
  }
  const options = { multiple: false, directory: true };
  if (state.doc && !state.doc.example) options.defaultPath = dirOf(state.doc.path);
  const dossier = await vq.dialog.open(options);
  if (dossier === null || dossier === undefined) return;
  const choix = state.tabs.filter((t) => chosen.includes(t.id)).map((t) => ({ id: t.id, ids: tickedIds(t) }));
  const request = { choix, mode, dossier, tables };
  await runLotExport(`Création et vérification de ${choix.length} documents…`, request, request);
}

// Runs one export of several documents behind the busy overlay and shows
// its result; `request` is the first run's, which a forced run goes back to.
async function runLotExport(text, args, request) {
  busy(text);
  let items;
  try {
    items = await vq.invoke("exporter_tous", args);
  } catch (error) {
    busy();
    errorModal("Export non réalisé", String(error));
    return;
  }
  busy();
  showLotResult(items, request);
}

// Answers the ids of the tabs to export, or nothing when cancelled.
function askTabsSelection(mode) {
  const n = state.tabs.length;
  let rows = "";
  for (const tab of state.tabs) {
    const status = tabStatus(tab);
    rows += `<label class="lot-row"><input type="checkbox" data-id="${tab.id}" checked> ` +
      `<span class="tab-st ${status}" role="img" aria-label="${status === "check" ? "À vérifier" : "Prêt"}"></span> ` +
      `<span class="lot-name">${esc(tab.doc.name)}</span> <span class="muted">${tickedCount(tab)} information(s)` +
      `${status === "check" ? " · à vérifier" : ""}</span></label>`;
  }
  const html = `<h3>Quels documents enregistrer ?</h3>` +
    `<p>Chaque document garde ses propres choix (informations cochées, mode ${mode === "pseudonymiser" ? "Pseudonymiser" : "Masquer"}).</p>` +
    `<label class="lot-all"><input type="checkbox" id="lotAll" checked> <b>Tous les documents</b> (${n})</label>` +
    `<div class="lot-rows">${rows}</div><div id="lotError" class="lot-error" role="alert"></div>`;
  return new Promise((resolve) => {
    let answer = null;
    const boxes = () => [...$("modalBody").querySelectorAll(".lot-row input")];
    const ticked = () => boxes().filter((b) => b.checked).map((b) => Number(b.dataset.id));
    modal(html, [
      { label: "Annuler" },
      {
        label: "Continuer", primary: true, stay: true, handler: () => {
          const ids = ticked();
          if (ids.length === 0) {
            $("lotError").textContent = "Cochez au moins un document.";
            return;
          }
          answer = ids;
          closeModal(1);
        },
      },
    ]).then(() => resolve(answer));
    const all = $("lotAll");
    const button = $("modalActions").querySelector(".btn.primary");
    const update = () => {
      const k = ticked().length;
      all.checked = k === boxes().length;
      all.indeterminate = k > 0 && k < boxes().length;
      button.textContent = k === 0 ? "Continuer" : `Continuer avec ${k} document${k > 1 ? "s" : ""}`;
      $("lotError").textContent = "";
    };
    for (const box of boxes()) box.addEventListener("change", update);
    all.addEventListener("change", () => {
      for (const box of boxes()) box.checked = all.checked;
      update();
    });
  });
}

// The protection of the correspondence tables of a pseudonymised export:
// answers {separees, format, mot_de_passe}, or nothing when cancelled. The
// page always asks for one table per document.
function askLotTables(n, single = false) {
  const intro = single
    ? `<h3>Table de correspondance</h3><p>Les informations vont être remplacées par des étiquettes.</p>` +
      `<p>La <b>table de correspondance</b> sera enregistrée automatiquement à côté du nouveau fichier. Elle permet de ` +
      `retrouver les vraies informations : rangez-la à part si vous transmettez le fichier.</p>`
    : `<h3>Tables de correspondance</h3><p>Dans ${n} document${n > 1 ? "s" : ""}, les informations vont être remplacées par des étiquettes.</p>` +
      `<p>Chaque document a <b>sa propre table de correspondance</b>, enregistrée à côté de lui : vous pouvez transmettre ` +
      `un document sans dévoiler les autres. Les étiquettes recommencent à [PERSONNE_1] dans chaque document.</p>`;
  const html = intro +
    `<div class="lot-formats" role="radiogroup" aria-label="Protection des tables">` +
    `<label><input type="radio" name="lotFormat" value="vqtable" checked> ` +
    `${single ? "Protégée par un mot de passe (recommandé)" : "Protégées par un mot de passe, le même pour toutes (recommandé)"}</label>` +
    `<label><input type="radio" name="lotFormat" value="csv"> ` +
    `${single ? "Sans mot de passe (fichier .csv) : toute personne qui l'ouvre peut lire les vraies informations"
      : "Sans mot de passe (fichiers .csv) : toute personne qui les ouvre peut lire les vraies informations"}</label></div>` +
    `<form id="lotPwForm" class="lot-pw">` +
    `<label for="lotPw1">${single ? "Mot de passe de la table" : "Mot de passe"}</label>` +
    `<input type="password" id="lotPw1" autocomplete="new-password">` +
    `<label for="lotPw2">${single ? "Confirmer" : "Retapez le mot de passe"}</label>` +
    `<input type="password" id="lotPw2" autocomplete="new-password"></form>` +
    `<div id="lotError" class="lot-error" role="alert"></div>`;
  return new Promise((resolve) => {
    let answer = null;
    const format = () => $("modalBody").querySelector("input[name=lotFormat]:checked").value;
    modal(html, [
      { label: "Annuler" },
      {
        label: single ? "Choisir le fichier…" : "Choisir où enregistrer…", primary: true, stay: true, handler: () => {
          const chosen = format();
          const first = $("lotPw1").value;
          if (chosen !== "csv") {
            if (codePoints(first) < PASSWORD_MIN) {
              $("lotError").textContent = "Le mot de passe doit contenir au moins 8 caractères.";
              return;
            }
            if ($("lotPw2").value !== first) {
              $("lotError").textContent = "Les deux mots de passe ne correspondent pas. Retapez-les.";
              return;
            }
          }
          answer = { separees: true, format: chosen, mot_de_passe: chosen === "csv" ? null : first };
          closeModal(1);
        },
      },
    ]).then(() => resolve(answer));
    const form = $("lotPwForm");
    form.addEventListener("submit", (event) => event.preventDefault());
    for (const radio of $("modalBody").querySelectorAll("input[name=lotFormat]")) {
      radio.addEventListener("change", () => {
        form.hidden = format() !== "vqtable";
        $("lotError").textContent = "";
      });
    }
  });
}

function fileName(path) {
  const parts = String(path ?? "").split("/");
  return parts[parts.length - 1];
}

// The result of an export of several documents, with the forced re-export
// of the blocked ones. `request` is the first run's.
function showLotResult(items, request) {
  const ok = items.filter((i) => i.ok);
  const forced = ok.filter((i) => i.force).length;
  const verified = ok.length - forced;
  const failed = items.length - ok.length;
  let html = `<h3>Nouveaux fichiers créés</h3><div class="lot-counts">` +
    `<span><span class="badge ok">${verified}</span> créé(s) et vérifié(s)</span>` +
    (forced > 0 ? `<span><span class="badge warn">${forced}</span> créé(s) sans vérification</span>` : "") +
    (failed > 0 ? `<span><span class="badge err">${failed}</span> non créé(s)</span>` : "") + `</div><ul class="lot-items">`;
  for (const item of items) {
    const word = item.ok ? (item.force ? "Non vérifié" : "Vérifié") : "Non créé";
    html += `<li class="${item.ok ? "ok" : "err"}"><span class="lot-mark">${item.ok ? "✓" : "✕"}</span><div class="lot-what">` +
      `<div>${esc(item.name)}${item.path ? ` → <b>${esc(fileName(item.path))}</b>` : ""} ` +
      `<span class="badge ${item.ok && !item.force ? "ok" : item.ok ? "warn" : "err"}">${word}</span></div>` +
      (item.table ? `<div class="muted">table : ${esc(fileName(item.table))}</div>` : "") +
      `<div class="muted">${esc(item.message)}</div></div></li>`;
  }
  html += `</ul><p>Nouveaux fichiers enregistrés dans ${esc(shortPath(request.dossier))}. Vos fichiers de départ n'ont pas changé.</p>`;
  if (request.mode === "pseudonymiser" && ok.length > 0) {
    html += `<p class="note">Chaque document a sa propre table de correspondance, enregistrée à côté de lui` +
      (request.tables?.format === "csv" ? ", sans mot de passe : rangez-les en lieu sûr" : " et protégée par votre mot de passe") +
      `. Pour retrouver les vraies informations : bouton <b>Restaurer…</b></p>`;
  }
  const blocked = items.filter((i) => i.bloque);
  const actions = [];
  if (blocked.length > 0) {
    actions.push({
      label: blocked.length > 1 ? `Exporter quand même les ${blocked.length} documents bloqués…` : "Exporter quand même le document bloqué…",
      danger: true, stay: true, handler: () => forceLot(blocked, request),
    });
  }
  actions.push({ label: "Fermer", primary: actions.length === 0 });
  return modal(html, actions, { wide: true });
}

async function forceLot(blocked, request) {
  const lines = blocked.map((i) => {
    let message = String(i.message ?? "");
    if (message.startsWith(BLOCKED_LEAD)) message = message.slice(BLOCKED_LEAD.length).replace(/^ /, "");
    return `${i.name} : ${message}`;
  });
  if (!await confirmForce(lines, blocked.length)) return;
  const ids = new Set(blocked.map((i) => i.id));
  const choix = request.choix.filter((c) => ids.has(c.id));
  await runLotExport(`Création de ${choix.length} document(s)…`, {
    choix, mode: request.mode, dossier: request.dossier, tables: request.tables, forcer: true,
  }, request);
}
