// ---------- Export of the shown document and its correspondence table ----------
//
// The export flow (nothing ticked, the table's protection, the save dialog,
// the forced retry, the table saved beside the new file), its result, the
// table that the export will produce, and the saves of a table by hand that
// the other result dialogs share. A save by hand that is cancelled or fails
// comes back to the result dialog it started from, so the table offered
// there is never out of reach.

const ASK_TITLE = "Velmorandique";

// A path from a save dialog, with `ext` added when its file name has no
// extension. `appended` tells that the file named was not the one the
// dialog agreed to replace.
function withExt(path, ext) {
  const name = baseName(path);
  if (name.includes(".")) return { path, appended: false };
  return { path: path + "." + ext, appended: true };
}

// A file's full path without the extension of its file name.
function stemOf(path) {
  const name = baseName(path);
  const dot = name.lastIndexOf(".");
  return dot < 0 ? String(path) : String(path).slice(0, String(path).length - (name.length - dot));
}

// The error dialog of a failed save; closing it goes back to `back`.
function failedSave(error, back) {
  errorModal("Enregistrement impossible", String(error)).then((closedBy) => {
    if (closedBy !== null && back) back();
  });
}

// ---------- Password dialog ----------

function askPassword(title, introHtml, confirm, okLabel) {
  return new Promise((resolve) => {
    let answered = false;
    const html = `<h3>${esc(title)}</h3><p>${introHtml}</p>` +
      "<form id=\"pwForm\" class=\"pw-form\">" +
      "<label for=\"pwFirst\">Mot de passe</label><input type=\"password\" id=\"pwFirst\" autocomplete=\"new-password\">" +
      (confirm ? "<label for=\"pwSecond\">Retapez le mot de passe</label><input type=\"password\" id=\"pwSecond\" autocomplete=\"new-password\">" : "") +
      "<div class=\"pw-err\" id=\"pwErr\" role=\"alert\"></div></form>";
    modal(html, [
      { label: "Annuler" },
      {
        label: okLabel, primary: true, stay: true, handler: () => {
          const first = $("pwFirst").value;
          const err = $("pwErr");
          let problem = "";
          if (confirm && codePoints(first) < PASSWORD_MIN) problem = "Le mot de passe doit contenir au moins 8 caractères.";
          else if (confirm && first !== $("pwSecond").value) problem = "Les deux mots de passe ne correspondent pas. Retapez-les.";
          else if (first === "") problem = "Saisissez le mot de passe.";
          if (problem !== "") {
            err.textContent = problem;
            return;
          }
          answered = true;
          resolve(first);
          closeModal(1);
        },
      },
    ]).then(() => { if (!answered) resolve(null); });
    // Enter in either field clicks the confirming button (two password
    // fields keep the browser from submitting the form by itself).
    const submit = () => $("modalActions").lastElementChild?.click();
    $("pwForm").addEventListener("submit", (event) => {
      event.preventDefault();
      submit();
    });
    $("pwForm").addEventListener("keydown", (event) => {
      if (event.key !== "Enter" || event.target.tagName !== "INPUT") return;
      event.preventDefault();
      submit();
    });
    focusFieldSoon("pwFirst");
  });
}

// ---------- Saves by hand ----------

async function saveEncryptedTable(stem, back = null) {
  const password = await askPassword("Protéger la table de correspondance",
    "Choisissez un mot de passe d'au moins 8 caractères. <b>Notez-le bien</b> : sans lui, personne ne pourra " +
    "ouvrir la table, pas même vous, et il n'existe aucun moyen de le retrouver.", true, "Continuer");
  if (password === null) {
    if (back) back();
    return;
  }
  const chosen = await vq.dialog.save({ defaultPath: stem + "-table.vqtable", filters: [TABLE_FILTER] });
  if (!chosen) {
    if (back) back();
    return;
  }
  const { path, appended } = withExt(chosen, "vqtable");
  busy("Chiffrement de la table…");
  try {
    const saved = await saveAsking(path, (remplacer) => vq.invoke("enregistrer_table",
      { destination: path, motDePasse: password, ...(remplacer ? { remplacer: true } : {}) }), !appended);
    busy();
    if (saved === undefined) {
      if (back) back();
      return;
    }
    modal("<h3>Table de correspondance enregistrée</h3>" +
      `<p><b>${esc(baseName(path))}</b> est protégée par votre mot de passe.</p>` +
      "<p>Pour retrouver plus tard les vraies informations : bouton <b>Restaurer…</b></p>",
    [{ label: "Fermer", primary: true }]);
  } catch (error) {
    busy();
    failedSave(error, back);
  }
}

