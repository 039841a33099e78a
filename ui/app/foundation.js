"use strict";
// The page's foundation: the page state and the tab records, the vocabulary
// every view shares (categories, colours, terms, extensions), the stored
// preferences and the settings terms built from them, the tick and doubt
// rules, and the shared dialogs (busy overlay, dialog box, error dialog,
// password aids, forced-export confirmation, short message).
//
// app.js is one classic script joined from one source per screen, this one
// first: its top-level names are visible to every later source and to
// settings.js and tour.js. The page talks to the program only through the
// global object `vq` (ui/CHANNEL.md).

// ---------- Elements and texts ----------

const $ = (id) => document.getElementById(id);

// A text made safe for markup, attributes included.
function esc(value) {
  return String(value ?? "").replace(/[&<>"']/g, (c) => ({
    "&": "&amp;", "<": "&lt;", ">": "&gt;", "\"": "&quot;", "'": "&#39;",
  })[c]);
}

// A detected text on one line: each run of line breaks, with the white space
// around it, becomes one blank.
function clean(text) {
  return String(text ?? "").replace(/\s*[\r\n]+\s*/g, " ");
}

// Length in Unicode code points (a letter with an accent counts one).
function codePoints(text) {
  return [...String(text ?? "")].length;
}

// Path forms shown by the page.
function dirOf(path) {
  const cut = String(path).lastIndexOf("/");
  const dir = cut < 0 ? "" : String(path).slice(0, cut);
  return dir === "" ? "/" : dir;
}
function shortPath(path) {
  if (!path) return "—";
  const parts = String(path).split("/").filter((p) => p !== "");
  return parts.length > 2 ? "…/" + parts.slice(-2).join("/") : String(path);
}

// ---------- Vocabulary ----------

const CATEGORY_ORDER = [
  "doute", "personne", "societe", "nationalite", "email", "telephone", "adresse", "lieu", "iban", "nir",
  "carte_bancaire", "siret", "identifiant", "plaque", "date", "terme", "manuel", "zone",
];

const CAT_COLOR = {
  personne: "#2f55d4", societe: "#0f766e", nationalite: "#7c2d12", email: "#0e8a7d", telephone: "#7a3fd1",
  identifiant: "#57534e", adresse: "#c2410c", lieu: "#d97706", iban: "#be123c", nir: "#b91c1c",
  carte_bancaire: "#9d174d", siret: "#4d7c0f", plaque: "#0369a1", date: "#6b7280", terme: "#a16207",
  manuel: "#db2777", zone: "#334155", doute: "#b45309",
};

const DEFAULT_COLOR = "#2f55d4";

function colorOf(key) {
  return Object.hasOwn(CAT_COLOR, key) ? CAT_COLOR[key] : DEFAULT_COLOR;
}

// The soft form of a colour "#rrggbb": the same colour at opacity 0.26.
function soft(color) {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(String(color));
  if (!m) return "rgba(47, 85, 212, 0.26)";
  const [r, g, b] = m.slice(1).map((h) => parseInt(h, 16));
  return `rgba(${r}, ${g}, ${b}, 0.26)`;
}

// Gives an element the two style values its category is drawn with.
function paint(element, key) {
  const color = colorOf(key);
  element.style.setProperty("--c", color);
  element.style.setProperty("--c-soft", soft(color));
}

const TERM_CATS = [
  { key: "terme", label: "Ajout" },
  { key: "personne", label: "Personne" },
  { key: "societe", label: "Société" },
  { key: "lieu", label: "Lieu" },
  { key: "adresse", label: "Adresse" },
  { key: "identifiant", label: "Numéro / référence" },
  { key: "date", label: "Date" },
];

function catName(key) {
  const found = TERM_CATS.find((c) => c.key === key);
  return found ? found.label : "Ajout";
}

// A term: the category key, TERM_SEP and the text; a text without TERM_SEP
// is a term of category "terme".
const TERM_SEP = "\u001f";

function termText(term) {
  const cut = term.indexOf(TERM_SEP);
  return cut < 0 ? term : term.slice(cut + 1);
}
function termCat(term) {
  const cut = term.indexOf(TERM_SEP);
  return cut < 0 ? "terme" : term.slice(0, cut);
}
function makeTerm(cat, text) {
  return !cat || cat === "terme" ? text : cat + TERM_SEP + text;
}
function isUserTerm(detection) {
  return String(detection.reason ?? "").startsWith("Ajouté par vous");
}

