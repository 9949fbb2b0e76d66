// The blocking screens in Chromium against tamsel-sim: a quick block from the
// blocker, its countdown, and ending it early with and without a balance.
import { readFileSync } from "node:fs";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { pressTwiceWhileShaking } from "./actionShake";
import { artifactsDir } from "./browser";
import { startApp, useBrowser, type App } from "./harness";

useBrowser();

const DEADLINE_MS = 60000;
// A walk through several screens; a loaded machine takes its time.
const WALK_TIMEOUT_MS = 300000;

async function waitForRoute(page: Page, route: string): Promise<void> {
  await page.locator(`.tm-screen[data-route="${route}"]`).waitFor({ timeout: DEADLINE_MS });
}

async function openOn(route: string, state?: unknown): Promise<App> {
  const app = await startApp({ state });
  const snapshot = (await app.sim.invoke("get_state")) as { today: string };
  await app.page.addInitScript((today: string) => localStorage.setItem("tm.planner.seen", today), snapshot.today);
  await app.open();
  await waitForRoute(app.page, "today");
  await app.page.getByRole("tab", { name: "Blocker" }).click();
  await waitForRoute(app.page, "blocker");
  if (route !== "blocker") await waitForRoute(app.page, route);
  return app;
}

const action = (page: Page) => page.locator(".tm-action");

describe("blocking now", () => {
  it("starts a quick block from the blocker, counts it down and ends it early for $1", async () => {
    const app = await openOn("blocker", { local_balance_cents: 250 });
    const { page } = app;
    expect(await page.getByText("Open · nothing blocked soon").count()).toBe(1);
    await page.getByRole("button", { name: "Quick block, outside your schedule" }).waitFor({ timeout: DEADLINE_MS });
    await page.screenshot({ path: `${artifactsDir()}/screen-blocker.png` });

    await action(page).click();
    await waitForRoute(page, "block_now");
    expect(await page.getByText("Blocks your sites now, outside your schedule. Your schedule keeps running.").count()).toBe(1);
    // A length that is no number disables the action and asks for one.
    await page.getByRole("tab", { name: "Custom" }).click();
    await page.locator("#tm-lock-min").fill("abc");
    await page.getByText("Pick a length from 5 to 720 minutes.").waitFor({ timeout: DEADLINE_MS });
    expect(await action(page).isDisabled()).toBe(true);
    await page.getByRole("tab", { name: "30 min" }).click();
    await page.locator(".tm-action", { hasText: "Block for 30m" }).waitFor({ timeout: DEADLINE_MS });
    expect(await page.getByRole("img", { name: /^Next 12 hours\. New block until / }).count()).toBe(1);
    await page.screenshot({ path: `${artifactsDir()}/screen-block_now.png` });
    await action(page).click();

    // Back on the blocker, the quick block runs and the hosts file holds it.
    await waitForRoute(page, "blocker");
    await page
      .getByRole("button", { name: /^Blocked until .* · Quick block\. Open the running block$/ })
      .waitFor({ timeout: DEADLINE_MS });
    await expect
      .poll(() => readFileSync(app.sim.hostsPath, "utf8").includes("youtube.com"), { timeout: DEADLINE_MS })
      .toBe(true);
    await page.locator(".tm-action", { hasText: "Block longer" }).waitFor({ timeout: DEADLINE_MS });

    await page.getByRole("button", { name: /^Quick block until / }).click();
    await waitForRoute(page, "blocked");
    const timer = page.locator(".tm-timer");
    await expect.poll(async () => (await timer.getAttribute("aria-label")) ?? "", { timeout: DEADLINE_MS }).toMatch(
      /^(29:[0-5]\d|30:00) left$/,
    );
    expect(await page.locator(".tm-badge", { hasText: "Blocked" }).locator("svg.tm-shield").count()).toBe(1);
    await page.screenshot({ path: `${artifactsDir()}/screen-blocked.png` });

    // The end step: no reason shakes the button and marks the hint.
    await page.getByRole("button", { name: "End early" }).click();
    await page.getByText("Required. Saved to your journal.").waitFor({ timeout: DEADLINE_MS });
    expect(await page.getByText("Balance: $2.50 now, $1.50 after").count()).toBe(1);
    expect(await pressTwiceWhileShaking(page)).toEqual({ durations: [420, 420], restarted: true });
    await page.locator(".tm-hint.is-error", { hasText: "Add a reason first." }).waitFor({ timeout: DEADLINE_MS });

    await page.locator("#tm-why").fill("Need the video for class");
    await action(page).click();
    await page.getByText("Block ending soon").waitFor({ timeout: DEADLINE_MS });
    await page.getByText(/^\$1 came from your balance\. You have \$1\.50 left\./).waitFor({ timeout: DEADLINE_MS });
    const state = (await app.sim.invoke("get_state")) as { account: { balance_cents: number } };
    expect(state.account.balance_cents).toBe(150);
  }, WALK_TIMEOUT_MS);

  it("does not end a block early without a balance", async () => {
    const app = await openOn("blocker");
    const { page } = app;
    await app.sim.invoke("start_quick_block", { minutes: 30 });
    await page.getByRole("tab", { name: "Today" }).click();
    await page.getByRole("button", { name: "Blocker" }).click();
    await waitForRoute(page, "blocked");
    await page.getByRole("button", { name: "End early" }).click();
    expect(await page.getByText("Your balance is $0. You need $1 to end early.").count()).toBe(1);
    await page.locator("#tm-why").fill("Because");
    let calls = 0;
    page.on("request", (r) => {
      if (r.url().endsWith("/invoke") && (r.postData() ?? "").includes("end_block_early")) calls += 1;
    });
    await action(page).click();
    await page.locator(".tm-hint.is-error", { hasText: "Top up your balance first." }).waitFor({ timeout: DEADLINE_MS });
    expect(calls).toBe(0);
    // Through the command the missing balance answers its error.
    await expect(app.sim.invoke("end_block_early", { reason: "Because" })).rejects.toThrow(/^insufficient_balance: /);
  }, WALK_TIMEOUT_MS);
});