async function saveCsvTable(stem, back = null) {
  const go = await vq.dialog.ask("Sans mot de passe, toute personne qui ouvre ce fichier peut lire les vraies informations. " +
    "Il est plus sûr de le protéger par un mot de passe. Continuer quand même ?",
  { title: ASK_TITLE, kind: "warning", okLabel: "Continuer", cancelLabel: "Annuler" });
  if (!go) return;
  const chosen = await vq.dialog.save({ defaultPath: stem + "-table.csv", filters: [{ name: "CSV", extensions: ["csv"] }] });
  if (!chosen) return;
  const { path, appended } = withExt(chosen, "csv");
  try {
    const saved = await saveAsking(path, (remplacer) => vq.invoke("enregistrer_table",
      { destination: path, motDePasse: null, ...(remplacer ? { remplacer: true } : {}) }), !appended);
    if (saved === undefined) return;
    await vq.dialog.message("Table de correspondance enregistrée, sans mot de passe.",
      { title: ASK_TITLE, kind: "info", okLabel: "OK" });
  } catch (error) {
    failedSave(error, back);
  }
}

// ---------- Export flow ----------

async function doExport() {
  if (!state.analysis || !state.doc) return;
  const docId = state.active ?? state.doc.id;
  const mode = state.mode;
  const format = state.analysis.format;
  const ids = (state.analysis.detections ?? []).filter(isOn).map((d) => d.id);
  if (ids.length === 0) {
    const go = await vq.dialog.ask("Aucune information n'est cochée. Créer quand même un nouveau fichier, sans les " +
      "informations cachées du fichier (auteur, commentaires…) ?",
    { title: ASK_TITLE, kind: "warning", okLabel: "Exporter", cancelLabel: "Annuler" });
    if (!go) return;
  }
  let protection = null;
  if (mode === "pseudonymiser" && ids.length > 0) {
    protection = await askLotTables(1, true);
    if (!protection) return;
  }
  let proposed;
  try {
    proposed = await vq.invoke("nom_par_defaut", { mode, doc: docId });
  } catch (error) {
    errorModal("Export non réalisé", String(error));
    return;
  }
  const ext = String(state.doc.out_ext ?? extOf(proposed));
  const chosen = await vq.dialog.save({ defaultPath: proposed,
    filters: [{ name: FORMAT_NAME[ext] ?? ext.toUpperCase(), extensions: [ext] }] });
  if (!chosen) return;
  const destination = withExt(chosen, ext).path;
  busy(mode === "masquer" ? "Masquage et vérification…" : "Pseudonymisation et vérification…");
  try {
    let answer;
    try {
      answer = await vq.invoke("exporter", { ids, mode, destination, doc: docId });
    } catch (error) {
      const text = String(error);
      if (!text.startsWith(EXPORT_BLOQUE)) throw error;
      busy();
      const problems = text.slice(EXPORT_BLOQUE.length).trim().split("\n").map((l) => l.trim()).filter((l) => l !== "");
      if (!(await confirmForce(problems, 1))) return;
      busy("Création du fichier…");
      answer = await vq.invoke("exporter", { ids, mode, destination, forcer: true, doc: docId });
    }
    let outcome = null;
    if ((answer.table ?? []).length > 0 && protection) {
      const csv = protection.format === "csv";
      const tablePath = stemOf(answer.path) + "-table." + (csv ? "csv" : "vqtable");
      try {
        const saved = await saveAsking(tablePath, (remplacer) => vq.invoke("enregistrer_table", {
          destination: tablePath, motDePasse: csv ? null : protection.mot_de_passe, ...(remplacer ? { remplacer: true } : {}),
        }));
        outcome = saved === undefined
          ? { failed: `« ${baseName(tablePath)} » existe déjà.` }
          : { path: tablePath, sealed: !csv };
      } catch (error) {
        outcome = { failed: String(error) };
      }
    }
    showResult(answer, outcome, mode, format);
  } catch (error) {
    errorModal("Export non réalisé", String(error));
  } finally {
    busy();
  }
}

function hiddenInfoSentence(format) {
  if (format === "image") {
    return "L'image est entièrement nouvelle : ni le lieu de la photo, ni l'appareil, ni aucune autre information cachée n'est recopié.";
  }
  if (format === "pdf") return "Les informations cachées du fichier de départ (auteur, titre, logiciel…) n'ont pas été recopiées.";
  return "Les informations cachées du fichier ont été effacées : auteur, société, noms des personnes ayant commenté ou modifié, aperçu et liens.";
}

function corrTable(entries) {
  return "<table class=\"corr\"><thead><tr><th>Étiquette</th><th>Type</th><th>Information réelle</th></tr></thead><tbody>" +
    entries.map((e) => `<tr><td><b>${esc(e.pseudonym)}</b></td><td>${esc(e.category)}</td>` +
      `<td>${(e.values ?? []).map((v) => esc(clean(v))).join("<br>")}</td></tr>`).join("") + "</tbody></table>";
}

