// The sites that blocks cover and the sites blocked forever, with their unblock
// requests, in Chromium against tamsel-sim.
import { describe, expect, it } from "vitest";
import { shortDate } from "../../src/format";
import { pressTwiceWhileShaking } from "./actionShake";
import { startApp, useBrowser } from "./harness";
import {
  DEADLINE_MS,
  hosts,
  openBlocker,
  openOn,
  shot,
  state,
  typeAndEnter,
  waitForRoute,
  WALK_TIMEOUT_MS,
} from "./listWalk";

useBrowser();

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

  it("keeps the sites of a running block switched on and says why", async () => {
    // A block shows its own screen when the panel opens: the user is on the sites already.
    const app = await openBlocker();
    const { page } = app;
    await page.getByRole("button", { name: /^What's blocked/ }).click();
    await waitForRoute(page, "sites");
    await app.sim.invoke("start_quick_block", { minutes: 30 });

    // A site the block holds: its switch is locked on, with the reason beside it.
    const reddit = page.getByRole("switch", { name: "Reddit is blocked until the block ends" });
    await reddit.waitFor({ timeout: DEADLINE_MS });
    expect(await reddit.getAttribute("aria-checked")).toBe("true");
    expect(await reddit.isDisabled()).toBe(true);
    await page.getByText("Reddit stays blocked until the block ends.").waitFor({ timeout: DEADLINE_MS });
    await shot(page, "sites-during-block");

    // Asked directly, the program refuses as well and keeps the site on.
    await expect(app.sim.invoke("set_site_on", { domain: "reddit.com", on: false })).rejects.toMatch(/^block_running: /);
    expect((await state(app)).settings.sites.find((s) => s.domain === "reddit.com")?.on).toBe(true);

    // A site that is off can still join the block.
    await page.getByRole("tab", { name: "News" }).click();
    const cnn = page.getByRole("switch", { name: "Block CNN" });
    expect(await cnn.getAttribute("aria-checked")).toBe("false");
    await cnn.click();
    const locked = page.getByRole("switch", { name: "CNN is blocked until the block ends" });
    await expect.poll(() => locked.getAttribute("aria-checked"), { timeout: DEADLINE_MS }).toBe("true");
    expect(await locked.isDisabled()).toBe(true);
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

describe("the sites at the panel's height", () => {
  it("keep the whole of the Add a site field in sight above the action bar", async () => {
    // Six sites in the first group run the screen past the tallest panel.
    const app = await startApp();
    await openOn(app, "sites");
    const { page } = app;
    const field = page.getByRole("textbox", { name: "Add a site", exact: true });
    await shot(page, "sites-add-field");
    // Near each corner (inside the rounding) and at the centre, a click reaches
    // the field as the screen opens, without scrolling; the action bar starts below it.
    const seen = await field.evaluate((input) => {
      const r = input.getBoundingClientRect();
      const points = [
        [r.left + 10, r.top + 3],
        [r.right - 10, r.top + 3],
        [r.left + 10, r.bottom - 3],
        [r.right - 10, r.bottom - 3],
        [(r.left + r.right) / 2, (r.top + r.bottom) / 2],
      ];
      const covered = points
        .filter(([x, y]) => {
          const hit = document.elementFromPoint(x, y);
          return !hit || !(hit === input || input.contains(hit));
        })
        .map(([x, y]) => `${Math.round(x)},${Math.round(y)} under ${document.elementFromPoint(x, y)?.className ?? "nothing"}`);
      const bar = document.querySelector(".tm-actionbar")?.getBoundingClientRect();
      return { covered, bottom: r.bottom, barTop: bar ? bar.top : null };
    });
    expect(seen.covered).toEqual([]);
    expect(seen.barTop).not.toBeNull();
    expect(seen.bottom).toBeLessThanOrEqual(seen.barTop ?? 0);

    // The list scrolls under it and the field stays; what it adds still goes in.
    await page.locator(".tm-body").evaluate((body) => body.scrollTo(0, body.scrollHeight));
    await typeAndEnter(page, "Add a site", "twitch.tv");
    await page.getByRole("switch", { name: "Block Twitch" }).waitFor({ timeout: DEADLINE_MS });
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
    await page.getByRole("button", { name: "Ask to unblock poker-night.com" }).waitFor({ timeout: DEADLINE_MS });
    expect(await pressTwiceWhileShaking(page)).toEqual({ durations: [420, 420], restarted: true });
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
