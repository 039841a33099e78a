"use strict";
// The Document block at the top of the side panel (document type and
// sub-type, profession and its fields, the parts of dates to mask) and the
// settings dialog (the user's own details and fields, the mode at start, the
// panel tip, the tour again, the update check).
//
// Both feed the settings terms every analysis receives (settingsTerms). The
// catalogues of document types and professions are loaded once, at start.

const COMMON_ELEMENTS = [
  "Nom de personne", "Société", "Adresse", "Code postal et ville", "E-mail", "Téléphone", "IBAN",
  "N° de sécurité sociale", "Carte bancaire", "SIRET / SIREN", "Immatriculation", "Date", "Numéro / référence",
  "Nationalité", "Adresse IP / MAC",
];

const DATE_ROWS = [{ key: "N", label: "Naissance" }, { key: "A", label: "Autres dates" }];
const DATE_PARTS = [
  { letter: "j", label: "Jour", named: "le jour", short: "jour" },
  { letter: "m", label: "Mois", named: "le mois", short: "mois" },
  { letter: "a", label: "Année", named: "l'année", short: "année" },
];

// The version this build carries (written into index.html by the build).
const INSTALLED_VERSION = document.querySelector('meta[name="vq-version"]')?.content ?? "";

// Calls a page operation another screen defines, when it is there.
function callPage(name, ...args) {
  const op = globalThis[name];
  return typeof op === "function" ? op(...args) : undefined;
}

function docShown() {
  return state.active !== null && state.active !== undefined && !!state.analysis;
}

function classification() {
  return (docShown() && state.analysis.classification) || {};
}

// The family and the sub-type of a sub-type id, or nothing.
function subtypeOf(id) {
  if (!id) return null;
  for (const family of DOCTYPES) {
    const sub = (family.subtypes ?? []).find((s) => s.id === id);
    if (sub) return { family, sub };
  }
  return null;
}

function professionOf(id) {
  return PROFESSIONS.find((p) => p.id === id) ?? null;
}

// The sub-type the block shows: the recognised one for "auto", else the
// setting's own.
function shownSubtype() {
  if (state.docType === "auto") return subtypeOf(classification().sous_type);
  return subtypeOf(state.docType);
}

function effectiveProfession() {
  if (state.profile === "auto") return professionOf(classification().profil);
  return state.profile === "" ? null : professionOf(state.profile);
}

function datesDescribed(letters) {
  if (letters === "jma") return "la date entière";
  if (letters === "") return "rien";
  return DATE_PARTS.filter((p) => letters.includes(p.letter)).map((p) => p.named).join(" et ");
}

function datesShort(letters) {
  if (letters === "jma") return "entières";
  if (letters === "") return "non masquées";
  return DATE_PARTS.filter((p) => letters.includes(p.letter)).map((p) => p.short).join("+");
}

function option(value, label, selected) {
  return `<option value="${esc(value)}"${selected ? " selected" : ""}>${esc(label)}</option>`;
}

// ---------- Drawing the block ----------

