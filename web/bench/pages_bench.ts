// Figures for the pages, printed, never judged: the time from navigation to the
// panel showing its first screen from the Snapshot (headless Chromium on
// tamsel-sim, median of 10 loads), and the Brotli bytes of the built files.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";
import { launchBrowser } from "../tests/browser/browser";
import { pageUrl } from "../tests/browser/pageHost";
import { startSim } from "../tests/browser/sim";

const LOADS = 10;
const DIST = join(import.meta.dirname, "../dist");

function files(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}

function brotliSizes() {
  const rows = files(DIST).map((path) => {
    const raw = readFileSync(path);
    const packed = brotliCompressSync(raw, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: raw.length },
    });
    return { file: `/${relative(DIST, path)}`, raw: raw.length, brotli: packed.length };
  });
  rows.sort((a, b) => b.brotli - a.brotli);
  console.log(`embedded files: ${rows.length}`);
  for (const r of rows) console.log(`  ${r.file.padEnd(36)} ${String(r.raw).padStart(8)} B  brotli ${String(r.brotli).padStart(7)} B`);
  const total = rows.reduce((sum, r) => sum + r.brotli, 0);
  const shared = rows.filter((r) => /^\/assets\/preview-.*\.js$/.test(r.file)).reduce((s, r) => s + r.brotli, 0);
  console.log(`brotli total: ${total} B (${(total / 1024).toFixed(1)} KiB); shared module alone: ${shared} B (${(shared / 1024).toFixed(1)} KiB)`);
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

async function firstScreenTimes() {
  const sim = await startSim();
  const browser = await launchBrowser();
  try {
    const { today } = (await sim.invoke("get_state")) as { today: string };
    const times: number[] = [];
    const parts: Array<{ filesLoaded: number; stateAsked: number; stateAnswered: number }> = [];
    for (let i = 0; i < LOADS; i++) {
      const page = await browser.newPage();
      await page.addInitScript((day: string) => {
        localStorage.setItem("tm.planner.seen", day);
        // The moment, from the start of navigation, at which a screen stands on the Snapshot.
        new MutationObserver((_, observer) => {
          if (document.querySelector(".tm-screen[data-route]")) {
            (window as unknown as { __shownAt: number }).__shownAt = performance.now();
            observer.disconnect();
          }
        }).observe(document, { childList: true, subtree: true });
      }, today);
      await page.goto(pageUrl(sim, "panel"));
      await page.waitForSelector(".tm-screen[data-route]");
      const probe = await page.evaluate(() => {
        const resources = performance.getEntriesByType("resource") as PerformanceResourceTiming[];
        const scripts = resources.filter((r) => r.name.endsWith(".js") || r.name.endsWith(".css"));
        const calls = resources.filter((r) => r.name.endsWith("/invoke"));
        const firstCall = calls[0];
        return {
          shown: (window as unknown as { __shownAt: number }).__shownAt,
          filesLoaded: Math.max(...scripts.map((r) => r.responseEnd)),
          stateAsked: firstCall?.startTime ?? NaN,
          stateAnswered: Math.max(...calls.slice(0, 2).map((r) => r.responseEnd)),
        };
      });
      times.push(probe.shown);
      parts.push(probe);
      await page.close();
    }
    console.log(`navigation to the first screen, ${LOADS} loads (ms): ${times.map((t) => t.toFixed(1)).join(", ")}`);
    console.log(`median: ${median(times).toFixed(1)} ms`);
    const med = (pick: (p: (typeof parts)[number]) => number) => median(parts.map(pick)).toFixed(1);
    console.log(
      `medians of the steps (ms from navigation): files loaded ${med((p) => p.filesLoaded)}, ` +
        `first call sent ${med((p) => p.stateAsked)}, get_state and the visibility answered ${med((p) => p.stateAnswered)}`,
    );
  } finally {
    await browser.close();
    await sim.stop();
  }
}

brotliSizes();
await firstScreenTimes();
