// One small harness for the page tests: a browser per test file, and per test a
// fresh tamsel-sim with the page opened on it. A failing test leaves a screenshot
// and the program's standard error in the artifacts directory.
import { copyFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, onTestFinished } from "vitest";
import { artifactsDir, launchBrowser, screenshotOnFailure, type Browser } from "./browser";
import { pageUrl } from "./pageHost";
import { startSim, type Sim, type SimOptions } from "./sim";

export interface App {
  sim: Sim;
  page: Page;
  /** Opens one of the four pages (by default the panel) in the test's tab. */
  open(page?: string, hash?: string): Promise<void>;
}

export interface AppOptions extends SimOptions {
  /** Runs in the page before its scripts, on every load. */
  initScript?: () => void;
}

let browser: Browser | null = null;

/** Call once at the top of a test file. */
export function useBrowser(): void {
  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
    browser = null;
  });
}

export async function startApp(options: AppOptions = {}): Promise<App> {
  if (!browser) throw new Error("useBrowser() was not called in this file");
  const sim = await startSim(options);
  const page = await browser.newPage();
  if (options.initScript) await page.addInitScript(options.initScript);

  onTestFinished(async ({ task }) => {
    if (task.result?.state === "fail") {
      const shot = await screenshotOnFailure(page, task.name);
      const log = join(artifactsDir(), `${task.name.replace(/[^A-Za-z0-9_-]+/g, "_")}.stderr.txt`);
      try {
        copyFileSync(sim.stderrPath, log);
      } catch {
        // No log to keep.
      }
      console.error(`screenshot: ${shot}\ntamsel-sim stderr: ${log}`);
    }
    await page.close().catch(() => undefined);
    await sim.stop();
  });

  return {
    sim,
    page,
    async open(name = "panel", hash = "") {
      await page.goto(pageUrl(sim, name, hash));
    },
  };
}