function renderDocBlock() {
  if (DOCTYPES.length === 0) return;
  const shown = docShown();
  const auto = state.docType === "auto";
  const found = shownSubtype();

  // Type and sub-type.
  let autoLabel = "Automatique";
  if (auto && shown) autoLabel += " — " + (found ? found.family.label : "non reconnu");
  const typeValue = auto ? "auto" : found ? found.family.id : "";
  $("docType").innerHTML = option("auto", autoLabel, typeValue === "auto") +
    option("", "Non précisé", typeValue === "") +
    DOCTYPES.map((f) => option(f.id, f.label, typeValue === f.id)).join("");

  const sub = $("docSub");
  sub.hidden = !found;
  $("docSubLabel").hidden = !found;
  if (found) {
    sub.innerHTML = (found.family.subtypes ?? []).map((s) => option(s.id, s.label, s.id === found.sub.id)).join("");
    sub.disabled = auto;
    if (auto) sub.title = "Reconnu automatiquement : choisissez un type pour le changer";
    else sub.removeAttribute("title");
  } else {
    sub.replaceChildren();
  }

  let summary;
  if (found) summary = String(found.sub.summary ?? "") + (found.sub.dates_all ? " Les dates sont cochées d'office." : "");
  else if (auto && shown) summary = "Type non reconnu : choisissez-le pour adapter le masquage.";
  else summary = "Le type règle ce qui est masqué (dates, références) ; il est reconnu à l'ouverture.";
  $("docSummary").textContent = summary;
  $("docAuto").textContent = auto && found ? "reconnu automatiquement" : "";

  // Folding.
  const open = docBlockOpen ?? store.get("vq.bloc_document") === "ouvert";
  $("docBody").hidden = !open;
  $("docLine").hidden = open;
  $("docToggle").setAttribute("aria-expanded", open ? "true" : "false");
  $("docToggle").querySelector(".caret").textContent = open ? "▾" : "▸";

  // Profession.
  const job = effectiveProfession();
  let jobAuto = "Automatique";
  if (state.profile === "auto" && shown) jobAuto += " — " + (job ? job.label : "aucun reconnu");
  $("profile").innerHTML = option("auto", jobAuto, state.profile === "auto") +
    option("", "Aucun (éléments communs)", state.profile === "") +
    PROFESSIONS.map((p) => option(p.id, p.label, state.profile === p.id)).join("");
  if (job) {
    $("profileHint").textContent = (state.profile === "auto" ? "Reconnu d'après le document. " : "") + String(job.summary ?? "");
  } else {
    $("profileHint").textContent = state.profile === "auto"
      ? "Le métier est reconnu d'après les numéros propres trouvés dans le document (toque, RG, CRPCEN, RPPS…)."
      : "Choisissez votre métier pour repérer aussi ses numéros et références propres.";
  }

  // The profession's own fields.
  $("fieldsTitle").hidden = !job;
  $("fieldChips").hidden = !job;
  $("fieldChips").replaceChildren();
  for (const field of job ? job.fields ?? [] : []) {
    const off = state.fieldsOff.has(field.code);
    const button = document.createElement("button");
    button.type = "button";
    button.className = "elem " + (off ? "off" : "on");
    button.setAttribute("aria-pressed", off ? "false" : "true");
    button.textContent = String(field.label ?? "");
    const words = String(field.mots ?? "");
    if (words !== "") {
      const span = document.createElement("span");
      span.className = "elem-mots";
      span.textContent = " · " + words;
      button.append(span);
    }
    button.title = (off ? "Non recherché : cliquer pour le rechercher" : "Recherché : cliquer pour ne plus le rechercher") +
      (words !== "" ? "\nValeur repérée après : " + words : "");
    button.addEventListener("click", () => {
      const nowOff = !state.fieldsOff.has(field.code);
      if (nowOff) state.fieldsOff.add(field.code);
      else state.fieldsOff.delete(field.code);
      changeSettings(`« ${button.textContent} » ${nowOff ? "n'est plus recherché" : "est recherché"}.`);
    });
    $("fieldChips").append(button);
  }

  $("commonChips").innerHTML = COMMON_ELEMENTS.map((e) => `<span class="elem common">${esc(e)}</span>`).join("");

  // Date parts.
  const rows = $("dateParts");
  rows.replaceChildren();
  for (const row of DATE_ROWS) {
    const line = document.createElement("div");
    line.className = "dp-row";
    const name = document.createElement("span");
    name.className = "dp-name";
    name.textContent = row.label;
    line.append(name);
    for (const part of DATE_PARTS) {
      const on = state.dateParts[row.key].includes(part.letter);
      const button = document.createElement("button");
      button.type = "button";
      button.className = "dp" + (on ? " on" : "");
      button.setAttribute("aria-pressed", on ? "true" : "false");
      button.dataset.row = row.key;
      button.dataset.part = part.letter;
      button.textContent = part.label;
      button.addEventListener("click", () => {
        const had = state.dateParts[row.key];
        const next = had.includes(part.letter) ? had.replace(part.letter, "") : had + part.letter;
        state.dateParts[row.key] = [..."jma"].filter((c) => next.includes(c)).join("");
        changeSettings();
      });
      line.append(button);
    }
    rows.append(line);
  }
  const { N, A } = state.dateParts;
  $("datePartsHint").textContent = `Naissance : ${datesDescribed(N)} ; autres dates : ${datesDescribed(A)}. ` +
    "Date entière : un seul pseudonyme [DATE_1], restaurable ; sinon chaque partie a le sien ([ANNEE_1]…).";

  $("docLine").textContent = (found ? found.sub.label : "Type non précisé") + " · " +
    (job ? job.label : "éléments communs") + " · dates de naissance " + datesShort(N) + ", autres " + datesShort(A);
}

