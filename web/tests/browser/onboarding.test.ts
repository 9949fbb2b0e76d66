// A new user's first start on the simulated desktop: the onboarding window walks
// them through its five steps, its last button closes it and shows the panel, and
// the next start shows no onboarding.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import type { FrameLocator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { artifactsDir } from "./browser";
import { control, openDesktop, windowFrame, windowOf } from "./desktop";
import { startApp, useBrowser } from "./harness";

useBrowser();

const DEADLINE_MS = 60000;
// A walk through several steps; a loaded machine takes its time.
const WALK_TIMEOUT_MS = 300000;

async function shot(page: Page, name: string): Promise<void> {
  await page.screenshot({ path: `${artifactsDir()}/onboarding-${name}.png` });
}

async function waitForStep(frame: FrameLocator, n: number): Promise<void> {
  await frame.getByRole("group", { name: `Step ${n} of 5` }).waitFor({ timeout: DEADLINE_MS });
}

function stateJson(dataDir: string): { onboarding_done?: boolean } {
  return JSON.parse(readFileSync(join(dataDir, "state.json"), "utf8")) as { onboarding_done?: boolean };
}

interface Schedule {
  days_preset: string;
  days: number[];
  slots: Array<{ start: string; end: string; on: boolean }>;
  name: string | null;
  removed: boolean;
}

