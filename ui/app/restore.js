// ---------- Restore screens ----------
//
// Putting the real information back in place of the labels, from a
// pseudonymised document (its table is looked for beside it) or from a
// pasted text (the shown document's table, a recent table file or another
// one). The password that last opened a table is held for the life of the
// page, never stored; the recent tables keep only paths and names.

const restoreSession = { pw: null, open: false };

const RECENT_KEY = "vq.tables_recentes";
const RECENT_MAX = 5;
const PW_HELD = "Vous l'avez déjà tapé : laissez vide";
const TABLE_FILTER = { name: "Table Velmorandique chiffrée", extensions: ["vqtable"] };

function baseName(path) {
  if (!path) return "";
  const text = String(path);
  return text.slice(text.lastIndexOf("/") + 1);
}

function recentTables() {
  const stored = readJson(RECENT_KEY, []);
  if (!Array.isArray(stored)) return [];
  return stored.filter((r) => r && typeof r === "object" && typeof r.path === "string" && r.path !== "")
    .map((r) => ({ path: r.path, document: typeof r.document === "string" ? r.document : "",
      used: Number.isFinite(r.used) ? r.used : 0 }));
}

function rememberTable(path, documentName) {
  const list = recentTables().filter((r) => r.path !== path);
  list.unshift({ path, document: documentName ?? "", used: Date.now() });
  store.set(RECENT_KEY, JSON.stringify(list.slice(0, RECENT_MAX)));
}

// Where the open dialog for a table starts: the folder of the latest table.
function tableDialogOptions() {
  const latest = recentTables()[0];
  const options = { multiple: false, filters: [TABLE_FILTER] };
  if (latest) options.defaultPath = dirOf(latest.path);
  return options;
}

// Opens a sealed table file with the typed password, else the held one.
async function unlockTable(path, typed) {
  const password = typed !== "" && typed != null ? typed : restoreSession.pw;
  if (!password) throw "Tapez le mot de passe choisi lors de l'enregistrement.";
  const view = await vq.invoke("ouvrir_table", { path, motDePasse: password });
  restoreSession.pw = password;
  rememberTable(path, view?.document);
  return view;
}

function reportText(report) {
  const unknown = report?.unknown ?? [];
  let text = `${report?.replaced ?? 0} étiquette(s) remplacée(s).`;
  if (unknown.length > 0) text += " Étiquettes absentes de la table, laissées telles quelles : " + unknown.join(", ") + ".";
  return text;
}

// The age of a last use, from its time and now (both in milliseconds).
function ago(used, now = Date.now()) {
  const minutes = Math.floor((now - used) / 60000 + 0.5);
  if (minutes < 1) return "à l'instant";
  if (minutes < 60) return `il y a ${minutes} min`;
  const hours = Math.floor(minutes / 60 + 0.5);
  if (hours < 24) return `il y a ${hours} h`;
  const d = new Date(used);
  const two = (n) => String(n).padStart(2, "0");
  return `le ${two(d.getDate())}/${two(d.getMonth() + 1)}/${d.getFullYear()}`;
}

async function closeRestore() {
  restoreSession.open = false;
  try {
    await vq.invoke("fermer_table", {});
  } catch (error) {
    console.error(error);
  }
}

const closeAction = () => ({ label: "Fermer", handler: closeRestore });
const backAction = () => ({ label: "Retour", stay: true, handler: () => startRestore() });

const ICON_PAGE = "<span class=\"r-icon\" aria-hidden=\"true\">📄</span>";
const ICON_TEXT = "<span class=\"r-icon\" aria-hidden=\"true\">💬</span>";

function startRestore() {
  restoreSession.open = true;
  const html =
    "<div class=\"restore\"><h3>Retrouver les vraies informations</h3>" +
    "<p>Remettre les vrais noms à la place des étiquettes ([PERSONNE_1]…).</p>" +
    "<div class=\"choices\">" +
    `<div class="choice hot">${ICON_PAGE}<h4>Un document</h4>` +
    "<p>Glissez ici le fichier qui contient des étiquettes. Velmorandique retrouve tout seul sa table de correspondance.</p>" +
    "<button type=\"button\" class=\"btn primary\" id=\"rPickDoc\">Choisir le document…</button></div>" +
    `<div class="choice">${ICON_TEXT}<h4>Un texte</h4>` +
    "<p>Une réponse d'IA, un courriel… écrit à partir d'un document qui contient des étiquettes.</p>" +
    "<button type=\"button\" class=\"btn\" id=\"rPickText\">Coller un texte…</button></div>" +
    "</div></div>";
  modal(html, [closeAction()], { wide: true });
  $("rPickDoc").addEventListener("click", async () => {
    const chosen = await vq.dialog.open({ multiple: false, filters: [{ name: "Document pseudonymisé", extensions: RESTORE_EXT }] });
    if (chosen) await restoreDocument(Array.isArray(chosen) ? chosen[0] : chosen);
  });
  $("rPickText").addEventListener("click", () => restoreText());
}