// The folded state when the storage refuses it: kept for the page's life.
let docBlockOpen = null;

// ---------- Storing and applying ----------

async function changeSettings(notice) {
  store.set("vq.doctype", state.docType);
  store.set("vq.profil", state.profile);
  store.set("vq.champs_off", [...state.fieldsOff].join(","));
  store.set("vq.dates", JSON.stringify({ N: state.dateParts.N, A: state.dateParts.A }));
  if (docShown() && typeof globalThis.applyTerms === "function") {
    await globalThis.applyTerms();
    renderDocBlock();
    if (notice) toast(notice);
  } else {
    renderDocBlock();
  }
}

function wireDocBlock() {
  $("docToggle").addEventListener("click", () => {
    const open = $("docBody").hidden;
    docBlockOpen = open;
    store.set("vq.bloc_document", open ? "ouvert" : "ferme");
    renderDocBlock();
  });
  $("profile").addEventListener("change", () => {
    const value = $("profile").value;
    state.profile = value;
    const job = professionOf(value);
    changeSettings(value === "auto" ? "Métier reconnu automatiquement."
      : job ? `Métier « ${job.label} » : ses éléments sont recherchés.` : "Éléments communs seulement.");
  });
  $("docType").addEventListener("change", () => {
    const value = $("docType").value;
    if (value === "auto" || value === "") {
      state.docType = value;
      changeSettings();
      return;
    }
    const family = DOCTYPES.find((f) => f.id === value);
    const first = family?.subtypes?.[0];
    if (!first) return;
    state.docType = first.id;
    changeSettings(`Type « ${family.label} » : choisissez le sous-type.`);
  });
  $("docSub").addEventListener("change", () => {
    const value = $("docSub").value;
    const found = subtypeOf(value);
    state.docType = value;
    changeSettings(found ? `Document : ${found.sub.label}.` : undefined);
  });
}

// Loads both catalogues; when either fails, both stay empty.
async function loadCatalogues() {
  try {
    const [professions, doctypes] = await Promise.all([vq.invoke("profils", {}), vq.invoke("types_documents", {})]);
    if (!Array.isArray(professions) || !Array.isArray(doctypes)) throw new Error("catalogue illisible");
    PROFESSIONS = professions;
    DOCTYPES = doctypes;
  } catch {
    PROFESSIONS = [];
    DOCTYPES = [];
  }
  if (state.profile !== "auto" && state.profile !== "" && !professionOf(state.profile)) state.profile = "auto";
  if (state.docType !== "auto" && state.docType !== "" && !subtypeOf(state.docType)) state.docType = "auto";
}

// ---------- Settings dialog ----------

function systemName() {
  const agent = navigator.userAgent.toLowerCase();
  if (agent.includes("linux")) return "Linux";
  if (agent.includes("windows")) return "Windows";
  if (agent.includes("mac")) return "macOS";
  return "autre système";
}