describe("onboarding", () => {
  it("walks a new user through the five steps and hands over to the panel", async () => {
    const app = await startApp();
    const { page, sim } = app;
    // The privileged rule is not there yet, and Automation has not been asked.
    await control(sim, "/control/grants", { rule: false, automation: "undetermined" });
    await openDesktop(app);

    // Setup shows the onboarding window on the desktop, centred.
    await expect.poll(async () => (await windowOf(sim, "onboarding"))?.visible, { timeout: DEADLINE_MS }).toBe(true);
    const shown = await windowOf(sim, "onboarding");
    expect([shown?.width, shown?.height, shown?.title]).toEqual([600, 600, "Welcome to Tamsel"]);
    const ob = windowFrame(page, "onboarding");

    // 1: what the app does.
    await waitForStep(ob, 1);
    await ob.getByText("Keep the promises you make about your screen.").waitFor({ timeout: DEADLINE_MS });
    expect(await ob.getByText("A nudge when you drift").count()).toBe(1);
    await shot(page, "1-welcome");
    await ob.getByRole("button", { name: "Get started" }).click();

    // 2: the account. A short password is refused before any call; signing in
    // without a reachable server says so; going on offline needs no account.
    await waitForStep(ob, 2);
    await ob.getByText("Create your account").waitFor({ timeout: DEADLINE_MS });
    await ob.getByLabel("Email").fill("sam@example");
    await ob.getByLabel("Password").fill("secret7");
    await ob.getByRole("button", { name: "Create account" }).click();
    await ob.getByText("Enter your email address.").waitFor({ timeout: DEADLINE_MS });
    await ob.getByLabel("Email").fill(" sam@example.com ");
    await ob.getByRole("button", { name: "Create account" }).click();
    await ob.getByText("Use at least 8 characters for your password.").waitFor({ timeout: DEADLINE_MS });
    await ob.getByRole("button", { name: "I have an account" }).click();
    await ob
      .getByText("Can't reach Tamsel right now. You can continue offline and sign in later.")
      .waitFor({ timeout: DEADLINE_MS });
    expect(await ob.getByRole("button", { name: "Continue with Google" }).getAttribute("aria-disabled")).toBe("true");
    await shot(page, "2-account");
    await ob.getByRole("button", { name: "Continue offline" }).click();

    // 3: a weekly schedule. No day: refused without a call, and a skip is offered.
    await waitForStep(ob, 3);
    await ob.getByText("When should social media be off?").waitFor({ timeout: DEADLINE_MS });
    // The chip names the switched-on social sites of the state.
    const before = (await sim.invoke("get_state")) as {
      settings: { sites: Array<{ domain: string; group: string; on: boolean }> };
    };
    const social = before.settings.sites.filter((s) => s.on && s.group === "social").map((s) => s.domain);
    expect(social.length).toBeGreaterThan(0);
    await ob.getByText(social.join(" · "), { exact: true }).waitFor({ timeout: DEADLINE_MS });
    for (const day of ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday"])
      await ob.getByRole("button", { name: day, exact: true }).click();
    await ob.getByRole("button", { name: "Set my schedule" }).click();
    await ob.getByText("Pick at least one day.").waitFor({ timeout: DEADLINE_MS });
    expect(await ob.getByRole("button", { name: "Skip for now" }).count()).toBe(1);
    // Work hours on Saturday and Sunday.
    await ob.getByRole("button", { name: "Work hours 9–5" }).click();
    await ob.getByRole("button", { name: "Saturday", exact: true }).click();
    await ob.getByRole("button", { name: "Sunday", exact: true }).click();
    expect(await ob.getByRole("button", { name: "Work hours 9–5" }).getAttribute("aria-pressed")).toBe("true");
    await shot(page, "3-schedule");
    await ob.getByRole("button", { name: "Set my schedule" }).click();

    // 4: permissions, as the simulated system grants them.
    await waitForStep(ob, 4);
    const state = (await sim.invoke("get_state")) as { schedules: Schedule[] };
    expect(state.schedules).toHaveLength(1);
    const [saved] = state.schedules;
    expect([saved.days_preset, saved.days, saved.name, saved.removed]).toEqual(["weekends", [5, 6], null, false]);
    expect(saved.slots.map((s) => [s.start, s.end, s.on])).toEqual([["09:00", "17:00", true]]);

    await ob.getByText("Your computer will ask you to confirm each one.").waitFor({ timeout: DEADLINE_MS });
    await ob.getByRole("button", { name: "Notifications: allowed" }).waitFor({ timeout: DEADLINE_MS });
    await ob.getByRole("button", { name: "Skip for now" }).waitFor({ timeout: DEADLINE_MS });
    // Every "Allow" is a pill at least 44 px high, measured once the rows have
    // slid in: a box part way along a move has a rounded, fractional height.
    await ob.locator("body").evaluate(() =>
      Promise.all(
        document
          .getAnimations()
          .filter((a) => a.effect?.getComputedTiming().iterations !== Infinity)
          .map((a) => a.finished),
      ),
    );
    const allows = await ob.getByRole("button", { name: /^Allow / }).all();
    expect(allows).toHaveLength(2);
    for (const allow of allows) {
      const { height, radius } = await allow.evaluate((b) => ({
        height: b.getBoundingClientRect().height,
        radius: parseFloat(getComputedStyle(b).borderTopLeftRadius),
      }));
      expect(height).toBeGreaterThanOrEqual(44);
      expect(radius).toBeGreaterThanOrEqual(height / 2);
    }
    // The system asks for the administrator's consent on the desktop.
    await ob.getByRole("button", { name: "Allow Block sites" }).click();
    const prompt = page.getByRole("alertdialog");
    await prompt.waitFor({ timeout: DEADLINE_MS });
    await prompt.getByRole("button", { name: "Allow", exact: true }).click();
    await ob.getByRole("button", { name: "Block sites: allowed" }).waitFor({ timeout: DEADLINE_MS });
    await ob.getByRole("button", { name: "Continue" }).waitFor({ timeout: DEADLINE_MS });
    // The poll picks up a grant given outside the page.
    const automation = ob.getByRole("button", { name: "Allow See which app you are using (optional)" });
    expect(await automation.isEnabled()).toBe(true);
    await control(sim, "/control/grants", { automation: "granted" });
    await ob
      .getByRole("button", { name: "See which app you are using (optional): allowed" })
      .waitFor({ timeout: DEADLINE_MS });
    await shot(page, "4-permissions");
    await ob.getByRole("button", { name: "Continue" }).click();

    // 5: where the app lives; Done hands over to the panel.
    await waitForStep(ob, 5);
    await ob
      .getByText(
        "Click the icon in your menu bar any time. Your schedule starts on the days you picked, 9:00 AM – 5:00 PM.",
      )
      .waitFor({ timeout: DEADLINE_MS });
    expect(await ob.getByText("Your menu bar icon").count()).toBe(1);
    await shot(page, "5-done");
    expect(stateJson(sim.dataDir).onboarding_done).toBe(false);
    await ob.getByRole("button", { name: "Done" }).click();

    await expect.poll(async () => await windowOf(sim, "onboarding"), { timeout: DEADLINE_MS }).toBe(null);
    await expect.poll(async () => (await windowOf(sim, "panel"))?.visible, { timeout: DEADLINE_MS }).toBe(true);
    expect(stateJson(sim.dataDir).onboarding_done).toBe(true);
    await page.locator('iframe.window[data-label="onboarding"]').waitFor({ state: "detached", timeout: DEADLINE_MS });
    await shot(page, "6-panel");

    // The next start with this state shows no onboarding.
    await page.close();
    const saved_state = JSON.parse(readFileSync(join(sim.dataDir, "state.json"), "utf8")) as unknown;
    const again = await startApp({ state: saved_state });
    await openDesktop(again);
    await again.page.locator('iframe.window[data-label="panel"]').waitFor({ state: "attached", timeout: DEADLINE_MS });
    expect(await windowOf(again.sim, "onboarding")).toBe(null);
    expect(await again.page.locator('iframe.window[data-label="onboarding"]').count()).toBe(0);
  }, WALK_TIMEOUT_MS);
});
