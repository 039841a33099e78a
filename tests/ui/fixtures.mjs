// Small documents and bridge helpers shared by the output-screen tests.
import { writeFileSync } from "node:fs";
import { bridgeFetch } from "./harness.mjs";

// A one-page text PDF, one line per entry, in Helvetica (WinAnsi).
export function writePdf(file, lines) {
  const esc = (t) => t.replace(/\\/g, "\\\\").replace(/\(/g, "\\(").replace(/\)/g, "\\)");
  const rows = lines.map((l, i) => `1 0 0 1 60 ${760 - i * 20} Tm (${esc(l)}) Tj\n`).join("");
  const content = Buffer.from("BT /F1 12 Tf\n" + rows + "ET", "latin1");
  const objects = [
    Buffer.from("<< /Type /Catalog /Pages 2 0 R >>"),
    Buffer.from("<< /Type /Pages /Kids [4 0 R] /Count 1 >>"),
    Buffer.from("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"),
    Buffer.from("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R >>"),
    Buffer.concat([Buffer.from(`<< /Length ${content.length} >>\nstream\n`), content, Buffer.from("\nendstream")]),
  ];
  const parts = [Buffer.from("%PDF-1.4\n")];
  let size = parts[0].length;
  const offsets = [];
  objects.forEach((body, i) => {
    offsets.push(size);
    const chunk = Buffer.concat([Buffer.from(`${i + 1} 0 obj\n`), body, Buffer.from("\nendobj\n")]);
    parts.push(chunk);
    size += chunk.length;
  });
  let tail = `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const o of offsets) tail += String(o).padStart(10, "0") + " 00000 n \n";
  tail += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${size}\n%%EOF\n`;
  parts.push(Buffer.from(tail));
  writeFileSync(file, Buffer.concat(parts));
}

// A command through the bridge, as the page would send it.
export async function invoke(bridge, name, args = {}) {
  const r = await bridgeFetch(bridge, "/invoke", { method: "POST", body: { name, args } });
  const text = r.bytes.toString("utf8");
  if (r.status !== 200) throw new Error(`${name}: ${text}`);
  return JSON.parse(text);
}

export async function queueDialogs(bridge, answers) {
  await bridgeFetch(bridge, "/test/dialogs", { method: "POST", body: answers });
}

export async function dialogLog(bridge) {
  return JSON.parse((await bridgeFetch(bridge, "/test/dialog-log")).bytes.toString("utf8"));
}

// Waits until the dialog log holds `length` lines.
export async function waitLog(bridge, length) {
  for (let i = 0; i < 400; i++) {
    if ((await dialogLog(bridge)).length >= length) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`the dialog log never reached ${length} lines`);
}

// Clicks the dialog's button `label` until the dialog shows `shown`. A
// dialog takes no click while its previous action is still finishing, and
// an action that ends on a native dialog finishes only once the answer,
// which the bridge logs before sending it, has reached the page; a click
// taken is never repeated, since what it brings shows at once or its action
// holds the buttons until it ends.
export async function clickUntilShown(page, label, shown) {
  await page.click(`#modalActions >> text=${label}`);
  await page.waitForFunction(({ label, shown }) => {
    if (document.getElementById("modalBody")?.innerText.includes(shown)) return true;
    [...document.querySelectorAll("#modalActions button")].find((button) => button.textContent === label)?.click();
    return false;
  }, { label, shown }, { timeout: 60000, polling: 200 });
}

// Opens a document and exports it pseudonymised with its default ticks;
// answers the export's answer.
export async function pseudonymise(bridge, source, destination) {
  const opened = await invoke(bridge, "ouvrir_document", { path: source, termes: [] });
  const ids = opened.analysis.detections.filter((d) => d.enabled).map((d) => d.id);
  return invoke(bridge, "exporter", { ids, mode: "pseudonymiser", destination, doc: opened.id });
}

// The visible text of the dialog box.
export const dialogText = (page) => page.evaluate(() => document.getElementById("modal").hidden ? null :
  document.getElementById("modalBody").innerText);
export const dialogButtons = (page) => page.evaluate(() =>
  [...document.querySelectorAll("#modalActions button")].map((b) => b.textContent + (b.classList.contains("primary") ? "*" : "")));