function showResult(answer, outcome, mode = state.mode, format = state.analysis?.format) {
  const report = answer.report ?? {};
  const verification = answer.verification ?? {};
  const table = answer.table ?? [];
  let html = "<div class=\"result\"><h3>Nouveau fichier créé</h3>";
  if (answer.force) {
    html += "<p><span class=\"badge err\">Non vérifié</span> Exporté à votre demande malgré l'alerte : ces informations " +
      "restent lisibles dans le nouveau fichier.</p>" +
      `<div class="note warn">${(verification.problems ?? []).map(esc).join("\n")}</div>`;
  } else {
    html += `<p><span class="badge ok">Vérifié</span> Aucune des ${esc(verification.checked_values ?? 0)} ` +
      "informations cachées n'apparaît dans le nouveau fichier.</p>";
  }
  let line = `<b>${esc(baseName(answer.path))}</b> — ${esc(report.zones ?? 0)} information(s) ` +
    (mode === "masquer" ? "cachée(s)" : "remplacée(s)");
  if (report.images_modified) line += `, ${esc(report.images_modified)} image(s) modifiée(s)`;
  if (report.annotations_removed) line += `, ${esc(report.annotations_removed)} commentaire(s) supprimé(s)`;
  html += `<p>${line}.</p><p>${esc(hiddenInfoSentence(format))}</p>`;
  if ((report.warnings ?? []).length > 0) html += `<div class="note">${report.warnings.map(esc).join("\n")}</div>`;
  const actions = [];
  if (table.length === 0) {
    actions.push({ label: "Fermer", primary: true });
  } else {
    html += corrTable(table);
    if (outcome && outcome.path) {
      html += "<div class=\"note found\"><span class=\"badge ok\">Table de correspondance enregistrée</span> " +
        `<b>${esc(baseName(outcome.path))}</b>, à côté du nouveau fichier` +
        (outcome.sealed ? ", protégée par votre mot de passe" : ", sans mot de passe") +
        ". Rangez-la à part si vous transmettez le fichier. Pour retrouver les vraies informations : bouton <b>Restaurer…</b></div>";
      actions.push({ label: "Fermer", primary: true });
    } else {
      html += "<div class=\"note warn\">La table de correspondance n'a pas pu être enregistrée" +
        (outcome && outcome.failed ? ` (${esc(outcome.failed)})` : "") +
        ". Enregistrez-la maintenant, protégée par un mot de passe : sans elle, impossible de retrouver les vraies informations.</div>";
      const stem = stemOf(answer.path);
      const again = () => showResult(answer, outcome, mode, format);
      actions.push({ label: "Enregistrer avec mot de passe…", primary: true, stay: true, handler: () => saveEncryptedTable(stem, again) });
      actions.push({ label: "Sans mot de passe (CSV)…", stay: true, handler: () => saveCsvTable(stem, again) });
      actions.push({ label: "Fermer" });
    }
  }
  html += "</div>";
  modal(html, actions, { wide: true });
}

// ---------- The table the export will produce ----------

function showCurrentTable() {
  if (!state.analysis) return;
  const rows = tableRows();
  let html = "<div class=\"corr-view\"><h3>Table de correspondance</h3>" +
    `<p><b>${esc(state.doc?.name ?? "")}</b> — ${rows.length} étiquette(s). Voici la table qui sera enregistrée avec le ` +
    "nouveau fichier. Elle suit vos choix : si vous cochez ou décochez une information, elle change.</p>" +
    "<p><b>Elle contient les vraies informations</b> : ne la transmettez jamais avec le nouveau fichier.</p>";
  if (rows.length === 0) {
    html += "<p class=\"none\">Aucune information n'est cochée : la table est vide.</p>";
  } else {
    html += "<input type=\"search\" id=\"corrSearch\" autocomplete=\"off\" aria-label=\"Rechercher dans la table\" " +
      "placeholder=\"Rechercher une étiquette ou un nom…\">" +
      "<div class=\"corr-scroll\"><table class=\"corr\"><thead><tr><th>Étiquette</th><th>Information réelle</th><th>Type</th>" +
      "<th>Nombre</th></tr></thead><tbody>" +
      rows.map((r, i) => `<tr data-row="${i}" title="Voir où elle se trouve dans le document" tabindex="0">` +
        `<td><b>${esc(r.label)}</b></td><td>${r.values.map(esc).join("<br>")}</td><td>${esc(r.category)}</td>` +
        `<td>${r.count}</td></tr>`).join("") + "</tbody></table></div>";
  }
  html += "</div>";
  modal(html, [{ label: "Fermer", primary: true }], { wide: true });
  const search = $("corrSearch");
  if (!search) return;
  search.addEventListener("input", () => {
    const wanted = search.value.trim().toLowerCase();
    for (const tr of document.querySelectorAll(".corr-view tbody tr")) {
      tr.hidden = wanted !== "" && !tr.textContent.toLowerCase().includes(wanted);
    }
  });
  for (const tr of document.querySelectorAll(".corr-view tbody tr")) {
    const open = () => {
      const row = rows[Number(tr.dataset.row)];
      closeModal();
      if (typeof focusDetection === "function") focusDetection({ id: row.first });
    };
    tr.addEventListener("click", open);
    tr.addEventListener("keydown", (event) => { if (event.key === "Enter") open(); });
  }
}
