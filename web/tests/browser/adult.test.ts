// The adult list's search in Chromium against tamsel-sim, on a list of some
// 61,000 domains: pasted addresses, asking to allow a site, late answers.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import type { Page, Route } from "playwright-core";
import { describe, expect, it } from "vitest";
import { shortDate } from "../../src/format";
import { startApp, useBrowser } from "./harness";
import { DEADLINE_MS, openBlocker, openOn, shot, state, waitForRoute, WALK_TIMEOUT_MS } from "./listWalk";

useBrowser();

const ADULT_LIST_SIZE = 61000;

/**
 * Some 61,000 adult domains: the shared list when it is at hand, else a
 * generated one of the same size with a few known names in it.
 */
function adultDomains(): string[] {
  const dir = process.env.TAMSEL_SHARED_DIR ?? join(import.meta.dirname, "../../../../shared");
  const file = join(dir, "data/adult-hosts");
  if (existsSync(file)) {
    const domains = readFileSync(file, "utf8")
      .split("\n")
      .map((line) => line.trim().split(/\s+/)[1]?.toLowerCase() ?? "")
      .filter((d) => /^([a-z0-9-]+\.)+[a-z]{2,}$/.test(d));
    if (domains.length > ADULT_LIST_SIZE / 2) return domains;
  }
  const words = ["porn", "tube", "cam", "hot", "sex", "live", "girls", "video", "club", "xxx"];
  const domains = ["pornhub.com", "porn.com", "xvideos.com"];
  for (let i = 0; domains.length < ADULT_LIST_SIZE; i++) {
    domains.push(`${words[i % 10]}${words[Math.floor(i / 10) % 10]}${i}.${["com", "net", "xyz"][i % 3]}`);
  }
  return domains;
}


describe("the adult list", () => {
  const domains = adultDomains();
  const searches = (page: Page) => {
    const queries: string[] = [];
    page.on("request", (r) => {
      const body = r.url().endsWith("/invoke") ? (r.postData() ?? "") : "";
      if (body.includes('"search_adult_list"')) queries.push(JSON.parse(body).args.query);
    });
    return queries;
  };
  const rowTitles = (page: Page) => page.locator(".tm-adult-results .tm-row-title").allTextContents();

  it("searches a pasted address as its bare domain and asks to allow a site", async () => {
    expect(domains.length).toBeGreaterThan(ADULT_LIST_SIZE / 2);
    const app = await openBlocker({ state: { adult_domains: domains } });
    const { page } = app;
    const queries = searches(page);
    await page.getByRole("button", { name: /^Blocked forever/ }).click();
    await waitForRoute(page, "forever");
    await page.getByRole("button", { name: /^Adult sites/ }).click();
    await waitForRoute(page, "adult");
    await page
      .getByText("Tamsel blocks thousands of adult sites for everyone. If a site is blocked by mistake, ask to allow it. We check it, and it opens after 3 days.")
      .waitFor({ timeout: DEADLINE_MS });

    // Scheme, "www.", capitals and a path: the list is searched for the bare domain.
    const known = domains[Math.floor(domains.length / 2)];
    await page.getByRole("searchbox", { name: "Find a site" }).fill(`HTTPS://www.${known.toUpperCase()}/videos/1`);
    const answer = (await app.sim.invoke("search_adult_list", { query: known })) as string[];
    expect(answer).toContain(known);
    await expect.poll(() => rowTitles(page), { timeout: DEADLINE_MS }).toEqual(answer);
    expect(queries).toEqual([known]);
    await shot(page, "adult");

    // Part of a name: the matches, or the no-match text.
    await page.getByRole("searchbox", { name: "Find a site" }).fill("porn");
    const porn = (await app.sim.invoke("search_adult_list", { query: "porn" })) as string[];
    expect(porn).toHaveLength(20);
    await expect.poll(() => rowTitles(page), { timeout: DEADLINE_MS }).toEqual(porn);
    await page.getByRole("searchbox", { name: "Find a site" }).fill("zzqqxxnotthere");
    await page.getByText("No match. Type the full address, like example.com.").waitFor({ timeout: DEADLINE_MS });

    // A full domain that is not on the list: Enter opens "Ask about" it.
    await page.getByRole("searchbox", { name: "Find a site" }).fill("my-art-school.edu");
    await page.getByRole("button", { name: "Ask about my-art-school.edu" }).waitFor({ timeout: DEADLINE_MS });
    await page.getByRole("searchbox", { name: "Find a site" }).press("Enter");
    await waitForRoute(page, "unblock_request");
    await page.getByText("Allow my-art-school.edu?").waitFor({ timeout: DEADLINE_MS });
    expect(
      await page.getByText(/^It opens on .+, 3 days from now, after we check it\. Your reason is saved with the request\.$/).count(),
    ).toBe(1);
    await page.locator("#tm-req-why").fill("My school's site");
    await page.getByRole("button", { name: "Ask to allow my-art-school.edu" }).click();

    // Back on the list, the request shows under "Your requests" and is no longer offered.
    await waitForRoute(page, "adult");
    const filed = (await state(app)).unblock_requests;
    expect(filed).toMatchObject([{ kind: "adult", domain: "my-art-school.edu", reason: "My school's site" }]);
    await page.getByText(`Opens ${shortDate(filed[0].opens_at)} · My school's site`).waitFor({ timeout: DEADLINE_MS });
    await page.getByRole("searchbox", { name: "Find a site" }).fill("my-art-school.edu");
    await page.getByText("No match. Type the full address, like example.com.").waitFor({ timeout: DEADLINE_MS });
    expect(await page.getByRole("button", { name: /^Ask about/ }).count()).toBe(0);
    await page.getByRole("button", { name: "Back from Adult sites" }).click();
    await waitForRoute(page, "forever");
    await page.getByRole("button", { name: /Always on · 1 request$/ }).waitFor({ timeout: DEADLINE_MS });
  }, WALK_TIMEOUT_MS);

  it("drops the answer to an older query", async () => {
    const app = await startApp({ state: { adult_domains: domains } });
    const { page } = app;
    // The answer to the first query is held back until the newer one is shown.
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (release = resolve));
    let heldSent: Promise<void> | null = null;
    await page.route("**/invoke", async (route: Route) => {
      const body = route.request().postData() ?? "";
      if (body.includes('"search_adult_list"') && body.includes("zzqqxx")) {
        heldSent = held.then(() => route.continue());
        await heldSent;
      } else {
        await route.continue();
      }
    });
    await openOn(app, "adult");
    const field = page.getByRole("searchbox", { name: "Find a site" });
    await field.fill("zzqqxx");
    await expect.poll(() => heldSent !== null, { timeout: DEADLINE_MS }).toBe(true);
    await field.fill("porn");
    const porn = (await app.sim.invoke("search_adult_list", { query: "porn" })) as string[];
    await expect.poll(() => rowTitles(page), { timeout: DEADLINE_MS }).toEqual(porn);

    // The late, empty answer arrives; the list keeps the newer one.
    const late = page.waitForResponse((r) => (r.request().postData() ?? "").includes("zzqqxx"));
    release();
    await late;
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
    expect(await rowTitles(page)).toEqual(porn);
  }, WALK_TIMEOUT_MS);
});