const IMAGE_EXT = ["png", "jpg", "jpeg", "tif", "tiff", "webp", "bmp"];
const OPEN_EXT = [
  "pdf", "docx", "docm", "doc", "rtf", "odt", "xlsx", "xlsm", "xls", "ods", "pptx", "pptm", "txt", "csv", "tsv",
  "md", ...IMAGE_EXT,
];
const RESTORE_EXT = ["pdf", "docx", "xlsx", "pptx", "txt", "csv", "tsv", "md"];
const FORMAT_NAME = {
  pdf: "PDF", docx: "Word", docm: "Word", xlsx: "Excel", xlsm: "Excel", pptx: "PowerPoint", pptm: "PowerPoint",
  txt: "Texte", csv: "CSV", md: "Markdown", png: "Image PNG", jpg: "Image JPEG", jpeg: "Image JPEG",
};

function extOf(path) {
  const text = String(path ?? "");
  const cut = text.lastIndexOf(".");
  return cut < 0 ? "" : text.slice(cut + 1).toLowerCase();
}

const EXPORT_BLOQUE = "Export annulé : la vérification a trouvé des données encore présentes.";

const DOUBT_REASONS = [
  "Prénom suivi d'un nom en majuscules",
  "Initiale suivie d'un nom en majuscules",
  "Nom dans la raison sociale d'un cabinet",
  "Format de code de référence",
];

// ---------- Stored preferences ----------

// The web view's local storage may refuse any access: a refused read counts
// as absent, a refused write is dropped without a message.
const store = {
  get(key) {
    try {
      const value = window.localStorage.getItem(key);
      return typeof value === "string" ? value : null;
    } catch {
      return null;
    }
  },
  set(key, value) {
    try {
      window.localStorage.setItem(key, String(value));
    } catch {
      // Not kept; the page goes on with the value in memory.
    }
  },
};

function readJson(key, fallback) {
  const text = store.get(key);
  if (text === null) return fallback;
  try {
    const value = JSON.parse(text);
    return value === null ? fallback : value;
  } catch {
    return fallback;
  }
}

const MOI_FIELDS = ["prenom", "nom", "societe", "adresse", "telephone", "email"];

const prefs = {
  // The user's own details; a missing or non-text field is empty.
  moi() {
    const stored = readJson("vq.moi", {});
    const moi = {};
    for (const field of MOI_FIELDS) {
      const value = stored && typeof stored === "object" ? stored[field] : undefined;
      moi[field] = typeof value === "string" ? value : "";
    }
    return moi;
  },
  // The user's own fields, those with both a label and a word.
  champs() {
    const stored = readJson("vq.champs", []);
    if (!Array.isArray(stored)) return [];
    return stored.filter((c) => c && typeof c === "object" &&
      typeof c.libelle === "string" && c.libelle.trim() !== "" &&
      typeof c.mot === "string" && c.mot.trim() !== "");
  },
  modeDefaut() {
    return store.get("vq.mode_defaut") === "pseudonymiser" ? "pseudonymiser" : "masquer";
  },
  conseil() {
    return store.get("vq.conseil") !== "0";
  },
};

// The letters of "jma" held by a stored date-part text, in that order.
function dateLetters(value) {
  if (typeof value !== "string") return null;
  return [..."jma"].filter((c) => value.includes(c)).join("");
}

function storedDateParts() {
  const parts = { N: "jma", A: "jma" };
  const stored = readJson("vq.dates", null);
  if (stored && typeof stored === "object" && !Array.isArray(stored)) {
    for (const row of ["N", "A"]) {
      const letters = dateLetters(stored[row]);
      if (letters !== null) parts[row] = letters;
    }
  }
  return parts;
}

function storedChoice(key) {
  const value = store.get(key);
  return value === null ? "auto" : value;
}

// ---------- Page state ----------