function openSettings() {
  const field = (id, label, full = false, extra = "") =>
    `<label class="set-field${full ? " full" : ""}" for="${id}">${esc(label)}${extra}` +
    `<input type="text" id="${id}" autocomplete="off" spellcheck="false"></label>`;
  const html =
    "<h3>Paramètres</h3>" +
    '<section class="set-card"><h4>Mes coordonnées</h4>' +
    '<p class="hint">Toujours recherchées et masquées dans vos documents (en-têtes, signatures…), même si la détection ' +
    "automatique les manque. Enregistrées sur cet ordinateur seulement.</p>" +
    '<div class="set-grid">' +
    field("setPrenom", "Prénom") + field("setNom", "Nom") + field("setSociete", "Cabinet, société", true) +
    '<label class="set-field full" for="setAdresse">Adresse <span class="muted">(une ligne par élément : rue, code ' +
    'postal et ville)</span><textarea id="setAdresse" rows="2" autocomplete="off" spellcheck="false"></textarea></label>' +
    field("setTelephone", "Téléphone") + field("setEmail", "E-mail") +
    "</div></section>" +
    '<section class="set-card"><h4>Mes champs</h4>' +
    '<p class="hint">Vos propres références : un libellé, et le mot qui précède la valeur dans vos documents. ' +
    "Exemple : « Numéro client » et « client » masquent ce qui suit « client n° … ».</p>" +
    '<div id="champsList"></div><button type="button" id="champAdd" class="btn small">+ Ajouter un champ</button></section>' +
    '<section class="set-card"><h4>Export et aide</h4>' +
    '<div class="doc-label">Mode au démarrage</div>' +
    '<label class="set-radio"><input type="radio" name="setMode" value="masquer"> <b>Masquer</b> : chaque donnée ' +
    "devient un bloc noir, définitivement.</label>" +
    '<label class="set-radio"><input type="radio" name="setMode" value="pseudonymiser"> <b>Pseudonymiser</b> : chaque ' +
    "donnée devient un libellé ([PERSONNE_1]…), réversible avec la table.</label>" +
    '<label class="set-radio"><input type="checkbox" id="setConseil"> Afficher le conseil « Un texte oublié ? » dans le ' +
    "panneau</label>" +
    '<div><button type="button" id="setTour" class="btn small">Revoir la visite guidée</button></div>' +
    '<div class="set-save"><span id="setResult" class="set-result" role="status"></span>' +
    '<button type="button" id="setSave" class="btn primary">Enregistrer ces réglages</button></div></section>' +
    '<section class="set-card"><h4>Mises à jour</h4>' +
    `<p>Version installée : <b>${esc(INSTALLED_VERSION)}</b> · ${esc(systemName())}.</p>` +
    '<p class="hint">Velmorandique ne se connecte jamais tout seul. Cette recherche, lancée par vous, lit seulement le ' +
    "numéro de la dernière version ; aucun document n'est envoyé.</p>" +
    '<button type="button" id="updCheck" class="btn small">Rechercher une mise à jour</button>' +
    '<div id="updOut" class="set-result" role="status"></div></section>';
  modal(html, [{ label: "Fermer" }], { wide: true });
  wirePrefs();
  wireUpdateCheck();
}

