// The side panel of findings: summary, groups, ticks, terms and preview labels.
//
// Until the side panel comes, the least of it that the tabs and views need:
// the redraw after a change of ticks or analysis, the tick of one finding and
// the re-analysis of the shown tab with its user terms.

function renderAll() {
  renderZones();
  renderThumbs();
  renderTabs();
}

function toggle(d) {
  state.overrides.set(sig(d), !isOn(d));
  renderAll();
}

// Re-analyses the shown tab with its user terms, then the settings terms. An
// answer that comes after another tab was shown goes into its own tab.
async function applyTerms() {
  const tab = tabOf(state.active);
  if (!tab) return;
  const key = settingsKey();
  busy("Recherche des termes…");
  try {
    const analysis = await vq.invoke("definir_termes", { terms: state.terms.concat(settingsTerms()), doc: tab.id });
    tab.settings = key;
    if (state.active === tab.id) setAnalysis(analysis);
    else tab.analysis = analysis;
  } catch (error) {
    errorModal("Recherche impossible", String(error));
  } finally {
    busy();
  }
}
