// ---------- Folder batch ----------
//
// A list of files, or whole folders, treated unattended into one folder:
// the set-up screen, the progress screen fed by the batch's events, and the
// result with the batch's table and its report.

const batch = { files: [], dest: null, terms: undefined, mode: "masquer" };

const ST_TEXT = {
  ok: "Vérifié", a_relire: "Vérifié · à relire", refuse: "Refusé", erreur: "Erreur", annule: "Annulé",
};
const ST_ICON = { ok: "✓", a_relire: "!", refuse: "✕", erreur: "✕", annule: "–" };

async function startBatch(paths = []) {
  batch.files = [];
  if (paths.length > 0) await addToBatch(paths);
  batchSetup();
}

async function addToBatch(paths) {
  let listed;
  try {
    listed = await vq.invoke("lister_lot", { chemins: paths });
  } catch (error) {
    toast(String(error));
    return;
  }
  for (const file of listed) {
    if (!batch.files.includes(file)) batch.files.push(file);
  }
  if (!batch.dest && batch.files.length > 0) batch.dest = dirOf(batch.files[0]);
}

// One typed line: "Société : Durand SA" is a company, any other line a bare
// term holding the whole line.
function batchTerm(line) {
  const m = /^([^:]{3,20})\s:\s(.+)$/su.exec(line);
  if (m) {
    const name = m[1].trim().toLowerCase();
    const cat = TERM_CATS.find((c) => c.label.toLowerCase() === name);
    const text = m[2].trim();
    if (cat && text !== "") return makeTerm(cat.key, text);
  }
  return line;
}

function readBatchTerms() {
  const area = $("batchTerms");
  if (!area) return;
  batch.terms = area.value.split("\n").map((l) => l.trim()).filter((l) => l !== "").map(batchTerm);
}

function termLine(term) {
  const cat = termCat(term);
  return cat === "terme" ? termText(term) : catName(cat) + " : " + termText(term);
}

function professionLine() {
  if (state.profile === "auto") return "reconnu automatiquement pour chaque document";
  const found = PROFESSIONS.find((p) => p.id === state.profile);
  return found ? found.label : "aucun (champs communs)";
}

function fileLine(file, index) {
  const name = baseName(file);
  const ext = extOf(name).toUpperCase();
  return `<li data-i="${index}"><span class="st" aria-hidden="true">·</span><span class="b-name">${esc(name)}</span>` +
    (ext ? ` <span class="muted">${esc(ext)}</span>` : "") + "<span class=\"b-status\"></span></li>";
}

const MODE_HINT = {
  pseudonymiser: "Une même personne garde le même pseudonyme dans tous les documents ; une seule table pour le lot.",
  masquer: "Données remplacées par des blocs noirs.",
};

