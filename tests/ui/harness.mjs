// What every browser test shares: one vq-bridge and one headless Chromium
// per test file, a fresh browser context per page (its own local storage),
// the bridge's shim injected before the page's scripts, and screenshots in
// the build folder's test output.
//
// Environment: VQ_BRIDGE (the bridge executable, required), VQ_CMD (vq-cmd,
// for the comparisons), VQ_UI_OUT (screenshot folder), VQ_CHROMIUM (the
// browser, /usr/bin/chromium by default).
import { spawn } from "node:child_process";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";

export const VIEWPORT = { width: 1320, height: 860 };
export const OUT = process.env.VQ_UI_OUT ?? path.resolve("ui-output");

// Starts the bridge and answers {base, token, cookie, stop()}.
export async function startBridge(extraArgs = []) {
  const exe = process.env.VQ_BRIDGE;
  if (!exe) throw new Error("VQ_BRIDGE is not set");
  const child = spawn(exe, extraArgs, { stdio: ["pipe", "pipe", "inherit"] });
  const first = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    const timer = setTimeout(() => reject(new Error("vq-bridge did not start in 20 s")), 20000);
    lines.once("line", (line) => {
      clearTimeout(timer);
      resolve(line);
    });
    child.once("exit", (code) => reject(new Error(`vq-bridge exited with ${code}`)));
  });
  const { port, token } = JSON.parse(first);
  const base = `http://127.0.0.1:${port}`;
  const cookie = `vq_bridge=${token}`;
  return {
    base,
    token,
    cookie,
    async stop() {
      child.stdin.end();
      await new Promise((resolve) => {
        const timer = setTimeout(() => {
          child.kill("SIGKILL");
          resolve();
        }, 10000);
        child.once("exit", () => {
          clearTimeout(timer);
          resolve();
        });
      });
    },
  };
}

// A request to the bridge as a test makes it (the token in its cookie).
export async function bridgeFetch(bridge, route, { method = "GET", body, headers = {} } = {}) {
  const response = await fetch(bridge.base + route, {
    method,
    headers: { Cookie: bridge.cookie, ...(body === undefined ? {} : { "Content-Type": "application/json" }), ...headers },
    body: body === undefined ? undefined : typeof body === "string" ? body : JSON.stringify(body),
  });
  return { status: response.status, headers: response.headers, bytes: Buffer.from(await response.arrayBuffer()) };
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.VQ_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--font-render-hinting=none"],
    timeout: 60000,
  });
}

// The suite's bridge and browser, with a way to open the page.
export async function startSuite() {
  const bridge = await startBridge();
  const browser = await launchBrowser();
  const shim = (await bridgeFetch(bridge, "/test/shim.js")).bytes.toString("utf8");
  const pages = [];
  return {
    bridge,
    browser,
    // Opens index.html in a fresh context (`scale`: the screen's pixel
    // ratio). `before` scripts run before the
    // shim and the page (to prepare or refuse the storage, for example).
    // The page's script errors and refused resources fail the test that
    // reads `problems`.
    // Unless `tour` is true, both tours count as seen, so that the welcome
    // tour does not cover the page.
    async open({ before = [], viewport = VIEWPORT, clock = false, scale = 1, tour = false } = {}) {
      const context = await browser.newContext({ viewport, locale: "fr-FR", deviceScaleFactor: scale });
      if (!tour) {
        await context.addInitScript(() => {
          try {
            localStorage.setItem("vq.visite.accueil", "1");
            localStorage.setItem("vq.visite.document", "1");
          } catch {
            // A test that refuses the storage sees the tour.
          }
        });
      }
      await context.addCookies([{ name: "vq_bridge", value: bridge.token, url: bridge.base, sameSite: "Strict", httpOnly: true }]);
      for (const script of before) await context.addInitScript(script);
      await context.addInitScript({ content: shim });
      const page = await context.newPage();
      // Generous: the commands behind a wait run on a loaded two-core machine in CI.
      page.setDefaultTimeout(60000);
      const problems = [];
      page.on("pageerror", (error) => problems.push(`script error: ${error.message}`));
      page.on("console", (message) => {
        const text = message.text();
        if (message.type() === "error" && /Refused|Content Security Policy/i.test(text)) problems.push(text);
      });
      if (clock) await page.clock.install();
      // "paused": the page's timers move only when the test runs the clock.
      if (clock === "paused") await page.clock.pauseAt(new Date(Date.now() + 1000));
      const events = page.waitForResponse((r) => r.url().endsWith("/events"), { timeout: 20000 });
      await page.goto(bridge.base + "/index.html", { waitUntil: "load" });
      await events;
      pages.push(context);
      return { page, context, problems };
    },
    async shot(page, name) {
      mkdirSync(OUT, { recursive: true });
      const file = path.join(OUT, `${name}.png`);
      await page.screenshot({ path: file });
      return file;
    },
    async stop() {
      for (const context of pages) await context.close().catch(() => {});
      await browser.close().catch(() => {});
      await bridge.stop();
    },
  };
}
