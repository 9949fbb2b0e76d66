// The list screens in Chromium against tamsel-sim: the sites that blocks cover,
// sites blocked forever with their unblock requests, the adult list's search on
// a list of some 61,000 domains, and alarms that start a block.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import type { Page, Route } from "playwright-core";
import { describe, expect, it } from "vitest";
import { shortDate } from "../../src/format";
import { artifactsDir } from "./browser";
import { startApp, useBrowser, type App } from "./harness";

useBrowser();

const DEADLINE_MS = 10000;
// A walk through several screens; a loaded machine takes its time.
const WALK_TIMEOUT_MS = 90000;
const ADULT_LIST_SIZE = 61000;

interface State {
  today: string;
  now: string;
  settings: { sites: { domain: string; group: string; on: boolean; name: string }[] };
  lifetime: { domain: string }[];
  unblock_requests: { id: string; kind: string; domain: string; reason: string; opens_at: string }[];
  alarms: { id: string; label: string; time: string; days: number[]; block_minutes: number | null; enabled: boolean }[];
  block_stretch: unknown;
}

async function waitForRoute(page: Page, route: string): Promise<void> {
  await page.locator(`.tm-screen[data-route="${route}"]`).waitFor({ timeout: DEADLINE_MS });
}

const state = async (app: App) => (await app.sim.invoke("get_state")) as State;
const action = (page: Page) => page.locator(".tm-action");

/** A picture of the screen once its fades have run (endless ones, like the mascot's, keep going). */
async function shot(page: Page, name: string): Promise<void> {
  await page.waitForFunction(
    () =>
      document
        .getAnimations()
        .every((a) => a.playState !== "running" || a.effect?.getTiming().iterations === Infinity),
    null,
    { timeout: DEADLINE_MS },
  );
  await page.screenshot({ path: `${artifactsDir()}/screen-${name}.png` });
}
const hosts = (app: App) => readFileSync(app.sim.hostsPath, "utf8");

/** The panel on Today, with the day planner already seen today. */
async function openPanel(app: App): Promise<void> {
  const snapshot = await state(app);
  await app.page.addInitScript((today: string) => localStorage.setItem("tm.planner.seen", today), snapshot.today);
  await app.open();
  await waitForRoute(app.page, "today");
}

/** The panel opened on a route by the native side. */
async function openOn(app: App, route: string): Promise<void> {
  await openPanel(app);
  await app.sim.invoke("show_panel", { route });
  await waitForRoute(app.page, route);
}

/** The panel on the blocker, as a user reaches it. */
async function openBlocker(options: { state?: unknown } = {}): Promise<App> {
  const app = await startApp(options);
  await openPanel(app);
  await app.page.getByRole("tab", { name: "Blocker" }).click();
  await waitForRoute(app.page, "blocker");
  return app;
}

async function typeAndEnter(page: Page, label: string, text: string): Promise<void> {
  const field = page.getByRole("textbox", { name: label, exact: true });
  await field.fill(text);
  await field.press("Enter");
}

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

