"use strict";
// The guided tours: the welcome tour at the first start, the document tour
// after the first opening, and both on request. The card is a modal dialog;
// the spotlight only frames its target and never takes the focus.

const TOUR_SEEN = { accueil: "vq.visite.accueil", document: "vq.visite.document" };
const TOUR_GAP = 14;
const TOUR_MARGIN = 12;

let tour = null;

function tourSeen(kind) {
  try {
    return window.localStorage.getItem(TOUR_SEEN[kind]) === "1";
  } catch {
    return false;
  }
}

function markTourSeen(kind) {
  try {
    window.localStorage.setItem(TOUR_SEEN[kind], "1");
  } catch {
    // Offered again next time.
  }
}

function tourShownDoc() {
  return state.active !== null && state.active !== undefined && !!state.analysis;
}

function findTarget(step) {
  if (!step.target) return null;
  if (typeof step.target === "function") return step.target() ?? null;
  return document.querySelector(step.target);
}

function targetVisible(el) {
  if (!el || !el.isConnected || el.closest("[hidden]")) return false;
  const box = el.getBoundingClientRect();
  return box.width > 0 && box.height > 0;
}

function blockHolding(id) {
  return () => $(id)?.closest(".side-block") ?? null;
}

function welcomeSteps() {
  return [
    {
      title: "Bienvenue dans Velmorandique",
      content: "<p>Velmorandique retire les données personnelles de vos documents avant de les partager : noms, adresses, " +
        "téléphones, e-mails, IBAN, numéros de sécurité sociale, plaques…</p>" +
        "<ul><li><b>Tout reste sur cet ordinateur</b> : aucun envoi de document, aucune connexion automatique.</li>" +
        "<li>Ce que vous cachez est <b>vraiment effacé</b>, et l'app le vérifie pour vous.</li>" +
        "<li>Votre fichier de départ <b>reste tel quel</b> : vous obtenez un nouveau fichier.</li></ul>",
    },
    {
      target: "#drop",
      title: "Un ou plusieurs documents",
      content: "<p>Glissez vos fichiers ici ou cliquez sur <b>Ouvrir des documents…</b> : PDF (même scanné), Word, Excel, " +
        "PowerPoint, texte ou image.</p><p>Chaque fichier s'ouvre dans un <b>onglet</b> : vous le vérifiez, puis vous " +
        "exportez tout ensemble.</p>",
    },
    {
      target: ".segmented.modes",
      title: "Deux façons de traiter",
      content: "<p><b>Masquer</b> : les données deviennent des blocs noirs.</p><p><b>Pseudonymiser</b> : elles sont " +
        "remplacées par des étiquettes cohérentes (<code>[PERSONNE_1]</code>, <code>[IBAN_1]</code>…), et une table de " +
        "correspondance chiffrée, enregistrée à côté du document, permet de retrouver l'original plus tard.</p>",
    },
    {
      target: "#btnRestore",
      title: "Restaurer",
      content: "<p>Besoin de retrouver les vrais noms ? Ouvrez ici le document pseudonymisé, ou collez un texte écrit à " +
        "partir de lui (une réponse d'IA, par exemple) : Velmorandique remet les informations d'origine.</p>",
    },
    {
      title: "Essayez sur un exemple",
      content: "<p>Le plus simple pour découvrir l'app : un courrier <b>entièrement fictif</b>. La suite de la visite vous " +
        "montre, sur ce document, comment relire et exporter.</p>",
      action: { label: "Ouvrir l'exemple", run: () => startExampleTour() },
      skip: "Plus tard",
    },
  ];
}