function batchSetup() {
  batch.mode = state.mode;
  const n = batch.files.length;
  const terms = batch.terms !== undefined ? batch.terms : state.terms;
  const list = n === 0
    ? "<div class=\"none\">Aucun document. Ajoutez des fichiers ou un dossier (PDF, Word, Excel, PowerPoint, texte, images).</div>"
    : `<ul class="files">${batch.files.map(fileLine).join("")}</ul>`;
  const html =
    "<div class=\"batch\"><h3>Traitement par lot</h3>" +
    "<p>Chaque document est traité avec les réglages par défaut : catégories cochées d'office (les dates ne le sont pas) " +
    "et termes ci-dessous. Chaque fichier produit est vérifié ; un fichier qui contient encore une donnée n'est pas écrit.</p>" +
    "<div class=\"b-row\"><button type=\"button\" class=\"btn\" id=\"batchAddFiles\">Ajouter des fichiers…</button>" +
    "<button type=\"button\" class=\"btn\" id=\"batchAddDir\">Ajouter un dossier…</button>" +
    `<span class="muted" id="batchCount">${n} document(s)</span></div>` +
    list +
    "<div class=\"b-row\"><div class=\"segmented\" role=\"radiogroup\" aria-label=\"Mode\" id=\"batchModes\">" +
    "<button type=\"button\" role=\"radio\" data-bmode=\"masquer\">Masquer</button>" +
    "<button type=\"button\" role=\"radio\" data-bmode=\"pseudonymiser\">Pseudonymiser</button></div>" +
    `<span class="hint" id="batchModeHint">${esc(MODE_HINT[batch.mode])}</span></div>` +
    `<p>Métier : ${esc(professionLine())} — se change dans le panneau de gauche.</p>` +
    "<label for=\"batchTerms\">Termes à masquer en plus (un par ligne : noms, sociétés, références…)</label>" +
    "<textarea id=\"batchTerms\" spellcheck=\"false\" rows=\"4\"></textarea>" +
    "<div class=\"b-row\"><span>Enregistrer dans</span>" +
    `<span id="batchDest" title="${esc(batch.dest ?? "")}">${esc(shortPath(batch.dest))}</span>` +
    "<button type=\"button\" class=\"btn\" id=\"batchChooseDest\">Choisir…</button></div></div>";
  modal(html, [
    { label: "Annuler" },
    { label: `Traiter ${n} document(s)`, primary: true, stay: true, handler: runBatch },
  ], { wide: true });
  $("batchTerms").value = terms.map(termLine).join("\n");
  markSwitch("#batchModes", "data-bmode", batch.mode);
  for (const button of document.querySelectorAll("#batchModes [data-bmode]")) {
    button.addEventListener("click", () => {
      batch.mode = button.dataset.bmode;
      markSwitch("#batchModes", "data-bmode", batch.mode);
      $("batchModeHint").textContent = MODE_HINT[batch.mode];
    });
  }
  $("batchAddFiles").addEventListener("click", async () => {
    readBatchTerms();
    const chosen = await vq.dialog.open({ multiple: true, filters: [{ name: "Documents", extensions: OPEN_EXT }] });
    if (chosen && chosen.length > 0) await addToBatch(Array.isArray(chosen) ? chosen : [chosen]);
    batchSetup();
  });
  $("batchAddDir").addEventListener("click", async () => {
    readBatchTerms();
    const chosen = await vq.dialog.open({ directory: true, multiple: false });
    if (chosen) await addToBatch([Array.isArray(chosen) ? chosen[0] : chosen]);
    batchSetup();
  });
  $("batchChooseDest").addEventListener("click", async () => {
    const options = { directory: true, multiple: false };
    if (batch.dest) options.defaultPath = batch.dest;
    const chosen = await vq.dialog.open(options);
    if (!chosen) return;
    batch.dest = Array.isArray(chosen) ? chosen[0] : chosen;
    $("batchDest").textContent = shortPath(batch.dest);
    $("batchDest").title = batch.dest;
  });
}

async function runBatch() {
  if (batch.files.length === 0) {
    toast("Ajoutez au moins un document.");
    return;
  }
  if (!batch.dest) {
    toast("Choisissez le dossier où enregistrer les fichiers produits.");
    return;
  }
  readBatchTerms();
  const mode = batch.mode;
  const files = batch.files.slice();
  const dest = batch.dest;
  const total = files.length;
  const html =
    "<div class=\"batch\"><h3>Traitement en cours…</h3>" +
    `<div class="bar" role="progressbar" aria-label="Avancement du lot" aria-valuemin="0" aria-valuemax="${total}" ` +
    "aria-valuenow=\"0\" id=\"batchBar\"><div style=\"width: 0%\"></div></div>" +
    `<p id="batchProgress" aria-live="polite">0 / ${total}</p>` +
    `<ul class="files" id="batchFiles">${files.map((f, i) =>
      `<li data-i="${i}"><span class="st" aria-hidden="true">·</span><span class="b-name">${esc(baseName(f))}</span>` +
      "<span class=\"b-status\"></span></li>").join("")}</ul>` +
    "<p class=\"hint\">Les scans et les images sont lus par OCR : comptez quelques secondes par page.</p></div>";
  modal(html, [{
    label: "Arrêter", stay: true, handler: async () => {
      try {
        await vq.invoke("arreter_lot", {});
      } catch (error) {
        console.error(error);
      }
      toast("Arrêt après le document en cours…");
    },
  }]);

  const onProgress = (event) => {
    const line = document.querySelector(`#batchFiles li[data-i="${event.index}"]`);
    const item = event.item ?? {};
    if (line) {
      const status = String(item.status ?? "");
      line.innerHTML = `<span class="st ${esc(status)}" aria-hidden="true">${esc(ST_ICON[status] ?? "·")}</span>` +
        `<span class="b-name">${esc(item.name ?? "")}</span>` +
        `<span class="b-status">${esc(ST_TEXT[status] ?? status)}</span>` +
        `<span class="b-msg muted">${esc(item.message ?? "")}</span>`;
      line.scrollIntoView({ block: "nearest" });
    }
    const done = event.index + 1;
    const bar = $("batchBar");
    if (bar) {
      bar.firstElementChild.style.width = `${(done / total) * 100}%`;
      bar.setAttribute("aria-valuenow", String(done));
    }
    if ($("batchProgress")) $("batchProgress").textContent = `${done} / ${total}`;
  };
  let unlisten = null;
  // Shortcuts and drops wait while the run shows its progress.
  batch.running = true;
  try {
    unlisten = await vq.listen("lot-progression", onProgress);
    const summary = await vq.invoke("lancer_lot", {
      fichiers: files, dossier: dest, mode, termes: (batch.terms ?? []).concat(settingsTerms()),
    });
    batchResult(summary, mode, dest);
  } catch (error) {
    errorModal("Lot non réalisé", String(error));
  } finally {
    batch.running = false;
    if (unlisten) unlisten();
  }
}

