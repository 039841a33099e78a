// Window wiring: toolbar, switches, panel, keys, dropped files and start-up.
//
// The screens' operations are called by name through `pageOp`, so that a
// screen not in this build leaves its buttons doing nothing rather than
// throwing. While the page is busy or a batch runs, no shortcut acts and no
// drop is routed: an answer would land in the wrong tab, an opening would
// overlap another, or a document would cover the batch's progress screen.

function pageOp(name) {
  const op = globalThis[name];
  return typeof op === "function" ? op : null;
}

function callOp(name, ...args) {
  const op = pageOp(name);
  return op ? op(...args) : undefined;
}

function shownDoc() {
  return state.active !== null && state.active !== undefined && !!state.analysis;
}

// A batch is under way (its screen sets batch.running while it runs).
function batchRuns() {
  return typeof batch === "object" && batch !== null && batch.running === true;
}

function pageBlocked() {
  return isBusy() || batchRuns();
}

// ---------- Buttons and switches ----------

$("btnOpen2").addEventListener("click", () => callOp("chooseFile"));
$("btnExport").addEventListener("click", () => callOp("doExport"));
$("btnTable").addEventListener("click", () => callOp("showCurrentTable"));
$("btnRestore").addEventListener("click", () => callOp("startRestore"));
$("btnBatch").addEventListener("click", () => callOp("startBatch", []));

function redrawShown() {
  if (shownDoc()) callOp("renderAll");
}

// Wires a two-button switch: a click (or an arrow key, as in a radio group)
// applies the button, marks it active and redraws the shown document.
function segmented(selector, apply) {
  const root = document.querySelector(selector);
  if (!root) return;
  const buttons = [...root.querySelectorAll("button")];
  const choose = (button) => {
    apply(button);
    for (const b of buttons) {
      const on = b === button;
      b.classList.toggle("active", on);
      b.setAttribute("aria-checked", on ? "true" : "false");
    }
    redrawShown();
  };
  for (const button of buttons) {
    button.addEventListener("click", () => choose(button));
    button.addEventListener("keydown", (event) => {
      const step = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 }[event.key];
      if (!step) return;
      event.preventDefault();
      const next = buttons[(buttons.indexOf(button) + step + buttons.length) % buttons.length];
      next.focus();
      choose(next);
    });
  }
}

segmented(".segmented.modes", (button) => {
  state.mode = button.dataset.mode;
  $("btnTable").hidden = !(shownDoc() && state.mode === "pseudonymiser");
});
segmented(".segmented.views", (button) => { state.view = button.dataset.view; });
markSwitch(".segmented.modes", "data-mode", state.mode);

// ---------- Terms and ticks ----------

$("termForm").addEventListener("submit", (event) => {
  event.preventDefault();
  const text = $("termInput").value.trim();
  if (text === "" || !shownDoc()) return;
  putTerm(text, $("termCat").value);
  $("termInput").value = "";
  callOp("applyTerms");
});

function setTicks(decide) {
  if (!shownDoc()) return;
  for (const d of state.analysis.detections ?? []) state.overrides.set(sig(d), decide(d));
  callOp("renderAll");
}

$("allOn").addEventListener("click", () => setTicks(() => true));
$("allSure").addEventListener("click", () => setTicks((d) => (d.category === "date" ? isOn(d) : !isDoubt(d))));
$("allOff").addEventListener("click", () => setTicks(() => false));

// ---------- Side panel ----------

function setPanel(open, save = true) {
  document.body.classList.toggle("panel-closed", !open);
  const button = $("panelToggle");
  button.textContent = open ? "‹" : "›";
  button.title = open ? "Masquer le panneau (Ctrl \\)" : "Afficher le panneau (Ctrl \\)";
  button.setAttribute("aria-label", open ? "Masquer le panneau" : "Afficher le panneau");
  if (save) store.set("vq.panneau", open ? "ouvert" : "ferme");
  if (shownDoc()) refit();
}

function panelOpen() {
  return !document.body.classList.contains("panel-closed");
}

function refit() {
  if (state.zoom === "fit") callOp("applyZoom");
  else callOp("renderZones");
}

$("panelToggle").addEventListener("click", () => setPanel(!panelOpen()));
setPanel(store.get("vq.panneau") !== "ferme", false);

// ---------- Zoom and scrolling ----------

$("zoomIn").addEventListener("click", () => callOp("zoomBy", 1));
$("zoomOut").addEventListener("click", () => callOp("zoomBy", -1));
$("zoomFit").addEventListener("click", () => callOp("zoomFit"));

window.addEventListener("resize", () => {
  if (shownDoc()) refit();
});

let thumbFrame = 0;
$("viewer").addEventListener("scroll", () => {
  if (thumbFrame) return;
  thumbFrame = requestAnimationFrame(() => {
    thumbFrame = 0;
    callOp("markCurrentThumb");
  });
});

