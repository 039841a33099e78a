// What the review tests share: analyses made by hand (the record the
// commands answer), installed in the page as the shown tab, and the
// invocations the page sends, read from its requests to the bridge.

let seq = 0;

// One detection record, with the fields the commands send.
export function det(fields) {
  seq += 1;
  const category = fields.category ?? "personne";
  return {
    id: fields.id ?? `p${fields.page ?? 0}-${seq}`,
    page: 0,
    char_start: seq * 10,
    char_end: seq * 10 + 5,
    text: "Texte",
    category,
    category_label: LABELS[category] ?? category,
    reason: "Nom précédé d'une civilité",
    key: `${(PREFIX[category] ?? "X")}:${String(fields.text ?? "texte").toLowerCase()}`,
    rects: [],
    enabled: true,
    area: null,
    boxes: [],
    ocr: false,
    block: null,
    cell: null,
    general: null,
    ...fields,
  };
}

const LABELS = {
  personne: "Personne", societe: "Société", email: "E-mail", telephone: "Téléphone", adresse: "Adresse",
  lieu: "Lieu", date: "Date", identifiant: "Numéro / référence", terme: "Terme", manuel: "Sélection manuelle",
  zone: "Zone", iban: "IBAN",
};
const PREFIX = {
  personne: "PERSONNE", societe: "SOCIETE", email: "EMAIL", telephone: "TELEPHONE", adresse: "ADRESSE",
  lieu: "LIEU", date: "DATE", identifiant: "NUMERO", terme: "AJOUT", manuel: "TEXTE", zone: "ZONE", iban: "IBAN",
};

export function analysis(detections, more = {}) {
  return {
    pages: [{ index: 0, width: 595, height: 842, char_count: 100, image_count: 0, ocr: false }],
    detections,
    warnings: [],
    ocr_pages: [],
    format: "pdf",
    blocks: [],
    classification: {},
    sheets: [],
    ...more,
  };
}

// Installs an analysis as the shown tab (id 1, or `tab`) and draws the
// panel. options: mode, view, terms, closed (group keys folded), outExt.
export async function show(page, a, options = {}) {
  await page.evaluate(([a, o]) => {
    const id = o.tab ?? 1;
    const tab = {
      id, doc: { id, name: "doc", path: "/tmp/doc", out_ext: o.outExt ?? "pdf" }, analysis: a,
      terms: o.terms ?? [], overrides: new Map(), settings: "", closed: new Set(o.closed ?? []),
      scroll: 0, zoom: "fit", renders: new Map(),
    };
    state.tabs = [tab];
    state.active = id;
    state.doc = tab.doc;
    state.analysis = a;
    state.terms = tab.terms;
    state.overrides = tab.overrides;
    state.closed = tab.closed;
    state.mode = o.mode ?? "masquer";
    state.view = o.view ?? "reperage";
    $("empty").hidden = true;
    $("sidebar").hidden = false;
    renderAll();
  }, [a, options]);
}

// Records the page's invocations: [{name, args}], in the order sent.
export function recordInvokes(page) {
  const calls = [];
  page.on("request", (request) => {
    if (request.method() === "POST" && request.url().endsWith("/invoke")) {
      calls.push(JSON.parse(request.postData()));
    }
  });
  return calls;
}