function documentSteps() {
  const pdfLike = typeof isPdf === "function" ? isPdf() : true;
  const sample = !!(state.doc && state.doc.sample);
  const steps = [
    {
      target: () => document.querySelector("#pages .page") ?? document.querySelector("#pages .textview") ?? $("pages"),
      title: "Les données repérées",
      content: "<p>Velmorandique a trouvé les informations personnelles de votre document : chacune est <b>entourée d'une " +
        "couleur</b> selon son type (noms en bleu, adresses en orange, téléphones en violet, IBAN en rouge…).</p>" +
        "<p>Cliquez sur une information entourée pour décider si elle doit être cachée ou non.</p>",
    },
    {
      target: blockHolding("groups"),
      title: "La liste à vérifier",
      content: "<p>Toutes les détections, rangées par catégorie. Cochez ce qui doit disparaître, décochez le reste.</p>" +
        "<p>Les <b>dates</b> sont décochées d'office : cochez-les si elles identifient quelqu'un (date de naissance).</p>",
    },
    {
      target: blockHolding("profile"),
      title: "Le document",
      content: "<p>Le <b>type de document</b> (contrat, jugement, bulletin de paie, compte rendu médical…) et votre " +
        "<b>métier</b> sont reconnus automatiquement ; vous pouvez les choisir vous-même.</p><p>Le métier ajoute <b>ses " +
        "éléments propres</b> (toque, RG, CRPCEN, RPPS…), que vous activez ou non d'un clic. Choisissez aussi les " +
        "<b>parties des dates</b> à masquer : par exemple seulement le jour et le mois d'une naissance.</p>",
    },
    {
      target: blockHolding("termForm"),
      title: "Un nom oublié ?",
      content: "<p>Une information n'a pas été trouvée ? Tapez-la ici (un nom, une société, une référence…) et indiquez de " +
        "quel type il s'agit (personne, société, lieu…). Velmorandique la retrouve <b>partout dans le document</b>, même " +
        "écrite avec ou sans majuscules ou accents.</p><p>Son remplaçant dépend du type choisi : par exemple " +
        "<code>[PERSONNE_2]</code> pour une personne, <code>[SOCIETE_1]</code> pour une société.</p>",
    },
    {
      target: "#tip",
      title: "Un passage oublié",
      content: pdfLike
        ? "<p>Un passage n'a pas été repéré ? <b>Sélectionnez-le avec la souris</b>, du premier au dernier mot, puis " +
          "indiquez son type (personne, société…). Velmorandique le cache partout où il apparaît dans le document.</p>" +
          "<p>Pour cacher une signature ou un logo, <b>dessinez un cadre</b> autour : cliquez dans un espace vide, puis " +
          "faites glisser la souris. La zone sera recouverte de noir.</p>"
        : "<p>Un passage n'a pas été repéré ? <b>Sélectionnez-le avec la souris</b>, puis indiquez son type (personne, " +
          "société…). Velmorandique le cache partout où il apparaît dans le document.</p>",
    },
    {
      target: ".segmented.views",
      title: "Détecté ou Masqué",
      content: "<p><b>Détecté</b> montre le document avec les données repérées, une couleur par catégorie. <b>Masqué</b> " +
        "montre le document exactement tel qu'il sera exporté.</p>",
    },
    {
      target: ".segmented.modes",
      title: "Masquer ou pseudonymiser",
      content: "<p>Choisissez des blocs noirs, ou des pseudonymes cohérents dans tout le document (une même personne garde " +
        "le même pseudonyme).</p><p>En pseudonymisation, le bouton <b>Table…</b> apparaît : il montre la table de " +
        "correspondance du document.</p>",
    },
    {
      target: "#btnTable",
      title: "La table de correspondance",
      content: "<p>Ce bouton montre la <b>table de correspondance</b> : pour chaque étiquette, comme " +
        "<code>[PERSONNE_1]</code>, l'information réelle qu'elle cache. Vous la voyez avant même d'enregistrer le " +
        "document.</p><p>Tapez un nom pour le retrouver dans la table, ou cliquez sur une ligne pour voir où il se " +
        "trouve dans le document.</p>",
    },
    {
      target: "#reliability",
      title: "Niveau de confiance",
      content: "<p>Cet indicateur vous dit si le résultat est sûr ou s'il faut relire avec attention. Par exemple, sur une " +
        "page scannée, le texte a été lu à partir d'une image : des informations ont pu être mal lues ou oubliées. " +
        "Relisez-la avec soin.</p>",
    },
    {
      target: "#btnExport",
      title: "Exporter",
      content: "<p>Velmorandique crée un <b>nouveau fichier</b>, puis le relit pour s'assurer qu'aucune information cachée " +
        "n'y est encore visible. Si une seule reste lisible, le fichier n'est pas créé.</p><p>En mode Pseudonymiser, " +
        "choisissez d'abord un <b>mot de passe</b> (le bouton « Afficher » permet de voir ce que vous tapez). La <b>table " +
        "de correspondance</b> est alors enregistrée, protégée par ce mot de passe, à côté du nouveau fichier. <b>Gardez " +
        "ce mot de passe</b> : sans lui, impossible de retrouver les vraies informations.</p>",
    },
    {
      target: "#zoombar",
      title: "Zoom",
      content: "<p>Agrandissez pour relire les détails : <kbd>Ctrl +</kbd>, <kbd>Ctrl −</kbd>, <kbd>Ctrl 0</kbd> pour " +
        "ajuster, ou pincez sur le pavé tactile.</p>",
    },
    {
      target: "#tabs",
      title: "Plusieurs documents",
      content: "<p>Chaque document ouvert a son <b>onglet</b>, comme dans un navigateur. Cliquez sur un onglet pour passer " +
        "d'un document à l'autre, ou sur <b>+</b> pour en ajouter.</p><p>Le bouton <b>« Exporter les N documents »</b> " +
        "crée les nouveaux fichiers en une seule fois : tous, ou seulement ceux que vous cochez. En mode Pseudonymiser, " +
        "chaque document a <b>sa propre table de correspondance</b>, enregistrée à côté de lui. Un seul mot de passe les " +
        "protège toutes.</p>",
    },
    {
      target: "#btnRestore",
      title: "Restaurer",
      content: "<p>Ce bouton remet les vraies informations à la place des étiquettes.</p><ul><li><b>Un document</b> : " +
        "glissez le nouveau fichier ; Velmorandique retrouve tout seul sa table de correspondance, il ne reste qu'à taper " +
        "le mot de passe.</li><li><b>Un texte</b> écrit à partir de ce document (une réponse d'IA, un courriel…) : " +
        "collez-le ; la table du document ouvert est proposée d'office.</li></ul><p>Le mot de passe tapé est gardé le " +
        "temps de votre séance, puis oublié : il n'est jamais enregistré.</p>",
    },
    {
      target: "#btnHelp",
      title: "C'est parti",
      content: (sample
        ? "<p>À vous de jouer : décochez une information dans la liste, cliquez sur <b>Masqué</b> pour voir le résultat, " +
          "puis créez le nouveau fichier avec <b>Exporter</b>.</p>"
        : "") +
        "<p>Besoin de revoir cette visite ? Cliquez sur le bouton <b>?</b> en haut à droite, à tout moment.</p>",
    },
  ];
  if (targetVisible($("thumbs"))) {
    steps.splice(10, 0, {
      target: "#thumbs",
      title: "Les pages",
      content: "<p>Les miniatures montrent chaque page et, en pastilles, ce qui y sera traité. Cliquez pour y aller.</p>",
    });
  }
  return steps;
}

