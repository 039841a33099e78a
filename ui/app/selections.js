// Hand selections: text, cells and zones, with the category menu.
//
// Until the selection tools come, the views call these in their least form:
// no word boxes, no selection, findings drawn only in the text views.

function startFrame() {}

function textSelection() {}

// The word boxes of a page of the shown document, or null until known.
function loadWords() {
  return null;
}

function hitWord(words, x, y, margin) {
  return (words ?? []).some(([wx, wy, ww, wh]) =>
    x >= wx - margin && x <= wx + ww + margin && y >= wy - margin && y <= wy + wh + margin);
}

function renderZones() {
  if (state.analysis && !isPdf()) renderText();
}

function bindCellSelection() {}

// A picked cell, highlighted whole.
function cellHighlight(d, cell) {
  const text = cell ? cell.text : d.text;
  return `<span class="${highlightClasses(d)}${d.general ? " general" : ""}" data-id="${esc(d.id)}" ` +
    `style="${highlightStyle(d.category)}" title="${esc(highlightTitle(d))}">${esc(text)}</span>`;
}