// The touchpad's pinch arrives as a wheel movement with Control held.
let wheelAcc = 0;
const WHEEL_STEP = 40;
$("viewer").addEventListener("wheel", (event) => {
  if (!event.ctrlKey || !shownDoc()) return;
  event.preventDefault();
  if (pageBlocked()) return;
  wheelAcc += event.deltaY;
  if (Math.abs(wheelAcc) > WHEEL_STEP) {
    callOp("zoomBy", wheelAcc < 0 ? 1 : -1);
    wheelAcc = 0;
  }
}, { passive: false });

// ---------- Keys ----------

function isReloadKey(event) {
  return event.key === "F5" || ((event.ctrlKey || event.metaKey) && (event.key === "r" || event.key === "R"));
}

// The reload keys never act, whatever has the focus.
window.addEventListener("keydown", (event) => {
  if (isReloadKey(event)) {
    event.preventDefault();
    event.stopImmediatePropagation();
  }
}, true);

function cycleTab(back) {
  const tabs = state.tabs;
  if (tabs.length < 2) return false;
  const at = tabs.findIndex((t) => t.id === state.active);
  const next = back ? (at <= 0 ? tabs.length - 1 : at - 1) : (at + 1) % tabs.length;
  callOp("showTab", tabs[next].id);
  return true;
}

// The shortcut a key stands for, or null. Ctrl and the Meta key both count.
function shortcut(event) {
  const ctrl = event.ctrlKey || event.metaKey;
  if (!ctrl || event.altKey) return null;
  if (isTabKey(event) && event.ctrlKey) {
    return () => cycleTab(event.shiftKey);
  }
  const key = event.key;
  if (key === "=" || key === "+") return shownDoc() ? () => callOp("zoomBy", 1) : null;
  if (key === "-") return shownDoc() ? () => callOp("zoomBy", -1) : null;
  if (key === "0") return shownDoc() ? () => callOp("zoomFit") : null;
  if ((key === "o" || key === "O") && !event.shiftKey) return () => callOp("chooseFile");
  if (key === "\\") return shownDoc() ? () => setPanel(!panelOpen()) : null;
  return null;
}

window.addEventListener("keydown", (event) => {
  if (!$("modal").hidden || pageBlocked()) return;
  const act = shortcut(event);
  if (!act) return;
  if (isTabKey(event) && state.tabs.length < 2) return;
  event.preventDefault();
  act();
});

// ---------- Context menu ----------

window.addEventListener("contextmenu", (event) => {
  const target = event.target instanceof Element ? event.target : null;
  const editable = target && (target.closest("input, textarea") || target.closest("[contenteditable]")?.isContentEditable);
  if (!editable) event.preventDefault();
});

// ---------- Dropped files ----------

function isFolderPath(path) {
  const last = String(path).split("/").filter((p) => p !== "").pop() ?? "";
  return !last.includes(".");
}

async function routeDrop(paths) {
  const list = Array.isArray(paths) ? paths.map(String) : [];
  const table = list.find((p) => p.toLowerCase().endsWith(".vqtable"));
  if (table) {
    await callOp("restoreText", table);
    return;
  }
  const session = typeof restoreSession === "object" && restoreSession !== null ? restoreSession : null;
  if (session && session.open && !$("modal").hidden) {
    const doc = list.find((p) => RESTORE_EXT.includes(extOf(p)));
    if (doc) {
      await callOp("restoreDocument", doc);
      return;
    }
  }
  const openable = list.filter((p) => OPEN_EXT.includes(extOf(p)));
  if (openable.length > 0) {
    await callOp("openLot", openable);
    return;
  }
  if (list.some(isFolderPath)) {
    errorModal("Dossier", "On ne peut pas encore ouvrir un dossier entier. Glissez plutôt les fichiers eux-mêmes, " +
      "ou cliquez sur « Ouvrir des documents… ».");
    return;
  }
  if (list.length > 0) {
    errorModal("Fichier non pris en charge", "Velmorandique ne sait pas ouvrir ce fichier. Il accepte les PDF, Word, " +
      "Excel, PowerPoint, les fichiers texte et les images (PNG, JPEG, TIFF…).");
  }
}

function wireDrops() {
  if (typeof vq !== "object" || vq === null || typeof vq.listen !== "function") return;
  vq.listen("drag-enter", () => {
    if (!pageBlocked()) $("drop").classList.add("over");
  });
  vq.listen("drag-leave", () => $("drop").classList.remove("over"));
  vq.listen("drag-drop", (payload) => {
    $("drop").classList.remove("over");
    if (pageBlocked()) return;
    routeDrop(payload?.paths ?? []);
  });
}

wireDrops();
