// Helpers for the tests of the wiring, the tours and the settings: a shown
// document faked in the page's state, and the screens' operations replaced
// by recorders, so that each test drives one screen alone.

// Records every call of the named page operations in window.calls, as
// [name, ...args]; `answers` gives what an operation answers.
export async function record(page, names, answers = {}) {
  await page.evaluate(([list, values]) => {
    window.calls = window.calls ?? [];
    for (const name of list) {
      globalThis[name] = (...args) => {
        window.calls.push([name, ...args.map((a) => (a === undefined ? null : a))]);
        return values[name];
      };
    }
  }, [names, answers]);
}

export async function calls(page) {
  return page.evaluate(() => window.calls ?? []);
}

export async function clearCalls(page) {
  await page.evaluate(() => { window.calls = []; });
}

// Shows a fake document: the side panel and zoom bar visible and the shown
// analysis `analysis` (its detections and classification).
export async function fakeDocument(page, analysis = {}, tabs = [1]) {
  await page.evaluate(([a, ids]) => {
    state.tabs = ids.map((id) => ({ id, terms: [], analysis: a }));
    state.active = ids[0];
    state.doc = { name: "essai.txt", sample: !!a.sample };
    state.analysis = { format: "txt", detections: [], classification: {}, ...a };
    $("empty").hidden = true;
    $("sidebar").hidden = false;
    $("zoombar").hidden = false;
    $("panelToggle").hidden = false;
    $("btnExport").disabled = false;
  }, [analysis, tabs]);
}
