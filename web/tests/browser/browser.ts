// Debian's Chromium, headless, driven by playwright-core, with a fresh profile.
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";

const CHROMIUM = process.env.CHROMIUM ?? "/usr/bin/chromium";
const ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export interface Browser {
  context: BrowserContext;
  newPage(): Promise<Page>;
  close(): Promise<void>;
}

export async function launchBrowser(): Promise<Browser> {
  const profile = mkdtempSync(join(tmpdir(), "tamsel-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: ARGS,
    viewport: { width: 640, height: 460 },
  });
  // A click, a wait or an expected response without a timeout of its own waits
  // as long as the tests' deadline.
  context.setDefaultTimeout(60000);
  return {
    context,
    newPage: () => context.newPage(),
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Where a failing test leaves its screenshot: beside the test log. */
export function artifactsDir(): string {
  const dir = process.env.TAMSEL_TEST_ARTIFACTS ?? join(import.meta.dirname, "../../test-results");
  mkdirSync(dir, { recursive: true });
  return dir;
}

export async function screenshotOnFailure(page: Page | undefined, testName: string): Promise<string | null> {
  if (!page || page.isClosed()) return null;
  const file = join(artifactsDir(), `${testName.replace(/[^A-Za-z0-9_-]+/g, "_")}.png`);
  await page.screenshot({ path: file }).catch(() => undefined);
  return file;
}