function runTour(steps, kind) {
  if (tour) endTour(false);
  const overlay = document.createElement("div");
  overlay.className = "tour";
  const backdrop = document.createElement("div");
  backdrop.className = "tour-backdrop";
  const spot = document.createElement("div");
  spot.className = "tour-spot";
  spot.hidden = true;
  spot.setAttribute("aria-hidden", "true");
  const card = document.createElement("div");
  card.className = "tour-card";
  card.setAttribute("role", "dialog");
  card.setAttribute("aria-modal", "true");
  card.setAttribute("aria-live", "polite");
  card.setAttribute("aria-labelledby", "tourTitle");
  overlay.append(backdrop, spot, card);
  document.body.append(overlay);
  tour = { steps, kind, index: 0, overlay, spot, card, target: null };
  showStep(0);
}

function endTour(done = true) {
  if (!tour) return;
  const ended = tour;
  tour = null;
  ended.overlay.remove();
  if (done) markTourSeen(ended.kind);
}

function showStep(i) {
  if (!tour) return;
  const steps = tour.steps;
  const forward = i >= tour.index;
  let at = i;
  while (at >= 0 && at < steps.length && steps[at].target && !targetVisible(findTarget(steps[at]))) {
    at += forward ? 1 : -1;
  }
  if (at >= steps.length) {
    endTour(true);
    return;
  }
  if (at < 0) at = 0;
  tour.index = at;
  const step = steps[at];
  const target = step.target ? findTarget(step) : null;
  tour.target = targetVisible(target) ? target : null;

  const last = at === steps.length - 1;
  const card = tour.card;
  card.className = "tour-card" + (tour.target ? "" : " center");
  const dots = steps.map((_, n) => `<i${n === at ? ' class="on"' : ""}></i>`).join("");
  card.innerHTML =
    `<div class="tour-step">Visite guidée · ${at + 1} / ${steps.length} <span class="tour-dots">${dots}</span></div>` +
    `<h3 id="tourTitle"></h3><div class="tour-body">${step.content}</div><div class="tour-foot"><span class="spacer"></span></div>`;
  card.querySelector("h3").textContent = step.title;
  const foot = card.querySelector(".tour-foot");
  const add = (label, className, onClick) => {
    const button = document.createElement("button");
    button.type = "button";
    button.className = className;
    button.textContent = label;
    button.addEventListener("click", onClick);
    foot.append(button);
    return button;
  };
  if (!(last && !step.action)) add(step.skip ?? "Passer", "tour-skip", () => endTour(true));
  if (at > 0) add("Précédent", "btn", () => showStep(tour.index - 1));
  let primary = null;
  if (step.action) {
    primary = add(step.action.label, "btn primary", () => {
      endTour(true);
      step.action.run();
    });
  }
  let next = null;
  if (!step.action) next = add(last ? "Terminer" : "Suivant", "btn primary", () => showStep(tour.index + 1));
  place();
  (next ?? primary)?.focus();
}