function wirePrefs() {
  const moi = prefs.moi();
  const ids = { prenom: "setPrenom", nom: "setNom", societe: "setSociete", adresse: "setAdresse",
    telephone: "setTelephone", email: "setEmail" };
  for (const [key, id] of Object.entries(ids)) $(id).value = moi[key];

  const champs = prefs.champs().map((c) => ({ libelle: c.libelle, mot: c.mot }));
  const list = $("champsList");
  const draw = () => {
    list.replaceChildren();
    if (champs.length === 0) {
      const none = document.createElement("p");
      none.className = "muted";
      none.textContent = "Aucun champ pour l'instant.";
      list.append(none);
    }
    champs.forEach((champ, index) => {
      const row = document.createElement("div");
      row.className = "champ-row";
      const name = document.createElement("input");
      name.type = "text";
      name.placeholder = "Libellé (ex. Numéro client)";
      name.setAttribute("aria-label", "Libellé");
      name.autocomplete = "off";
      name.value = champ.libelle;
      name.addEventListener("input", () => { champ.libelle = name.value; });
      const word = document.createElement("input");
      word.type = "text";
      word.placeholder = "Mot qui précède (ex. client)";
      word.setAttribute("aria-label", "Mot qui précède");
      word.autocomplete = "off";
      word.value = champ.mot;
      word.addEventListener("input", () => { champ.mot = word.value; });
      const remove = document.createElement("button");
      remove.type = "button";
      remove.className = "btn small";
      remove.textContent = "×";
      remove.setAttribute("aria-label", "Retirer ce champ");
      remove.addEventListener("click", () => {
        champs.splice(index, 1);
        draw();
      });
      row.append(name, word, remove);
      list.append(row);
    });
  };
  draw();
  $("champAdd").addEventListener("click", () => {
    champs.push({ libelle: "", mot: "" });
    draw();
    list.querySelector(".champ-row:last-child input")?.focus();
  });

  const mode = prefs.modeDefaut();
  for (const radio of document.querySelectorAll('input[name="setMode"]')) radio.checked = radio.value === mode;
  $("setConseil").checked = prefs.conseil();

  $("setTour").addEventListener("click", () => {
    closeModal();
    callPage("startTour");
  });

  $("setSave").addEventListener("click", async () => {
    const result = $("setResult");
    const blank = (text) => text.trim() === "";
    if (champs.some((c) => blank(c.libelle) !== blank(c.mot))) {
      result.className = "set-result err";
      result.textContent = "Chaque champ a besoin d'un libellé et d'un mot.";
      return;
    }
    const details = {};
    for (const [key, id] of Object.entries(ids)) details[key] = $(id).value.trim();
    store.set("vq.moi", JSON.stringify(details));
    store.set("vq.champs", JSON.stringify(champs.filter((c) => !blank(c.libelle) && !blank(c.mot))));
    const chosen = document.querySelector('input[name="setMode"]:checked');
    store.set("vq.mode_defaut", chosen ? chosen.value : "masquer");
    store.set("vq.conseil", $("setConseil").checked ? "1" : "0");
    $("tip").hidden = !$("setConseil").checked;
    const applied = docShown();
    if (applied) await callPage("applyTerms");
    // The dialog may have been replaced meanwhile (an error of the re-analysis).
    if (!result.isConnected) return;
    result.className = "set-result ok";
    result.textContent = "Réglages enregistrés" + (applied ? " et appliqués au document ouvert" : "") + ".";
  });
}

function wireUpdateCheck() {
  const button = $("updCheck");
  const out = $("updOut");
  button.addEventListener("click", async () => {
    button.disabled = true;
    out.className = "set-result";
    out.textContent = "Recherche…";
    try {
      const info = await vq.invoke("verifier_mises_a_jour", {});
      out.replaceChildren();
      const line = document.createElement("div");
      line.textContent = String(info?.message ?? "");
      out.append(line);
      if (info?.nouvelle) {
        out.className = "set-result ok";
        if (info.notes) {
          const notes = document.createElement("div");
          notes.className = "upd-notes";
          notes.textContent = String(info.notes);
          out.append(notes);
        }
        if (info.telechargement) {
          const url = String(info.telechargement);
          const get = document.createElement("button");
          get.type = "button";
          get.className = "btn primary small";
          get.textContent = `Télécharger la version ${info.disponible ?? ""}`;
          get.addEventListener("click", async () => {
            try {
              await vq.invoke("ouvrir_lien", { url });
            } catch (error) {
              errorModal("Lien", String(error));
            }
          });
          const wrap = document.createElement("div");
          wrap.append(get);
          out.append(wrap);
        }
      }
    } catch (error) {
      out.className = "set-result err";
      out.textContent = String(error);
    } finally {
      if (button.isConnected) button.disabled = false;
    }
  });
}

// ---------- At load ----------

$("btnSettings").addEventListener("click", openSettings);
wireDocBlock();
const cataloguesLoaded = loadCatalogues().then(renderDocBlock);