// The output a restore proposes: the stem without a final "-pseudonymise",
// then "-restaure." and the extension.
function restoredPath(path) {
  const ext = extOf(path);
  const name = baseName(path);
  const dot = name.lastIndexOf(".");
  let stem = String(path).slice(0, String(path).length - (dot < 0 ? 0 : name.length - dot));
  if (stem.endsWith("-pseudonymise")) stem = stem.slice(0, -"-pseudonymise".length);
  return stem + "-restaure." + ext;
}

function stemName(name) {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? name : name.slice(0, dot);
}

// Whether an error text is the refusal of an existing destination.
function isExistsError(error, path) {
  return String(error) === `« ${baseName(path)} » existe déjà.`;
}

// Runs a save that refuses an existing destination; on that refusal asks the
// user and, on "Remplacer", runs it again with "remplacer". Answers the
// call's answer, or `undefined` when the user kept the file.
async function saveAsking(path, call, replace = false) {
  try {
    return await call(replace);
  } catch (error) {
    if (replace || !isExistsError(error, path)) throw error;
    const wasBusy = isBusy() ? $("busyText").textContent : null;
    if (wasBusy !== null) busy();
    const yes = await vq.dialog.ask(`« ${baseName(path)} » existe déjà. Le remplacer ?`,
      { title: "Velmorandique", kind: "warning", okLabel: "Remplacer", cancelLabel: "Annuler" });
    if (!yes) return undefined;
    if (wasBusy !== null) busy(wasBusy);
    return call(true);
  }
}

async function restoreDocument(docPath, tablePath = null) {
  restoreSession.open = true;
  const ext = extOf(docPath);
  if (!RESTORE_EXT.includes(ext)) {
    errorModal("Impossible de traiter ce fichier",
      `Velmorandique ne sait pas remettre les informations dans un fichier .${ext}.\n` +
      "Il accepte les PDF, Word, Excel, PowerPoint et fichiers texte.");
    return;
  }
  let table = tablePath;
  const chosen = !!tablePath;
  if (!table) {
    try {
      table = await vq.invoke("chercher_table", { document: docPath });
    } catch (error) {
      errorModal("Recherche de la table impossible", String(error));
      return;
    }
  }
  const name = baseName(docPath);
  let output = restoredPath(docPath);
  let outputChosen = false;
  const head =
    "<div class=\"restore\"><h3>Retrouver les vraies informations d'un document</h3>" +
    `<div class="r-doc">${ICON_PAGE}<div><b>${esc(name)}</b><div class="muted">${esc(shortPath(dirOf(docPath)))}</div></div></div>`;

  if (!table) {
    const html = head +
      "<div class=\"r-box warn\"><span aria-hidden=\"true\">!</span><div>La table de correspondance n'est pas à côté de ce document." +
      "<br>Indiquez où vous l'avez rangée : son nom se termine normalement par « -table » (" +
      `<b>${esc(stemName(name) + "-table.vqtable")}</b>).</div></div>` +
      "<button type=\"button\" class=\"btn\" id=\"rPickTable\">Choisir la table…</button>" +
      "<p class=\"hint\">Si vous choisissez la table d'un autre document, Velmorandique vous prévient.</p></div>";
    modal(html, [backAction(), closeAction()], { wide: true });
    $("rPickTable").addEventListener("click", async () => {
      const picked = await vq.dialog.open(tableDialogOptions());
      if (picked) await restoreDocument(docPath, Array.isArray(picked) ? picked[0] : picked);
    });
    return;
  }

  const html = head +
    `<div class="r-box found"><span aria-hidden="true">✓</span><div>${chosen ? "Table de correspondance choisie" : "Table de correspondance trouvée"}` +
    ` : <b>${esc(baseName(table))}</b>${chosen ? "" : "<br><span class=\"muted\">elle était à côté du document</span>"}</div></div>` +
    "<form class=\"r-pw\" id=\"rForm\"><label for=\"rPw\">Mot de passe</label>" +
    `<input type="password" id="rPw" autocomplete="off" placeholder="${restoreSession.pw ? esc(PW_HELD) : ""}">` +
    "<div class=\"r-err err\" id=\"rErr\" role=\"alert\"></div></form>" +
    `<p>Le résultat sera enregistré sous <b id="rOutName">${esc(baseName(output))}</b>, dans le même dossier. ` +
    "<button type=\"button\" class=\"link\" id=\"rChange\">Changer…</button></p>" +
    "<div class=\"r-out\" id=\"rOut\"></div></div>";

  const run = async () => {
    const err = $("rErr");
    err.textContent = "";
    busy("Ouverture de la table…");
    let view;
    try {
      view = await unlockTable(table, $("rPw").value);
    } catch (error) {
      busy();
      err.textContent = String(error);
      $("rPw").focus();
      return;
    }
    busy();
    const tableDoc = view?.document ?? "";
    if (tableDoc !== "" && tableDoc !== name) {
      const go = await vq.dialog.ask(
        `Cette table semble appartenir à un autre document (« ${tableDoc} », et non « ${name} »).\n\n` +
        "Si vous avez seulement renommé le fichier, continuez. Sinon, les étiquettes risquent d'être remplacées par de mauvais noms.",
        { title: "Velmorandique", kind: "warning", okLabel: "Continuer quand même", cancelLabel: "Annuler" });
      if (!go) return;
    }
    busy("Remise des vraies informations…");
    try {
      const report = await saveAsking(output, (remplacer) =>
        vq.invoke("restaurer_fichier", { source: docPath, destination: output, ...(remplacer ? { remplacer: true } : {}) }),
      outputChosen);
      if (report === undefined) return;
      $("rOut").innerHTML = `<span class="badge ok">C'est fait</span> <b>${esc(baseName(output))}</b> — ${esc(reportText(report))}`;
      $("modalActions").lastElementChild?.remove();
    } catch (error) {
      $("rOut").innerHTML = `<pre class="err">${esc(error)}</pre>`;
    } finally {
      busy();
    }
  };

  modal(html, [backAction(), closeAction(),
    { label: "Retrouver les informations", primary: true, stay: true, handler: run }], { wide: true });
  $("rForm").addEventListener("submit", (event) => {
    event.preventDefault();
    $("modalActions").querySelector(".btn.primary")?.click();
  });
  $("rChange").addEventListener("click", async () => {
    const filter = { name: FORMAT_NAME[extOf(docPath)] ?? extOf(docPath).toUpperCase(), extensions: [extOf(docPath)] };
    const picked = await vq.dialog.save({ defaultPath: output, filters: [filter] });
    if (!picked) return;
    const { path, appended } = withExt(picked, extOf(docPath));
    output = path;
    outputChosen = !appended;
    $("rOutName").textContent = baseName(output);
  });
  focusFieldSoon("rPw");
}

