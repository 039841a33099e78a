// What the tests of tabs and views share: fresh fixtures per test, the
// scripted dialogs, and the log of the commands the page invoked.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { bridgeFetch } from "./harness.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));

// A new folder under the system's temporary one, removed when the suite's
// process ends.
const scratch = [];
process.on("exit", () => {
  for (const dir of scratch) rmSync(dir, { recursive: true, force: true });
});
export function scratchDir(prefix) {
  const dir = mkdtempSync(path.join(tmpdir(), prefix));
  scratch.push(dir);
  return dir;
}

// A new folder of fixtures (make_fixtures.py): paths never opened before in
// the suite's back end.
export function fixtures(extra = {}) {
  const dir = scratchDir("vq-ui-tabs-");
  execFileSync("python3", [path.join(HERE, "make_fixtures.py"), dir]);
  if (extra.scan) execFileSync("python3", [process.env.VQ_SCAN_MAKER, String(extra.scan), path.join(dir, "scan.pdf"), "6", "100"]);
  return (name) => path.join(dir, name);
}

export async function answerDialogs(bridge, ...answers) {
  await bridgeFetch(bridge, "/test/dialogs", { method: "POST", body: answers });
}

export async function dialogLog(bridge) {
  return JSON.parse((await bridgeFetch(bridge, "/test/dialog-log")).bytes.toString());
}

// Every command the page invokes, in order: {name, args}.
export function commandLog(page) {
  const calls = [];
  page.on("request", (request) => {
    if (request.url().endsWith("/invoke") && request.method() === "POST") calls.push(JSON.parse(request.postData()));
  });
  return calls;
}

// Resolves when `predicate` evaluated in the page holds.
export async function until(page, predicate, arg) {
  await page.waitForFunction(predicate, arg, { timeout: 60000, polling: 50 });
}
