// Chromium's CPU while the panel stands open and nothing happens, printed beside
// a blank page measured in the same run, never judged. Headless Chromium (the
// page tests' flags) on tamsel-sim; the CPU of its renderer and GPU processes is
// read from /proc/<pid>/task/*/schedstat over a window, per second of wall time.
//
// Scenes, each build of the pages in a fresh page of its own: a blank page; the
// panel page with its window shown (the mascot moves); the same page loaded
// while its window is hidden (the mascot rests); then the simulated desktop with
// the panel shown, where the page is framed over the wallpaper and its glass
// frosts what lies under it. The renderer of Chromium's own interface is not
// counted as a renderer: it wakes on its own, whatever the page.
// With --pages DIR the pages come from DIR (a `vite build` output) instead of
// the program's embedded ones; given more than once, each build is measured in
// turn in every round (--rounds N), so that builds are compared on one program
// back to back, under the same load.
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { extname, join } from "node:path";
import type { Page } from "playwright-core";
import { launchBrowser } from "../tests/browser/browser";
import { pageUrl } from "../tests/browser/pageHost";
import { startSim, type Sim } from "../tests/browser/sim";

interface Options {
  windowS: number;
  settleS: number;
  /** Builds of the pages to measure, each in every round; null is the program's own. */
  pages: Array<string | null>;
  rounds: number;
}

function options(): Options {
  const args = process.argv.slice(2);
  const value = (name: string) => {
    const at = args.indexOf(name);
    return at >= 0 ? args[at + 1] : undefined;
  };
  const pages = args.flatMap((arg, i) => (arg === "--pages" && args[i + 1] ? [args[i + 1]] : []));
  return {
    windowS: Number(value("--window") ?? 10),
    settleS: Number(value("--settle") ?? 3),
    pages: pages.length ? pages : [null],
    rounds: Math.max(1, Number(value("--rounds") ?? 1)),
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
      // The renderer of Chromium's own interface pages draws no page of ours and
      // wakes on its own now and then; it counts with the other processes.
      const page = type === "renderer" && !cmdline.includes("--top-chrome-webui");
      kinds.set(pid, !type ? "browser" : page ? "renderer" : type === "gpu-process" ? "gpu" : "other");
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

type Cpu = Record<Kind, number>;

function row(name: string, cpu: Cpu): string {
  const f = (n: number) => n.toFixed(1).padStart(8);
  return `${name.padEnd(40)}${f(cpu.renderer)}${f(cpu.gpu)}${f(cpu.renderer + cpu.gpu)}${f(cpu.browser)}${f(cpu.other)}`;
}

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

function loadAverage(): string {
  return readFileSync("/proc/loadavg", "utf8").split(" ")[0];
}

async function main() {
  const opts = options();
  const sim = await startSim();
  const browser = await launchBrowser();
  const label = (pages: string | null) => (pages === null ? "" : opts.pages.length > 1 ? ` [${pages}]` : "");
  try {
    const { today } = (await sim.invoke("get_state")) as { today: string };
    const scenes: Array<[string, Cpu]> = [];
    // Per build, the panel shown less the blank page measured in the same page just before.
    const shownOverBlank = new Map<string | null, Array<{ renderer: number; both: number }>>();
    for (let round = 1; round <= opts.rounds; round++) {
      const tag = opts.rounds > 1 ? `${round}: ` : "";
      const scene = async (name: string) => {
        await sleep(opts.settleS * 1000);
        const cpu = await measure(opts.windowS);
        scenes.push([`${tag}${name}`, cpu]);
        return cpu;
      };
      // Each build in a page of its own, first in turn, so that none gains by its place.
      const builds = opts.pages.map((_, i) => opts.pages[(i + round - 1) % opts.pages.length]);
      const openPage = async (pages: string | null) => {
        const page = await browser.newPage();
        // Today, not the day planner, is the first screen.
        await page.addInitScript((day: string) => localStorage.setItem("tm.planner.seen", day), today);
        if (pages) await servePagesFrom(page, sim, pages);
        return page;
      };
      for (const pages of builds) {
        const page = await openPage(pages);
        // The new page's start-up settles on a blank page first.
        await page.goto("about:blank");
        await sleep(opts.settleS * 1000);
        const blank = await scene("blank page");

        // Shown: a click on the tray icon shows the panel's window.
        await sim.invoke("hide_panel");
        await sim.request("/control/tray/click", { method: "POST", body: "{}" });
        await openPanel(page, sim, pages);
        const shown = await scene(`panel, window shown${label(pages)}`);

        await sim.invoke("hide_panel");
        await page.reload();
        await page.waitForSelector(".tm-guide .quib", { state: "attached", timeout: 20000 });
        await scene(`panel, window hidden${label(pages)}`);
        await page.close();

        const list = shownOverBlank.get(pages) ?? [];
        list.push({ renderer: shown.renderer - blank.renderer, both: shown.renderer + shown.gpu - blank.renderer - blank.gpu });
        shownOverBlank.set(pages, list);
      }
      for (const pages of builds) {
        const page = await openPage(pages);
        await sim.invoke("hide_panel");
        await page.setViewportSize({ width: 1440, height: 900 });
        await page.goto(new URL(`/?token=${sim.token}`, sim.url).toString());
        const panelFrame = page.frameLocator('iframe.window[data-label="panel"]');
        await panelFrame.locator(".tm-guide .quib").waitFor({ state: "attached", timeout: 20000 });
        await page.locator("#tray-icon").click();
        await page.locator('iframe.window[data-label="panel"]:not(.hidden)').waitFor({ timeout: 20000 });
        await scene(`desktop, panel shown${label(pages)}`);
        await page.close();
      }
    }

    console.log(`Chromium CPU in ms per s, ${opts.windowS} s windows after ${opts.settleS} s to settle, load ${loadAverage()} at the end` +
      (opts.pages.length === 1 && opts.pages[0] ? ` (pages from ${opts.pages[0]})` : ""));
    console.log(`${"".padEnd(40)}${"renderer".padStart(8)}${"gpu".padStart(8)}${"r+g".padStart(8)}${"browser".padStart(8)}${"other".padStart(8)}`);
    for (const [name, cpu] of scenes) console.log(row(name, cpu));
    for (const [pages, list] of shownOverBlank) {
      const rounds = list.length > 1 ? `, median of ${list.length} rounds` : "";
      console.log(
        `panel shown against the blank page${label(pages)}: renderer ${median(list.map((d) => d.renderer)).toFixed(1)} ms/s more ` +
          `(limit 10), renderer + gpu ${median(list.map((d) => d.both)).toFixed(1)} ms/s more${rounds}`,
      );
    }
  } finally {
    await browser.close();
    await sim.stop();
  }
}

await main();