// The table an export of the shown document alone would produce, one entry
// per preview label, in the order of the first ticked occurrence.
function tableRows() {
  if (!state.analysis) return [];
  if (typeof computePseudonyms === "function") computePseudonyms();
  const rows = [];
  const byLabel = new Map();
  for (const d of state.analysis.detections ?? []) {
    if (!isOn(d)) continue;
    const label = state.pseudo.get(d.key);
    if (!label) continue;
    let row = byLabel.get(label);
    if (!row) {
      row = { label, category: d.category_label ?? "", values: [], count: 0, first: d.id };
      byLabel.set(label, row);
      rows.push(row);
    }
    const text = clean(d.text);
    if (!row.values.includes(text)) row.values.push(text);
    row.count++;
  }
  return rows;
}

function currentTableEntries() {
  return tableRows().map((r) => ({ pseudonym: r.label, category: r.category, values: r.values }));
}

const LABEL_IN_TEXT = /\[([A-Za-z_\u00c0-\u00ff]+_\d+)\]/g;

function labelsIn(text) {
  const found = new Set();
  for (const m of String(text).matchAll(LABEL_IN_TEXT)) found.add(m[1].toUpperCase());
  return found;
}

async function restoreText(tablePath = null, keptText = "") {
  restoreSession.open = true;
  const entries = currentTableEntries();
  const labels = new Set(entries.map((e) => e.pseudonym.replace(/^\[|\]$/g, "").toUpperCase()));
  const options = [];
  if (entries.length > 0) {
    options.push({ kind: "doc", html: `<b>${esc(state.doc?.name ?? "")}</b> — document ouvert`,
      line: `${entries.length} étiquette(s)`, tag: "ouverte" });
  }
  if (tablePath) options.push({ kind: "file", path: tablePath, html: esc(baseName(tablePath)), line: "table choisie", tag: "" });
  for (const r of recentTables().filter((r) => r.path !== tablePath).slice(0, 3)) {
    options.push({ kind: "file", path: r.path, html: esc(baseName(r.path)), line: "utilisée " + ago(r.used), tag: "récente" });
  }
  options.push({ kind: "other", html: "Choisir une autre table…", line: "", tag: "" });
  const first = tablePath ? options.findIndex((o) => o.path === tablePath) : 0;

  const optionHtml = options.map((o, i) =>
    `<label class="r-opt"><input type="radio" name="rTable" value="${i}"${i === first ? " checked" : ""}>` +
    `<span><span class="r-opt-name">${o.html}</span>` +
    (o.line ? `<span class="r-opt-line muted"${o.kind === "doc" ? " id=\"rDocLine\"" : ""}>${esc(o.line)}</span>` : "") +
    `</span>${o.tag ? `<span class="tag">${esc(o.tag)}</span>` : ""}</label>`).join("");
  const html =
    "<div class=\"restore\"><h3>Retrouver les vraies informations d'un texte</h3>" +
    "<textarea id=\"rText\" spellcheck=\"false\" aria-label=\"Texte à restaurer\" placeholder=\"" +
    esc("Collez ici le texte qui contient des étiquettes comme [PERSONNE_1]… Elles sont reconnues même un peu modifiées (« Personne 1 », « [personne_1] »).") +
    "\"></textarea>" +
    "<p id=\"rWhich\">Quelle table de correspondance utiliser ?</p>" +
    `<div class="r-opts" role="radiogroup" aria-labelledby="rWhich">${optionHtml}</div>` +
    "<form class=\"r-pw\" id=\"rForm\"><label for=\"rPw\">Mot de passe</label>" +
    `<input type="password" id="rPw" autocomplete="off" placeholder="${restoreSession.pw ? esc(PW_HELD) : ""}"></form>` +
    "<div class=\"r-err err\" id=\"rErr\" role=\"alert\"></div>" +
    "<div class=\"r-out\" id=\"rOut\"></div></div>";

  let selected = first;
  const option = () => options[selected];
  const showForm = () => { $("rForm").hidden = option().kind !== "file"; };

  const run = async () => {
    const err = $("rErr");
    err.textContent = "";
    const text = $("rText").value;
    if (text.trim() === "") {
      err.textContent = "Collez d'abord le texte.";
      return;
    }
    if (option().kind === "other") {
      // No table to use yet: one is chosen first, the text kept.
      const picked = await vq.dialog.open(tableDialogOptions());
      if (picked) await restoreText(Array.isArray(picked) ? picked[0] : picked, text);
      return;
    }
    busy("Remise des vraies informations…");
    try {
      if (option().kind === "doc") {
        await vq.invoke("utiliser_table_document", { document: state.doc?.name ?? "", entries });
      } else {
        await unlockTable(option().path, $("rPw").value);
      }
      const [restored, report] = await vq.invoke("restaurer_texte", { texte: text });
      $("rOut").innerHTML = `<p><span class="badge ok">C'est fait</span> ${esc(reportText(report))}</p>` +
        "<textarea id=\"rResult\" readonly aria-label=\"Texte restauré\"></textarea>" +
        "<button type=\"button\" class=\"btn small\" id=\"rCopy\">Copier</button>";
      $("rResult").value = restored;
      $("rCopy").addEventListener("click", () => copyText($("rResult")));
    } catch (error) {
      err.textContent = String(error);
    } finally {
      busy();
    }
  };

  modal(html, [backAction(), closeAction(),
    { label: "Retrouver les informations", primary: true, stay: true, handler: run }], { wide: true });
  $("rText").value = keptText;
  showForm();
  for (const radio of document.querySelectorAll("input[name=rTable]")) {
    radio.addEventListener("change", async () => {
      const index = Number(radio.value);
      $("rErr").textContent = "";
      if (options[index].kind === "other" && index !== first) {
        const picked = await vq.dialog.open(tableDialogOptions());
        if (picked) {
          await restoreText(Array.isArray(picked) ? picked[0] : picked, $("rText").value);
        } else {
          document.querySelector(`input[name=rTable][value="${first}"]`).checked = true;
          selected = first;
          showForm();
        }
        return;
      }
      selected = index;
      showForm();
    });
  }
  $("rForm").addEventListener("submit", (event) => {
    event.preventDefault();
    $("modalActions").querySelector(".btn.primary")?.click();
  });
  const countLine = () => {
    const line = $("rDocLine");
    if (!line) return;
    const found = labelsIn($("rText").value);
    let text = `${entries.length} étiquette(s)`;
    if (found.size > 0) {
      const hits = [...found].filter((l) => labels.has(l)).length;
      text += ` · en reconnaît ${hits} sur ${found.size} dans le texte`;
    }
    line.textContent = text;
  };
  if (entries.length > 0) {
    $("rText").addEventListener("input", countLine);
    countLine();
  }
  focusFieldSoon("rText");
}

// The clipboard, else the selection and the page's copy command.
async function copyText(area) {
  let done = false;
  try {
    await navigator.clipboard.writeText(area.value);
    done = true;
  } catch {
    area.focus();
    area.select();
    try {
      done = document.execCommand("copy");
    } catch {
      done = false;
    }
  }
  if (done) toast("Texte copié : vous pouvez le coller où vous voulez.");
}