// The first six fields mirror the shown tab; `overrides` and `pseudo` are
// Maps, `closed` and `fieldsOff` Sets.
const state = {
  doc: null,
  analysis: null,
  terms: [],
  overrides: new Map(),
  closed: new Set(),
  zoom: "fit",
  mode: prefs.modeDefaut(),
  view: "reperage",
  pseudo: new Map(),
  tabs: [],
  active: null,
  profile: storedChoice("vq.profil"),
  docType: storedChoice("vq.doctype"),
  fieldsOff: new Set((store.get("vq.champs_off") ?? "").split(",").filter((c) => c !== "")),
  dateParts: storedDateParts(),
};

// The catalogues, loaded at start by the settings script.
let PROFESSIONS = [];
let DOCTYPES = [];

function tabOf(id) {
  return state.tabs.find((t) => t.id === id);
}

function isPdf() {
  return !state.analysis || state.analysis.format === "pdf" || state.analysis.format === "image";
}
function isImage() {
  return !!state.analysis && state.analysis.format === "image";
}

// ---------- Settings terms ----------

// Spaces collapsed and trimmed.
function normalised(text) {
  return String(text ?? "").replace(/\s+/g, " ").trim();
}

function personalTerms() {
  const moi = prefs.moi();
  const terms = [];
  const add = (cat, value) => {
    const text = normalised(value);
    if (text.length >= 3) terms.push(cat + TERM_SEP + text);
  };
  add("personne", [normalised(moi.prenom), normalised(moi.nom)].filter((p) => p !== "").join(" "));
  add("personne", moi.nom);
  add("societe", moi.societe);
  for (const line of moi.adresse.split("\n")) add("adresse", line);
  add("telephone", moi.telephone);
  add("email", moi.email);
  for (const champ of prefs.champs()) {
    terms.push("champ" + TERM_SEP + champ.libelle.trim() + "|" + champ.mot.trim());
  }
  return terms;
}

function settingsTerms() {
  const terms = [];
  if (state.docType !== "") terms.push("doctype" + TERM_SEP + state.docType);
  if (state.profile !== "") terms.push("profil" + TERM_SEP + state.profile);
  if (state.fieldsOff.size > 0) terms.push("champs_off" + TERM_SEP + [...state.fieldsOff].join(","));
  const { N, A } = state.dateParts;
  if (N !== "jma" || A !== "jma") terms.push("dates" + TERM_SEP + "N=" + N + ";A=" + A);
  return terms.concat(personalTerms());
}
const profileTerms = settingsTerms;

function settingsKey() {
  return settingsTerms().join("|");
}

// Adds a user term to the shown tab: a term with the same text, whatever its
// case, is replaced, and the new one goes at the end. Answers false for an
// empty text. The caller re-analyses.
function putTerm(text, cat = "terme") {
  const value = String(text ?? "").trim();
  if (value === "") return false;
  const lower = value.toLowerCase();
  const terms = state.terms.filter((t) => termText(t).toLowerCase() !== lower);
  terms.push(makeTerm(cat, value));
  state.terms = terms;
  const tab = tabOf(state.active);
  if (tab) tab.terms = terms;
  return true;
}

// ---------- Ticks and doubts ----------

// A detection's identity depends only on its place in the document, so the
// user's ticks survive re-analyses.
// Kept on the detection, under a key no listing of its fields shows: the
// panel, the tabs and the views read every detection's ticks at each drawing.
const SIG = Symbol("sig");
function sig(d) {
  if (d[SIG] !== undefined) return d[SIG];
  let id = `${d.page}:${d.block ?? ""}:${d.char_start}:${d.char_end}`;
  if (d.cell) id += ":" + d.cell;
  if (Object.isExtensible(d)) d[SIG] = id;
  return id;
}

function isOn(d) {
  return isOnIn(state.overrides, d);
}

// A tick as a record of choices holds it: the user's own, else the answer's
// (no key to build before the first tick). Choices are true or false, so one
// lookup tells both whether there is one and what it is.
function isOnIn(overrides, d) {
  if (overrides.size === 0) return !!d.enabled;
  const chosen = overrides.get(sig(d));
  return chosen === undefined ? !!d.enabled : chosen;
}

// How many of `detections` that record of choices ticks.
function tickedIn(detections, overrides) {
  return detections.reduce((n, d) => n + (isOnIn(overrides, d) ? 1 : 0), 0);
}

const SHORT_NUMBER_REASON = "Numéro annoncé par « n° »".toLowerCase();

