// The simulated desktop as a person uses it: hidden windows out of the way of
// the keyboard, a shown window taking it, the system's questions as dialogs
// whose answers the program sees, and a narrow browser that scrolls the screen
// instead of shrinking it past reading.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { artifactsDir } from "./browser";
import { control, openDesktop, windowFrame, windowOf } from "./desktop";
import { startApp, useBrowser, type App } from "./harness";

useBrowser();

const DEADLINE_MS = 60000;

async function grants(app: App): Promise<{ automation: string; rule: boolean }> {
  const response = await app.sim.request("/control/grants");
  expect(response.status).toBe(200);
  return (await response.json()) as { automation: string; rule: boolean };
}

/** A desktop whose panel showed the planner today already, so it opens where it is sent. */
async function openDesktopPastPlanner(app: App): Promise<void> {
  const { today } = (await app.sim.invoke("get_state")) as { today: string };
  await app.page.addInitScript((day: string) => localStorage.setItem("tm.planner.seen", day), today);
  await openDesktop(app);
}

/** The label of the window whose page has the keyboard, or null for the desktop itself. */
function focusedWindow(page: Page): Promise<string | null> {
  return page.evaluate(() => {
    const active = document.activeElement as HTMLElement | null;
    return active?.tagName === "IFRAME" && active.ownerDocument.hasFocus() ? (active.dataset.label ?? null) : null;
  });
}

// How long after showing the panel the program ignores its loss of focus, with a margin.
const FOCUS_LOSS_GRACE_MS = 400;

describe("the simulated desktop", () => {
  it("keeps the keyboard out of hidden windows and gives it to a window as it shows", async () => {
    const app = await startApp({ state: { onboarding_done: true } });
    const { page, sim } = app;
    await openDesktop(app);
    const panelFrame = page.locator('iframe.window[data-label="panel"]');
    await panelFrame.waitFor({ state: "attached", timeout: DEADLINE_MS });
    await windowFrame(page, "panel").locator(".tm-screen").waitFor({ state: "attached", timeout: DEADLINE_MS });

    // A click on the tray icon shows the panel with the keyboard in its page.
    await page.locator("#tray-icon").click();
    await expect.poll(() => focusedWindow(page), { timeout: DEADLINE_MS }).toBe("panel");
    expect(await windowFrame(page, "panel").locator("body").evaluate(() => document.hasFocus())).toBe(true);

    // A click on the desktop hides it: its page lets go of the keyboard, and
    // neither Tab nor a click where it lay reaches it. The program ignores a loss
    // of focus in the first quarter second after showing the panel (the tray
    // click's own), so the click comes after that, as a person's would.
    await page.waitForTimeout(FOCUS_LOSS_GRACE_MS);
    await page.mouse.click(300, 700);
    await expect.poll(async () => (await windowOf(sim, "panel"))?.visible, { timeout: DEADLINE_MS }).toBe(false);
    await expect.poll(() => focusedWindow(page), { timeout: DEADLINE_MS }).toBe(null);
    // The desktop draws it hidden at its next look at the program's windows.
    await expect.poll(() => panelFrame.evaluate((f) => (f as HTMLIFrameElement).inert), { timeout: DEADLINE_MS }).toBe(true);
    for (let i = 0; i < 12; i++) {
      await page.keyboard.press("Tab");
      expect(await focusedWindow(page)).toBe(null);
    }
    const box = (await panelFrame.boundingBox())!;
    const hit = await page.evaluate(
      ([x, y]) => (document.elementFromPoint(x, y) as HTMLElement | null)?.dataset?.label ?? null,
      [box.x + box.width / 2, box.y + box.height / 2],
    );
    expect(hit).not.toBe("panel");
  });

  it("asks the system's questions on the desktop and tells the program the answers", async () => {
    const app = await startApp({ state: { onboarding_done: true } });
    const { page, sim } = app;
    await control(sim, "/control/grants", { rule: false, automation: "undetermined" });
    expect(await grants(app)).toEqual({ automation: "undetermined", rule: false });
    // The panel's page listens before it is sent anywhere.
    const listening = page.waitForResponse((r) => r.url().includes("/events?window=panel"), { timeout: DEADLINE_MS });
    await openDesktopPastPlanner(app);
    const panel = windowFrame(page, "panel");
    await listening;
    await panel.locator(".tm-screen").waitFor({ state: "attached", timeout: DEADLINE_MS });
    await sim.invoke("show_panel", { route: "permissions" });
    await panel.locator('.tm-screen[data-route="permissions"]').waitFor({ timeout: DEADLINE_MS });
    const prompt = page.getByRole("alertdialog");

    // Browser checks: the Automation question; "Don't Allow" is remembered as denied.
    await panel.getByRole("button", { name: "Allow Browser checks" }).click();
    await prompt.waitFor({ timeout: DEADLINE_MS });
    await page.screenshot({ path: `${artifactsDir()}/desktop-prompt.png` });
    expect(await prompt.getByRole("button").allTextContents()).toEqual(["Don't Allow", "Allow"]);
    await prompt.getByRole("button", { name: "Don't Allow" }).click();
    await prompt.waitFor({ state: "hidden", timeout: DEADLINE_MS });
    await expect.poll(async () => (await grants(app)).automation, { timeout: DEADLINE_MS }).toBe("denied");
    // The panel stayed open for the question.
    expect((await windowOf(sim, "panel"))?.visible).toBe(true);

    // Site blocking: the administrator's prompt; "Allow" installs the rule.
    await panel.getByRole("button", { name: "Allow Site blocking" }).click();
    await prompt.waitFor({ timeout: DEADLINE_MS });
    await prompt.getByRole("button", { name: "Allow", exact: true }).click();
    await expect.poll(async () => (await grants(app)).rule, { timeout: DEADLINE_MS }).toBe(true);
    await panel.getByRole("button", { name: "Allow Site blocking" }).waitFor({ state: "detached", timeout: DEADLINE_MS });
    expect((await sim.invoke("check_permissions")) as object).toEqual({
      hosts: true,
      notifications: true,
      automation: false,
    });
  });

  it("scrolls the screen in a narrow browser instead of shrinking it below three quarters", async () => {
    const app = await startApp({ state: { onboarding_done: true } });
    const { page } = app;
    await openDesktop(app);
    const drawn = () =>
      page.evaluate(() => ({
        scale: document.getElementById("screen")!.getBoundingClientRect().width / 1440,
        scrollsX: document.scrollingElement!.scrollWidth > innerWidth,
        scrollsY: document.scrollingElement!.scrollHeight > innerHeight,
        canScroll: getComputedStyle(document.body).overflow !== "hidden",
      }));
    const cases: Array<[number, number, { scale: number; scrolls: boolean }]> = [
      [1440, 900, { scale: 1, scrolls: false }],
      [1200, 800, { scale: 1200 / 1440, scrolls: false }],
      [720, 900, { scale: 0.75, scrolls: true }],
      [1440, 500, { scale: 0.75, scrolls: true }],
    ];
    for (const [width, height, want] of cases) {
      await page.setViewportSize({ width, height });
      await expect.poll(async () => (await drawn()).scale, { timeout: DEADLINE_MS }).toBeCloseTo(want.scale, 2);
      const seen = await drawn();
      // It scrolls when the person can move it and there is more of it than shows.
      expect([width, height, seen.canScroll && (seen.scrollsX || seen.scrollsY)]).toEqual([width, height, want.scrolls]);
    }
    await page.screenshot({ path: `${artifactsDir()}/desktop-narrow.png` });
  });
});