// The nearest ancestor that scrolls vertically, or null for the window.
function scrollerOf(el) {
  for (let p = el.parentElement; p && p !== document.body; p = p.parentElement) {
    const style = getComputedStyle(p);
    if (/(auto|scroll)/.test(style.overflowY) && p.scrollHeight > p.clientHeight) return p;
  }
  return null;
}

function place() {
  if (!tour) return;
  const { card, spot, overlay } = tour;
  const W = window.innerWidth;
  const H = window.innerHeight;
  const target = tour.target && targetVisible(tour.target) ? tour.target : null;
  let left;
  let top;
  if (!target) {
    spot.hidden = true;
    overlay.classList.add("dim");
    const w = card.offsetWidth;
    const h = card.offsetHeight;
    left = (W - w) / 2;
    top = Math.max(20, (H - h) / 2);
  } else {
    overlay.classList.remove("dim");
    let box = target.getBoundingClientRect();
    const scroller = scrollerOf(target);
    const area = scroller ? scroller.getBoundingClientRect() : { top: 0, bottom: H };
    const viewTop = Math.max(area.top, 8);
    const viewBottom = Math.min(area.bottom, H - 8);
    if (box.height < viewBottom - viewTop && (box.top < viewTop || box.bottom > viewBottom)) {
      target.scrollIntoView({ block: "center", behavior: "instant" });
      box = target.getBoundingClientRect();
    }
    const s = {
      top: Math.max(box.top, 8) - 6,
      bottom: Math.min(box.bottom, H - 8) + 6,
      left: Math.max(box.left, 8) - 6,
      right: Math.min(box.right, W - 8) + 6,
    };
    spot.hidden = false;
    Object.assign(spot.style, {
      top: `${s.top}px`, left: `${s.left}px`, width: `${s.right - s.left}px`, height: `${s.bottom - s.top}px`,
    });
    const w = card.offsetWidth;
    const h = card.offsetHeight;
    const besideTop = Math.min(Math.max(s.top, TOUR_MARGIN), H - h - TOUR_MARGIN);
    if (box.top < 110 && box.height < 120 && s.bottom + TOUR_GAP + h <= H - TOUR_MARGIN) {
      left = (s.left + s.right) / 2 - w / 2;
      top = s.bottom + TOUR_GAP;
    } else if (s.right + TOUR_GAP + w <= W - TOUR_MARGIN) {
      left = s.right + TOUR_GAP;
      top = besideTop;
    } else if (s.left - TOUR_GAP - w >= TOUR_MARGIN) {
      left = s.left - TOUR_GAP - w;
      top = besideTop;
    } else if (s.bottom + TOUR_GAP + h <= H - TOUR_MARGIN) {
      left = s.left;
      top = s.bottom + TOUR_GAP;
    } else {
      left = s.left;
      top = Math.max(TOUR_MARGIN, s.top - TOUR_GAP - h);
    }
    left = Math.min(Math.max(left, TOUR_MARGIN), Math.max(TOUR_MARGIN, W - w - TOUR_MARGIN));
    top = Math.min(Math.max(top, TOUR_MARGIN), Math.max(TOUR_MARGIN, H - h - TOUR_MARGIN));
    card.style.left = `${left}px`;
    card.style.top = `${top}px`;
    return;
  }
  left = Math.min(Math.max(left, TOUR_MARGIN), Math.max(TOUR_MARGIN, W - card.offsetWidth - TOUR_MARGIN));
  top = Math.min(Math.max(top, TOUR_MARGIN), Math.max(TOUR_MARGIN, H - card.offsetHeight - TOUR_MARGIN));
  card.style.left = `${left}px`;
  card.style.top = `${top}px`;
}