function doubtWhy(d) {
  if (isUserTerm(d) || d.category === "manuel" || d.category === "zone") return "";
  const reason = String(d.reason ?? "");
  if (reason.includes("à vérifier")) return "clé de contrôle fausse";
  if (DOUBT_REASONS.includes(reason)) return "deviné sans civilité ni libellé";
  if (reason.toLowerCase() === SHORT_NUMBER_REASON && clean(d.text).replace(/\s/g, "").length <= 4) {
    return "numéro court";
  }
  return "";
}

// The keys of the sure detections, once per analysis answer.
const sureKeysByAnalysis = new WeakMap();
function sureKeys(analysis) {
  let keys = sureKeysByAnalysis.get(analysis);
  if (!keys) {
    keys = new Set((analysis.detections ?? []).filter((d) => doubtWhy(d) === "").map((d) => d.key));
    sureKeysByAnalysis.set(analysis, keys);
  }
  return keys;
}

// Doubtful: a reason to doubt, and no sure finding of the shown analysis with
// the same key (that one carries the same pseudonym).
function isDoubt(d) {
  if (doubtWhy(d) === "") return false;
  return !(state.analysis && sureKeys(state.analysis).has(d.key));
}

// ---------- Switches ----------

// Marks the button of a switch whose attribute holds `value` as the active
// radio, and the others not.
function markSwitch(selector, attribute, value) {
  for (const button of document.querySelectorAll(`${selector} [${attribute}]`)) {
    const on = button.getAttribute(attribute) === value;
    button.classList.toggle("active", on);
    button.setAttribute("aria-checked", on ? "true" : "false");
  }
}

// ---------- Layers: busy overlay and dialog box ----------

// While the busy overlay shows, everything behind it is inert; while the
// dialog shows, everything behind the dialog is. Only what this code made
// inert is given back. The toast stays out of it, so it is still announced.
const madeInert = new Set();
function updateInert() {
  const keep = isBusy() ? "busy" : !$("modal").hidden ? "modal" : null;
  for (const el of document.body.children) {
    if (el.tagName === "SCRIPT" || el.id === "toast") continue;
    const want = keep !== null && el.id !== keep;
    if (want && !el.inert) {
      el.inert = true;
      madeInert.add(el);
    } else if (!want && madeInert.has(el)) {
      el.inert = false;
      madeInert.delete(el);
    }
  }
}

// The Tab key, with or without Shift: under X11 Shift+Tab comes as
// ISO_Left_Tab, which the view reports with the key "Unidentified" and the
// code "Tab".
function isTabKey(event) {
  return event.key === "Tab" || (event.key === "Unidentified" && event.code === "Tab");
}

function focusable(root) {
  return [...root.querySelectorAll("button, input, select, textarea, a[href], [tabindex]")].filter((el) =>
    !el.disabled && el.tabIndex >= 0 && !el.closest("[hidden]") && el.getClientRects().length > 0);
}

// Gives the focus back to an element if it can still take it.
function refocus(el) {
  if (el && el.isConnected && !el.closest("[inert]") && !el.closest("[hidden]") && typeof el.focus === "function") {
    el.focus();
    return document.activeElement === el;
  }
  return false;
}

let busyReturn = null;

function isBusy() {
  return !$("busy").hidden;
}

// busy(text) shows the overlay with that text, busy() hides it. Calls do not
// nest: the first call without a text hides it.
function busy(text) {
  const overlay = $("busy");
  if (text === undefined || text === null) {
    if (overlay.hidden) return;
    overlay.hidden = true;
    document.body.removeAttribute("aria-busy");
    updateInert();
    if (!refocus(busyReturn) && !$("modal").hidden) focusDialogStart();
    busyReturn = null;
    return;
  }
  $("busyText").textContent = String(text);
  if (!overlay.hidden) return;
  busyReturn = document.activeElement;
  overlay.hidden = false;
  document.body.setAttribute("aria-busy", "true");
  updateInert();
  overlay.focus();
}

// No key acts while the overlay shows (the shortcuts and Enter or Space on
// a button that kept the focus included).
window.addEventListener("keydown", (event) => {
  if (isBusy()) {
    event.preventDefault();
    event.stopImmediatePropagation();
  }
}, true);