// The date part of the batch's file names: year-month-day in UTC.
function batchStem(dest, now = new Date()) {
  const day = now.toISOString().slice(0, 10);
  return (dest === "/" ? "" : dest) + "/lot-" + day;
}

function batchResult(summary, mode, dest = batch.dest) {
  const items = summary?.items ?? [];
  const table = summary?.table ?? [];
  const count = (...statuses) => items.filter((i) => statuses.includes(i.status)).length;
  const done = count("ok", "a_relire");
  const review = count("a_relire");
  const failed = count("refuse", "erreur");
  const stopped = count("annule");
  const stem = batchStem(dest);
  const withTable = mode === "pseudonymiser" && table.length > 0;
  let html = "<div class=\"batch\"><h3>Lot terminé</h3><div class=\"b-counts\">" +
    `<span class="badge ok">${done} produit(s) et vérifié(s)</span>`;
  if (review > 0) html += `<span class="badge warn">${review} lu(s) par OCR, à relire</span>`;
  if (failed > 0) html += `<span class="badge err">${failed} non produit(s)</span>`;
  if (stopped > 0) html += `<span class="muted">${stopped} annulé(s)</span>`;
  html += "</div><ul class=\"files\">" + items.map((item) => {
    const status = String(item.status ?? "");
    const output = item.output ? ` → <b>${esc(baseName(item.output))}</b>` : "";
    return `<li><span class="st ${esc(status)}" aria-hidden="true">${esc(ST_ICON[status] ?? "·")}</span>` +
      `<span class="b-name">${esc(item.name ?? "")}${output}</span><span class="b-status">${esc(ST_TEXT[status] ?? status)}</span>` +
      `<span class="b-msg muted">${esc(item.message ?? "")}</span></li>`;
  }).join("") + "</ul>" +
    `<p>Fichiers enregistrés dans ${esc(shortPath(dest))}. Les originaux n'ont pas été modifiés.</p>`;
  if (withTable) {
    html += `<div class="note">Une table de correspondance commune aux ${done} document(s) a été préparée ` +
      `(${table.length} pseudonyme(s)). Enregistrez-la chiffrée pour pouvoir restaurer plus tard ; ` +
      "elle n'est pas conservée après la fermeture de l'app.</div>";
  }
  html += "</div>";
  const again = () => batchResult(summary, mode, dest);
  const actions = [];
  if (withTable) {
    actions.push({ label: "Enregistrer la table chiffrée…", primary: true, stay: true,
      handler: () => saveEncryptedTable(stem, again) });
  }
  actions.push({ label: "Rapport (CSV)…", stay: true, handler: () => saveBatchReport(summary, stem, again) });
  actions.push({ label: "Fermer", primary: !withTable });
  modal(html, actions, { wide: true });
}

async function saveBatchReport(summary, stem, back) {
  let chosen = await vq.dialog.save({ defaultPath: stem + "-rapport.csv", filters: [{ name: "CSV", extensions: ["csv"] }] });
  if (!chosen) return;
  if (!baseName(chosen).includes(".")) chosen += ".csv";
  try {
    await vq.invoke("enregistrer_rapport_lot", { destination: chosen, resume: summary });
    toast("Rapport enregistré.");
  } catch (error) {
    failedSave(error, back);
  }
}
