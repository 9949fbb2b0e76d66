// Chromium's CPU while the panel stands open and nothing happens, printed beside
// a blank page measured in the same run, never judged. Headless Chromium (the
// page tests' flags) on tamsel-sim; the CPU of its renderer and GPU processes is
// read from /proc/<pid>/task/*/schedstat over a window, per second of wall time.
//
// Scenes: a blank page; the panel page with its window shown (the mascot moves);
// the same page loaded while its window is hidden (the mascot rests); the
// simulated desktop with the panel shown, where the page is framed over the
// wallpaper and its glass frosts what lies under it.
// With --pages DIR the pages come from DIR (a `vite build` output) instead of
// the program's embedded ones, so two builds of the pages can be compared on
// one program.
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { extname, join } from "node:path";
import type { Page } from "playwright-core";
import { launchBrowser } from "../tests/browser/browser";
import { pageUrl } from "../tests/browser/pageHost";
import { startSim, type Sim } from "../tests/browser/sim";

interface Options {
  windowS: number;
  settleS: number;
  pages: string | null;
}

function options(): Options {
  const args = process.argv.slice(2);
  const value = (name: string) => {
    const at = args.indexOf(name);
    return at >= 0 ? args[at + 1] : undefined;
  };
  return {
    windowS: Number(value("--window") ?? 10),
    settleS: Number(value("--settle") ?? 3),
    pages: value("--pages") ?? null,
  };
}

type Kind = "browser" | "renderer" | "gpu" | "other";

/** Chromium's processes under this one, by kind, and their CPU time so far in ns. */
function chromiumCpu(): Record<Kind, number> {
  const parents = new Map<number, number>();
  const kinds = new Map<number, Kind>();
  for (const name of readdirSync("/proc")) {
    const pid = Number(name);
    if (!Number.isInteger(pid)) continue;
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      parents.set(pid, Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
      // Processes forked from the zygote rewrite their command line into one
      // text, so the type is looked for anywhere in it.
      const cmdline = readFileSync(`/proc/${pid}/cmdline`, "utf8");
      if (!cmdline.includes("chrom")) continue;
      const type = /--type=([\w-]+)/.exec(cmdline)?.[1];
      kinds.set(pid, !type ? "browser" : type === "renderer" ? "renderer" : type === "gpu-process" ? "gpu" : "other");
    } catch {
      // A process that ended meanwhile.
    }
  }
  const mine = (pid: number) => {
    for (let p = parents.get(pid); p !== undefined && p > 1; p = parents.get(p)) if (p === process.pid) return true;
    return false;
  };
  const totals: Record<Kind, number> = { browser: 0, renderer: 0, gpu: 0, other: 0 };
  for (const [pid, kind] of kinds) {
    if (!mine(pid)) continue;
    try {
      for (const task of readdirSync(`/proc/${pid}/task`)) {
        totals[kind] += Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, "utf8").split(" ")[0]);
      }
    } catch {
      // Ended meanwhile.
    }
  }
  return totals;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** CPU in ms per second of wall time, per kind, over `windowS` seconds. */
async function measure(windowS: number): Promise<Record<Kind, number>> {
  const before = chromiumCpu();
  const start = performance.now();
  await sleep(windowS * 1000);
  const after = chromiumCpu();
  const seconds = (performance.now() - start) / 1000;
  const rate = (kind: Kind) => (after[kind] - before[kind]) / 1e6 / seconds;
  return { browser: rate("browser"), renderer: rate("renderer"), gpu: rate("gpu"), other: rate("other") };
}

const TYPES: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
};

/** Serves the pages and their files from `dir` in place of the program's. */
async function servePagesFrom(page: Page, sim: Sim, dir: string): Promise<void> {
  await page.route(`${sim.url}**`, async (route) => {
    const url = new URL(route.request().url());
    const file = join(dir, url.pathname);
    if (url.searchParams.has("token") || url.pathname === "/" || !existsSync(file)) return route.continue();
    await route.fulfill({ body: readFileSync(file), contentType: TYPES[extname(file)] ?? "application/octet-stream" });
  });
}

async function openPanel(page: Page, sim: Sim, pages: string | null): Promise<void> {
  // The token becomes the session cookie on the program's own address first.
  await page.goto(pageUrl(sim, "panel"));
  if (pages) await page.goto(new URL("/panel.html", sim.url).toString());
  await page.waitForSelector(".tm-guide .quib", { state: "attached", timeout: 20000 });
}

function row(name: string, cpu: Record<Kind, number>): string {
  const f = (n: number) => n.toFixed(1).padStart(8);
  return `${name.padEnd(30)}${f(cpu.renderer)}${f(cpu.gpu)}${f(cpu.renderer + cpu.gpu)}${f(cpu.browser)}${f(cpu.other)}`;
}

async function main() {
  const opts = options();
  const sim = await startSim();
  const browser = await launchBrowser();
  try {
    const { today } = (await sim.invoke("get_state")) as { today: string };
    const page = await browser.newPage();
    // Today, not the day planner, is the first screen.
    await page.addInitScript((day: string) => localStorage.setItem("tm.planner.seen", day), today);
    if (opts.pages) await servePagesFrom(page, sim, opts.pages);

    const scenes: Array<[string, Record<Kind, number>]> = [];
    const scene = async (name: string) => {
      await sleep(opts.settleS * 1000);
      scenes.push([name, await measure(opts.windowS)]);
    };

    // The browser's start-up settles on a blank page first.
    await page.goto("about:blank");
    await sleep(opts.settleS * 1000);
    await scene("blank page");

    // Shown: a click on the tray icon shows the panel's window.
    await sim.request("/control/tray/click", { method: "POST", body: "{}" });
    await openPanel(page, sim, opts.pages);
    await scene("panel, window shown");

    await sim.invoke("hide_panel");
    await page.reload();
    await page.waitForSelector(".tm-guide .quib", { state: "attached", timeout: 20000 });
    await scene("panel, window hidden");

    await page.setViewportSize({ width: 1440, height: 900 });
    await page.goto(new URL(`/?token=${sim.token}`, sim.url).toString());
    const panelFrame = page.frameLocator('iframe.window[data-label="panel"]');
    await panelFrame.locator(".tm-guide .quib").waitFor({ state: "attached", timeout: 20000 });
    await page.locator("#tray-icon").click();
    await page.locator('iframe.window[data-label="panel"]:not(.hidden)').waitFor({ timeout: 20000 });
    await scene("desktop, panel shown");

    await page.goto("about:blank");
    await scene("blank page again");

    console.log(`Chromium CPU in ms per s, ${opts.windowS} s windows after ${opts.settleS} s to settle` +
      (opts.pages ? ` (pages from ${opts.pages})` : ""));
    console.log(`${"".padEnd(30)}${"renderer".padStart(8)}${"gpu".padStart(8)}${"r+g".padStart(8)}${"browser".padStart(8)}${"other".padStart(8)}`);
    for (const [name, cpu] of scenes) console.log(row(name, cpu));
    // The quieter of the two blank pages is the floor.
    const blank = [scenes[0][1], scenes[4][1]].reduce((a, b) => (a.renderer + a.gpu <= b.renderer + b.gpu ? a : b));
    const shown = scenes[1][1];
    console.log(
      `panel shown against the blank page: renderer ${(shown.renderer - blank.renderer).toFixed(1)} ms/s more ` +
        `(limit 10), renderer + gpu ${(shown.renderer + shown.gpu - blank.renderer - blank.gpu).toFixed(1)} ms/s more`,
    );
  } finally {
    await browser.close();
    await sim.stop();
  }
}

await main();