describe("sites", () => {
  it("switches a site off and on, and adds one from a typed address", async () => {
    const app = await openBlocker();
    const { page } = app;
    await page.getByRole("button", { name: /^What's blocked/ }).click();
    await waitForRoute(page, "sites");
    expect(await page.getByRole("tab", { name: "Social media" }).getAttribute("aria-selected")).toBe("true");
    await shot(page, "sites");

    // Off and on again: the switch and the stored settings follow.
    const reddit = page.getByRole("switch", { name: "Block Reddit" });
    expect(await reddit.getAttribute("aria-checked")).toBe("true");
    await reddit.click();
    await expect.poll(() => reddit.getAttribute("aria-checked"), { timeout: DEADLINE_MS }).toBe("false");
    expect((await state(app)).settings.sites.find((s) => s.domain === "reddit.com")?.on).toBe(false);
    await reddit.click();
    await expect.poll(() => reddit.getAttribute("aria-checked"), { timeout: DEADLINE_MS }).toBe("true");
    expect((await state(app)).settings.sites.find((s) => s.domain === "reddit.com")?.on).toBe(true);

    // Not a site: the field keeps the text and says what to type.
    await typeAndEnter(page, "Add a site", "twitch");
    await page.getByRole("alert").filter({ hasText: "Type a site like youtube.com." }).waitFor({ timeout: DEADLINE_MS });
    expect(await page.getByRole("textbox", { name: "Add a site" }).inputValue()).toBe("twitch");

    // A full address goes in the chosen group as its bare domain, switched on.
    await page.getByRole("tab", { name: "Shopping" }).click();
    await typeAndEnter(page, "Add a site", "  HTTPS://www.Walmart.com/cart?x=1 ");
    await page.getByRole("switch", { name: "Block Walmart" }).waitFor({ timeout: DEADLINE_MS });
    await expect.poll(() => page.getByRole("textbox", { name: "Add a site" }).inputValue()).toBe("");
    const added = (await state(app)).settings.sites.find((s) => s.domain === "walmart.com");
    expect(added).toMatchObject({ group: "shopping", on: true, name: "Walmart" });
    expect(await page.getByRole("switch", { name: "Block Walmart" }).getAttribute("aria-checked")).toBe("true");

    // A site already on the list only empties the field: nothing is sent.
    let adds = 0;
    page.on("request", (r) => {
      if (r.url().endsWith("/invoke") && (r.postData() ?? "").includes('"add_site"')) adds += 1;
    });
    await typeAndEnter(page, "Add a site", "Amazon.com");
    await expect.poll(() => page.getByRole("textbox", { name: "Add a site" }).inputValue()).toBe("");
    expect(adds).toBe(0);
    await page.getByRole("tab", { name: "News" }).click();
    expect(await page.getByRole("switch", { name: "Block CNN" }).getAttribute("aria-checked")).toBe("false");
  }, WALK_TIMEOUT_MS);

  it("says so when a group holds no site", async () => {
    const app = await startApp();
    const snapshot = await state(app);
    const sites = snapshot.settings.sites.filter((s) => s.group !== "news");
    await app.sim.invoke("update_settings", { settings: { ...snapshot.settings, sites } });
    await openOn(app, "sites");
    await app.page.getByRole("tab", { name: "News" }).click();
    await app.page.getByText("No sites in this group yet.").waitFor({ timeout: DEADLINE_MS });
  }, WALK_TIMEOUT_MS);
});

describe("blocked forever", () => {
  it("blocks a site forever, files an unblock request and cancels it", async () => {
    const app = await openBlocker();
    const { page } = app;
    await page.getByRole("button", { name: /^Blocked forever/ }).click();
    await waitForRoute(page, "forever");
    expect(await page.getByRole("button", { name: /^Adult sites\s*Always on/ }).count()).toBe(1);

    await typeAndEnter(page, "Add a site to block forever", "poker");
    await page.getByRole("alert").filter({ hasText: "Type a site like casino.com." }).waitFor({ timeout: DEADLINE_MS });
    await typeAndEnter(page, "Add a site to block forever", "https://www.Poker-Night.com/lobby");
    const row = page.getByRole("button", { name: /^poker-night\.com/ });
    await row.waitFor({ timeout: DEADLINE_MS });
    await expect
      .poll(() => /^0\.0\.0\.0\s+poker-night\.com$/m.test(hosts(app)), { timeout: DEADLINE_MS })
      .toBe(true);
    // The same site again only empties the field.
    await typeAndEnter(page, "Add a site to block forever", "POKER-NIGHT.com");
    await expect.poll(() => page.getByRole("textbox", { name: "Add a site to block forever" }).inputValue()).toBe("");
    expect((await state(app)).lifetime.map((b) => b.domain)).toEqual(["poker-night.com"]);
    await shot(page, "forever");

    // Asking without a reason shakes and marks the hint; with one, it files the request.
    await row.click();
    await waitForRoute(page, "unblock_request");
    await page.getByText("Unblock poker-night.com?").waitFor({ timeout: DEADLINE_MS });
    expect(await page.getByText(/^It opens on .+, 3 days from now\. Your reason is saved with the request\.$/).count()).toBe(1);
    expect(await page.getByText("Required.", { exact: true }).count()).toBe(1);
    await page.getByRole("button", { name: "Ask to unblock poker-night.com" }).click();
    await page.locator(".tm-hint.is-error", { hasText: "Add a reason first" }).waitFor({ timeout: DEADLINE_MS });
    await shot(page, "unblock_request");
    await page.locator("#tm-req-why").fill("  Team poker league site  ");
    await page.getByText("Saved with the request.", { exact: true }).waitFor({ timeout: DEADLINE_MS });
    await page.locator("#tm-req-why").press("Enter");

    await waitForRoute(page, "forever");
    const filed = (await state(app)).unblock_requests;
    expect(filed).toHaveLength(1);
    expect(filed[0]).toMatchObject({ kind: "own", domain: "poker-night.com", reason: "Team poker league site" });
    const line = `Opens ${shortDate(filed[0].opens_at)} · Team poker league site`;
    await page.getByText(line).waitFor({ timeout: DEADLINE_MS });

    // With the request filed, the screen says when it opens and offers only to cancel it.
    await row.click();
    await waitForRoute(page, "unblock_request");
    await page.getByText(`Opens ${shortDate(filed[0].opens_at)}`, { exact: true }).waitFor({ timeout: DEADLINE_MS });
    expect(await page.getByText("Team poker league site").count()).toBe(1);
    expect(await page.locator(".tm-actionbar.is-empty").count()).toBe(1);
    await shot(page, "unblock_request-filed");
    await page.getByRole("button", { name: "Cancel request" }).click();
    await waitForRoute(page, "forever");
    await expect.poll(async () => (await state(app)).unblock_requests.length, { timeout: DEADLINE_MS }).toBe(0);
    await expect.poll(() => page.getByText(line).count(), { timeout: DEADLINE_MS }).toBe(0);
    // The site stays blocked.
    expect(hosts(app)).toMatch(/^0\.0\.0\.0\s+poker-night\.com$/m);
  }, WALK_TIMEOUT_MS);
});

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

describe("alarms", () => {
  it("sets an alarm that starts a block when the clock reaches it", async () => {
    const app = await startApp();
    const { page } = app;
    await openOn(app, "alarms");
    await page
      .getByText("No alarms yet. An alarm rings with a sound and can start a block at its time.")
      .waitFor({ timeout: DEADLINE_MS });
    expect(hosts(app)).not.toContain("youtube.com");

    // The alarm time: the next whole five minutes at least two minutes ahead of the simulated clock.
    const nowMs = Date.parse((await state(app)).now);
    const step = 5 * 60000;
    const at = new Date(Math.ceil((nowMs + 2 * 60000) / step) * step);
    const hour12 = at.getHours() % 12 || 12;
    const half = at.getHours() < 12 ? "AM" : "PM";
    const weekday = (at.getDay() + 6) % 7;
    const dayNames = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"];
    const shortDays = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];
    const time = `${String(at.getHours()).padStart(2, "0")}:${String(at.getMinutes()).padStart(2, "0")}`;
    const clock = `${hour12}:${String(at.getMinutes()).padStart(2, "0")} ${half}`;

    await action(page).click();
    await page.getByText("New alarm").waitFor({ timeout: DEADLINE_MS });
    expect(await page.getByLabel("Hour").inputValue()).toBe("7");
    expect(await page.getByText("Repeat · Weekdays").count()).toBe(1);
    await page.getByLabel("Hour").selectOption(String(hour12));
    await page.getByLabel("Minute").selectOption(String(at.getMinutes()));
    await page.getByRole("tab", { name: half }).click();
    await page.getByLabel("Label").fill("  Study  ");
    // Only the alarm's own day.
    for (let day = 0; day < 7; day++) {
      const button = page.getByRole("group", { name: "Repeat on" }).getByRole("button", { name: dayNames[day] });
      if ((await button.getAttribute("aria-pressed")) !== String(day === weekday)) await button.click();
    }
    await page.getByText(`Repeat · ${shortDays[weekday]}`).waitFor({ timeout: DEADLINE_MS });
    await page.getByRole("tablist", { name: "Start a block when it rings" }).getByRole("tab", { name: "Block 30 min" }).click();
    await shot(page, "alarms-new");
    await action(page).click();

    await page.getByRole("switch", { name: `Study at ${clock}` }).waitFor({ timeout: DEADLINE_MS });
    await page.getByText(`Study · ${shortDays[weekday]} · blocks 30 min`).waitFor({ timeout: DEADLINE_MS });
    const [saved] = (await state(app)).alarms;
    expect(saved).toMatchObject({ label: "Study", time, days: [weekday], block_minutes: 30, enabled: true });

    // Off and on again from its switch.
    const toggle = page.getByRole("switch", { name: `Study at ${clock}` });
    await toggle.click();
    await expect.poll(async () => (await state(app)).alarms[0].enabled, { timeout: DEADLINE_MS }).toBe(false);
    await page.locator(".tm-alarm-clock.is-off").waitFor({ timeout: DEADLINE_MS });
    await toggle.click();
    await expect.poll(async () => (await state(app)).alarms[0].enabled, { timeout: DEADLINE_MS }).toBe(true);
    await shot(page, "alarms");

    // The simulated clock moves into the alarm's minute: it rings and the block is on.
    const wall = (await (await app.sim.request("/control/clock", { method: "POST", body: '{"advance_s":0}' })).json()) as {
      wall_ms: number;
    };
    const advance = Math.ceil((at.getTime() - wall.wall_ms) / 1000) + 10;
    expect(advance).toBeGreaterThan(10);
    const moved = await app.sim.request("/control/clock", {
      method: "POST",
      body: JSON.stringify({ advance_s: advance }),
    });
    expect(moved.status).toBe(200);
    await expect.poll(() => hosts(app).includes("youtube.com"), { timeout: DEADLINE_MS }).toBe(true);
    expect((await state(app)).block_stretch).not.toBe(null);

    // Removing it empties the list.
    await page.getByRole("button", { name: `Remove Study at ${clock}` }).click();
    await page
      .getByText("No alarms yet. An alarm rings with a sound and can start a block at its time.")
      .waitFor({ timeout: DEADLINE_MS });
    expect((await state(app)).alarms).toEqual([]);
  }, WALK_TIMEOUT_MS);
});
