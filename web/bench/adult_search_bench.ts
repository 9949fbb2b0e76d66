// Figures for the adult list's search screen, printed, never judged, on a list of
// some 61,000 domains (the shared list when at hand): the time from a change of
// the search field to the matches on screen (headless Chromium on tamsel-sim;
// it includes the screen's 150 ms wait after the last change), the command's
// round trip over HTTP alone, and how many searches typing a word sends.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { launchBrowser } from "../tests/browser/browser";
import { pageUrl } from "../tests/browser/pageHost";
import { startSim } from "../tests/browser/sim";

const ROUNDS = 10;
const QUERIES = ["porn", "sex", "tube", "cam", "a", "xx", "hot.com"];
const TYPED = ["pornhub", "livecams", "example.com"];
const KEY_DELAY_MS = 60;

function adultList(): { domains: string[]; source: string } {
  const dir = process.env.TAMSEL_SHARED_DIR ?? join(import.meta.dirname, "../../../shared");
  const file = join(dir, "data/adult-hosts");
  if (!existsSync(file)) throw new Error(`no adult list at ${file}; set TAMSEL_SHARED_DIR`);
  const domains = readFileSync(file, "utf8")
    .split("\n")
    .map((line) => line.trim().split(/\s+/)[1]?.toLowerCase() ?? "")
    .filter((d) => /^([a-z0-9-]+\.)+[a-z]{2,}$/.test(d));
  return { domains, source: file };
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

const fixed = (values: number[]) => `median ${median(values).toFixed(1)}, min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)}`;

const { domains, source } = adultList();
console.log(`adult list: ${domains.length} domains from ${source}`);
const sim = await startSim({ state: { adult_domains: domains } });
const browser = await launchBrowser();
try {
  const { today } = (await sim.invoke("get_state")) as { today: string };
  const page = await browser.newPage();
  await page.addInitScript((day: string) => localStorage.setItem("tm.planner.seen", day), today);
  await page.goto(pageUrl(sim, "panel"));
  await page.waitForSelector('.tm-screen[data-route="today"]');
  await sim.invoke("show_panel", { route: "adult" });
  await page.waitForSelector('.tm-screen[data-route="adult"] input[aria-label="Find a site"]');

  console.log(`\nfield change to matches shown (ms, ${ROUNDS} rounds; includes the 150 ms wait):`);
  for (const query of QUERIES) {
    const expected = ((await sim.invoke("search_adult_list", { query })) as string[]).join("\n");
    const times: number[] = [];
    for (let i = 0; i < ROUNDS; i++) {
      times.push(
        await page.evaluate(
          async ({ query, expected }) => {
            const field = document.querySelector<HTMLInputElement>('input[aria-label="Find a site"]')!;
            const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
            const results = document.querySelector(".tm-adult-results");
            const shown = () =>
              [...document.querySelectorAll(".tm-adult-results .tm-row-title")].map((e) => e.textContent).join("\n");
            const change = async (text: string, until: () => boolean) => {
              const start = performance.now();
              setValue.call(field, text);
              field.dispatchEvent(new Event("input", { bubbles: true }));
              await new Promise<void>((resolve) => {
                if (until()) return resolve();
                const observer = new MutationObserver(() => {
                  if (until()) {
                    observer.disconnect();
                    resolve();
                  }
                });
                observer.observe(results ?? document.body, { childList: true, subtree: true, characterData: true });
              });
              return performance.now() - start;
            };
            // From a settled query with no match, so that no earlier answer holds the matches.
            await change("zzqqxxnothing", () => !!document.querySelector(".tm-adult-results p"));
            return change(query, () => shown() === expected);
          },
          { query, expected },
        ),
      );
    }
    const count = expected ? expected.split("\n").length : 0;
    console.log(`  ${JSON.stringify(query).padEnd(10)} ${String(count).padStart(2)} matches: ${fixed(times)}`);
  }

  console.log(`\nsearch_adult_list over HTTP from the test process (ms, ${ROUNDS} calls):`);
  for (const query of QUERIES) {
    const times: number[] = [];
    for (let i = 0; i < ROUNDS; i++) {
      const start = performance.now();
      await sim.invoke("search_adult_list", { query });
      times.push(performance.now() - start);
    }
    console.log(`  ${JSON.stringify(query).padEnd(10)} ${fixed(times)}`);
  }

  console.log(`\nsearches sent while typing a word at ${KEY_DELAY_MS} ms a key:`);
  const field = page.getByRole("searchbox", { name: "Find a site" });
  for (const word of TYPED) {
    await field.fill("");
    let sent = 0;
    const count = (request: { url(): string; postData(): string | null }) => {
      if (request.url().endsWith("/invoke") && (request.postData() ?? "").includes('"search_adult_list"')) sent += 1;
    };
    page.on("request", count);
    await field.pressSequentially(word, { delay: KEY_DELAY_MS });
    await page.waitForTimeout(400);
    page.off("request", count);
    console.log(`  ${JSON.stringify(word).padEnd(14)} ${word.length} keys, ${sent} searches`);
  }
} finally {
  await browser.close();
  await sim.stop();
}