let modalSeq = 0;
let modalReturn = null;
let modalSettle = null;

function focusDialogStart() {
  const body = $("modalBody");
  const field = focusable(body).find((el) => el.matches("input, select, textarea"));
  const primary = $("modalActions").querySelector(".btn.primary");
  const target = field ?? primary ?? focusable($("modal"))[0];
  if (target) target.focus();
}

// Puts the focus on the field `id` of the dialog just shown a moment later,
// unless that dialog has gone meanwhile or the focus is already inside it:
// on a loaded machine the moment can come after the user has moved on to
// another field, and what they type must land where they typed it.
function focusFieldSoon(id) {
  const seq = modalSeq;
  setTimeout(() => {
    if (seq !== modalSeq || isBusy() || $("modal").contains(document.activeElement)) return;
    $(id)?.focus();
  }, 30);
}

// Shows the one dialog box with `html` in its body (texts from documents,
// commands or the user escaped by the caller) and one button per action
// {label, primary?, danger?, handler?, stay?}. A click awaits the handler
// and then closes the dialog, unless the action stays open or the handler
// showed another dialog meanwhile. options: {wide?, alert?}.
// Answers a promise settled when this dialog goes: the index of the action
// that closed it, or null when another dialog replaced it.
function modal(html, actions = [], options = {}) {
  const root = $("modal");
  const box = root.querySelector(".modal-box");
  const body = $("modalBody");
  const row = $("modalActions");
  const seq = ++modalSeq;
  if (root.hidden) {
    modalReturn = document.activeElement;
  } else if (modalSettle) {
    modalSettle(null);
  }
  const settled = new Promise((resolve) => { modalSettle = resolve; });

  body.innerHTML = html;
  root.classList.toggle("wide", !!options.wide);
  box.setAttribute("role", options.alert ? "alertdialog" : "dialog");
  const heading = body.querySelector("h1, h2, h3, h4");
  if (heading) {
    if (!heading.id) heading.id = "modalHeading";
    box.setAttribute("aria-labelledby", heading.id);
    box.removeAttribute("aria-label");
  } else {
    box.removeAttribute("aria-labelledby");
    box.setAttribute("aria-label", "Velmorandique");
  }
  passwordHelpers(body);

  let running = false;
  row.replaceChildren();
  actions.forEach((action, index) => {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "btn" + (action.primary ? " primary" : "") + (action.danger ? " danger" : "");
    button.textContent = action.label;
    button.addEventListener("click", async () => {
      if (running || seq !== modalSeq) return;
      running = true;
      try {
        if (action.handler) await action.handler();
      } catch (error) {
        console.error(error);
      } finally {
        running = false;
      }
      if (!action.stay && seq === modalSeq && !root.hidden) closeModal(index);
    });
    row.append(button);
  });

  root.hidden = false;
  updateInert();
  if (!isBusy()) focusDialogStart();
  return settled;
}

// Closes the dialog; its content (password fields included) goes with it.
function closeModal(result = null) {
  const root = $("modal");
  if (root.hidden) return;
  modalSeq++;
  root.hidden = true;
  $("modalBody").replaceChildren();
  $("modalActions").replaceChildren();
  updateInert();
  const settle = modalSettle;
  modalSettle = null;
  if (settle) settle(result);
  if (!isBusy()) refocus(modalReturn);
  modalReturn = null;
}

// Tab and Shift+Tab go round the dialog's own controls.
$("modal").addEventListener("keydown", (event) => {
  if (event.key !== "Tab") return;
  const items = focusable($("modal"));
  if (items.length === 0) {
    event.preventDefault();
    return;
  }
  const at = items.indexOf(document.activeElement);
  const next = event.shiftKey ? (at <= 0 ? items.length - 1 : at - 1) : (at + 1) % items.length;
  event.preventDefault();
  items[next].focus();
});

function errorModal(title, text) {
  return modal(`<h3>${esc(title)}</h3><pre class="err">${esc(text)}</pre>`,
    [{ label: "Fermer", primary: true }], { alert: true });
}