function startTour() {
  if (tourShownDoc()) runTour(documentSteps(), "document");
  else runTour(welcomeSteps(), "accueil");
}

async function startExampleTour() {
  const open = globalThis.openExample;
  if (typeof open !== "function") return;
  const opened = await open();
  if (opened) runTour(documentSteps(), "document");
}

// The tour's keys come before every other handler of the page.
window.addEventListener("keydown", (event) => {
  if (!tour) return;
  if (event.key === "Escape") endTour(true);
  else if (event.key === "ArrowRight") showStep(tour.index + 1);
  else if (event.key === "ArrowLeft" && tour.index > 0) showStep(tour.index - 1);
  else return;
  event.preventDefault();
  event.stopImmediatePropagation();
}, true);

window.addEventListener("resize", place);

$("btnHelp").addEventListener("click", startTour);
$("lnkTour").addEventListener("click", () => runTour(welcomeSteps(), "accueil"));
$("lnkExample").addEventListener("click", () => startExampleTour());

// After a fresh opening, the document tour once.
if (typeof globalThis.showTab === "function") {
  const pageShowTab = globalThis.showTab;
  globalThis.showTab = async function showTab(id, fresh = false) {
    await pageShowTab(id, fresh);
    if (fresh && !tourSeen("document") && !tour) runTour(documentSteps(), "document");
  };
}

if (!tourSeen("accueil")) {
  setTimeout(() => {
    if (tourShownDoc() || tour || !$("modal").hidden) return;
    runTour(welcomeSteps(), "accueil");
  }, 400);
}