// The confirmation of an export the verification refused: true to export
// anyway, false to go back to the document.
function confirmForce(problems, documents = 1) {
  const several = documents > 1;
  const verb = state.mode === "pseudonymiser" ? "remplacer" : "masquer";
  const html =
    "<h3>Des données sont encore présentes</h3>" +
    `<p>La vérification a retrouvé ${several ? `dans ${esc(documents)} document(s) ` : ""}` +
    `des informations que vous avez demandé de ${verb} :</p>` +
    `<div class="note">${(problems ?? []).map(esc).join("\n")}</div>` +
    `<p>Par sécurité, ${several ? "ces fichiers n'ont pas été créés" : "le fichier n'a pas été créé"}. ` +
    "Vous pouvez revenir au document pour compléter la sélection, ou exporter quand même : " +
    "<b>ces informations resteront lisibles</b> dans le nouveau fichier.</p>";
  return new Promise((resolve) => {
    modal(html, [
      { label: "Revenir au document", primary: true, handler: () => resolve(false) },
      { label: "Exporter quand même", danger: true, handler: () => resolve(true) },
    ]).then((closedBy) => {
      if (closedBy === null) resolve(false);
    });
  });
}

// ---------- Password aids ----------

const PASSWORD_MIN = 8;

function passwordHint(first, second) {
  const n = codePoints(first);
  if (first === "" && second === "") return { text: "Choisissez un mot de passe d'au moins 8 caractères.", look: "" };
  if (n < PASSWORD_MIN) {
    return { text: `Encore un peu court : ${n} caractère${n > 1 ? "s" : ""} sur 8 minimum.`, look: "bad" };
  }
  if (second === "") return { text: "C'est bon. Retapez-le dans le second champ.", look: "" };
  if (first === second) return { text: "✓ Les deux mots de passe sont identiques.", look: "good" };
  return { text: "Les deux mots de passe ne correspondent pas encore.", look: "bad" };
}

// Gives every password field of a dialog's body its show button, and a pair
// (password and confirmation) its live hint.
function passwordHelpers(root) {
  const fields = [...root.querySelectorAll("input[type=password]")];
  if (fields.length === 0) return;
  const buttons = [];
  const setShown = (shown) => {
    for (const f of fields) f.type = shown ? "text" : "password";
    for (const b of buttons) {
      b.textContent = shown ? "Masquer" : "Afficher";
      b.setAttribute("aria-label", shown ? "Masquer le mot de passe" : "Afficher le mot de passe");
    }
  };
  for (const field of fields) {
    const wrap = document.createElement("span");
    wrap.className = "pw-wrap";
    field.replaceWith(wrap);
    const button = document.createElement("button");
    button.type = "button";
    button.className = "pw-show";
    wrap.append(field, button);
    buttons.push(button);
    button.addEventListener("click", () => {
      setShown(fields[0].type === "password");
      field.focus();
    });
  }
  setShown(false);

  if (fields.length !== 2) return;
  const [first, second] = fields;
  const hint = document.createElement("div");
  hint.className = "pw-hint";
  hint.id = "pwHint";
  hint.setAttribute("aria-live", "polite");
  const label = (second.id && root.querySelector(`label[for="${CSS.escape(second.id)}"]`)) || second.closest("label");
  if (label && !label.contains(second)) label.after(hint);
  else (label ?? second.parentElement).after(hint);
  second.setAttribute("aria-describedby", hint.id);
  const update = () => {
    const { text, look } = passwordHint(first.value, second.value);
    hint.textContent = text;
    hint.classList.toggle("good", look === "good");
    hint.classList.toggle("bad", look === "bad");
  };
  first.addEventListener("input", update);
  second.addEventListener("input", update);
  update();
}

// ---------- Short message ----------

const TOAST_MAX = 140;
let toastTimer = 0;

function toast(text) {
  let shown = String(text ?? "");
  if (shown.length > TOAST_MAX) {
    let cut = TOAST_MAX - 3;
    // Never leave half of a character written with two code units.
    const code = shown.charCodeAt(cut - 1);
    if (code >= 0xd800 && code <= 0xdbff) cut--;
    shown = shown.slice(0, cut) + "…";
  }
  const el = $("toast");
  el.textContent = shown;
  el.hidden = false;
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => { el.hidden = true; }, 3200);
}

// ---------- At load ----------

markSwitch(".segmented.modes", "data-mode", state.mode);
markSwitch(".segmented.views", "data-view", state.view);
