// The screens of a working day in Chromium against tamsel-sim: tasks, a focus
// session with its block, the session's end on a moved clock, and the recap.
import { readFileSync } from "node:fs";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { WAVE_STEPS, waveTransform } from "../../src/mascot/useSlowMovements";
import { artifactsDir } from "./browser";
import { startApp, useBrowser, type App } from "./harness";

useBrowser();

const DEADLINE_MS = 60000;
// A walk through several screens; a loaded machine takes its time.
const WALK_TIMEOUT_MS = 300000;

async function waitForRoute(page: Page, route: string): Promise<void> {
  await page.locator(`.tm-screen[data-route="${route}"]`).waitFor({ timeout: DEADLINE_MS });
}

async function startToday(): Promise<App> {
  const app = await startApp();
  const snapshot = (await app.sim.invoke("get_state")) as { today: string };
  await app.page.addInitScript((today: string) => localStorage.setItem("tm.planner.seen", today), snapshot.today);
  await app.open();
  await waitForRoute(app.page, "today");
  return app;
}

async function addTask(page: Page, title: string): Promise<void> {
  const field = page.locator("#tm-new-task");
  await field.fill(title);
  await field.press("Enter");
  await expect.poll(() => field.inputValue(), { timeout: DEADLINE_MS }).toBe("");
}

/** The poses of a waving arm, which the mascot paces itself instead of a running animation. */
const WAVE_POSES = WAVE_STEPS.map((step) => waveTransform(step.value));

/**
 * The tabs that a click at their centre would miss at some moment of the
 * mascot's movements: each running animation is held at moments spread over its
 * cycle, each waving arm is put in each of its poses, and the page is asked what
 * lies under each tab's centre.
 */
async function tabsCoveredWhileTheMascotMoves(page: Page): Promise<string[]> {
  return page.evaluate((wavePoses) => {
    const missed = new Set<string>();
    const moving = document.getAnimations();
    for (const animation of moving) animation.pause();
    const arms = [...document.querySelectorAll<HTMLElement>(".quib.pose-wave .quib-arm-right")];
    const kept = arms.map((arm) => arm.style.transform);
    const moments = Math.max(10, wavePoses.length);
    for (let step = 0; step < moments; step++) {
      for (const animation of moving) {
        const timing = animation.effect?.getComputedTiming();
        const cycle = typeof timing?.duration === "number" ? timing.duration : 0;
        animation.currentTime = (cycle * step) / moments;
      }
      for (const arm of arms) arm.style.transform = wavePoses[step % wavePoses.length];
      for (const tab of document.querySelectorAll<HTMLElement>('[role="tab"]')) {
        const r = tab.getBoundingClientRect();
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        if (!hit || !tab.contains(hit)) missed.add(`${tab.textContent} at ${step}/${moments} under <${hit?.tagName}>`);
      }
    }
    arms.forEach((arm, i) => (arm.style.transform = kept[i]));
    for (const animation of moving) animation.play();
    return [...missed];
  }, WAVE_POSES);
}

async function shot(page: Page, name: string): Promise<void> {
  await page.screenshot({ path: `${artifactsDir()}/screen-${name}.png` });
}

describe("a working day", () => {
  it("adds tasks up to the limit and focuses on one with a block", async () => {
    const app = await startToday();
    const { page } = app;
    expect(await page.getByText("Nothing here yet. Add up to 7 tasks for today.").count()).toBe(1);
    await page.locator(".tm-action", { hasText: "Add a task to start" }).waitFor({ timeout: DEADLINE_MS });

    for (const title of ["Write report", "Answer mail", "Plan week"]) await addTask(page, title);
    await expect.poll(() => page.getByText("4 of 7 spots left").count(), { timeout: DEADLINE_MS }).toBe(1);
    expect(await page.getByText("0 of 3 done").count()).toBe(1);
    // The next task leads the action bar.
    await page.getByRole("button", { name: "Start Write report, 25m" }).waitFor({ timeout: DEADLINE_MS });

    // Four more fill the day; the field closes with the full text.
    for (const title of ["Four", "Five", "Six", "Seven"]) await addTask(page, title);
    await page.getByLabel("Today is full").waitFor({ timeout: DEADLINE_MS });
    expect(await page.getByText("Today is full. Finish one to add another.").count()).toBe(1);
    expect(await page.locator("#tm-new-task").isDisabled()).toBe(true);
    expect(await page.locator("#tm-new-task").getAttribute("placeholder")).toBe("Full: finish one to add another");
    // An eighth through the command answers the limit's text.
    await expect(app.sim.invoke("add_task", { title: "Eight", est_minutes: 25 })).rejects.toThrow(/^list_full: /);
    await shot(page, "today");

    // Ticking one off frees a place at once.
    await page.getByRole("button", { name: "Mark Seven done" }).click();
    await page.getByText("1 of 7 spots left").waitFor({ timeout: DEADLINE_MS });

    // The task screen: a custom length out of range puts the old value back without a call.
    await page.getByRole("button", { name: "Open Write report" }).click();
    await waitForRoute(page, "task");
    await page.getByRole("tab", { name: "Custom" }).click();
    const custom = page.locator("#tm-custom-min");
    await custom.fill("300");
    await custom.press("Enter");
    expect(await custom.inputValue()).toBe("25");
    await custom.fill("30");
    await custom.press("Enter");
    await page.locator(".tm-action", { hasText: "Start 30m" }).waitFor({ timeout: DEADLINE_MS });
    // Escape while renaming restores the title and keeps the panel on the task.
    await page.getByRole("button", { name: "Rename task: Write report" }).click();
    await page.getByLabel("Task name").fill("Something else");
    await page.getByLabel("Task name").press("Escape");
    await page.getByRole("button", { name: "Rename task: Write report" }).waitFor({ timeout: DEADLINE_MS });
    await waitForRoute(page, "task");
    await shot(page, "task");

    // Focus with blocking: the hosts file holds the section while it runs.
    await page.locator(".tm-action").click();
    await waitForRoute(page, "active");
    await expect
      .poll(() => readFileSync(app.sim.hostsPath, "utf8").includes("youtube.com"), { timeout: DEADLINE_MS })
      .toBe(true);
    expect(await page.getByText("Focusing").count()).toBe(1);
    await page.locator(".tm-action", { hasText: "Pause" }).click();
    await page.getByText("Paused", { exact: true }).waitFor({ timeout: DEADLINE_MS });
    await page.locator(".tm-action", { hasText: "Resume" }).click();
    await page.getByText("Focusing").waitFor({ timeout: DEADLINE_MS });
    await shot(page, "active");

  }, WALK_TIMEOUT_MS);

  it("leads an empty day's action to the new-task field, and fills Your time as Custom is picked", async () => {
    const app = await startToday();
    const { page } = app;
    const focusedId = () => page.evaluate(() => document.activeElement?.id ?? "");
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    expect(await focusedId()).not.toBe("tm-new-task");
    await page.locator(".tm-action", { hasText: "Add a task to start" }).click();
    await expect.poll(focusedId, { timeout: DEADLINE_MS }).toBe("tm-new-task");

    await addTask(page, "Write report");
    await page.getByRole("button", { name: "Open Write report" }).click();
    await waitForRoute(page, "task");
    const custom = page.locator("#tm-custom-min");
    const pick = async (tab: string, starts: string) => {
      await page.getByRole("tab", { name: tab }).click();
      await page.locator(".tm-action", { hasText: starts }).waitFor({ timeout: DEADLINE_MS });
    };
    // A task of 25 minutes: Custom offers 45; a custom 90 is kept.
    await page.getByRole("tab", { name: "Custom" }).click();
    expect(await custom.inputValue()).toBe("45");
    await custom.fill("90");
    await custom.press("Enter");
    await page.locator(".tm-action", { hasText: "Start 1.5h" }).waitFor({ timeout: DEADLINE_MS });

    // Opened again, the custom length shows; after a standard length Custom offers 45 again.
    await page.getByRole("button", { name: "Back to Today" }).click();
    await page.getByRole("button", { name: "Open Write report" }).click();
    await waitForRoute(page, "task");
    expect(await page.getByRole("tab", { name: "Custom" }).getAttribute("aria-selected")).toBe("true");
    expect(await custom.inputValue()).toBe("90");
    await pick("1h", "Start 1h");
    await page.getByRole("tab", { name: "Custom" }).click();
    expect(await custom.inputValue()).toBe("45");
    await shot(page, "task-custom");
  }, WALK_TIMEOUT_MS);

  it("ends a session as not done and offers more time, then dismisses the recap", async () => {
    const app = await startToday();
    const { page } = app;
    await addTask(page, "Write report");
    await addTask(page, "Answer mail");
    await page.locator(".tm-action").click();
    await waitForRoute(page, "active");
    await page.getByRole("button", { name: "End session" }).click();
    await page.getByRole("tab", { name: "Not done" }).click();
    expect(await page.getByText("Stops the timer. The task stays on Today for later.").count()).toBe(1);
    await page.locator(".tm-action", { hasText: "End session" }).click();

    await waitForRoute(page, "recap");
    await page.getByText(/^Good work\. 1 minute on Write report\.$/).waitFor({ timeout: DEADLINE_MS });
    expect(await page.getByText("It stays on Today for later.").count()).toBe(1);
    expect(await page.getByRole("tab", { name: "Add more time" }).getAttribute("aria-selected")).toBe("true");
    await page.locator(".tm-action", { hasText: "Add 30 min" }).waitFor({ timeout: DEADLINE_MS });
    await page.getByRole("tab", { name: "Custom" }).click();
    await page.locator("#tm-more-min").fill("7");
    await page.locator(".tm-action", { hasText: "Add 7 min" }).waitFor({ timeout: DEADLINE_MS });
    await page.locator("#tm-more-min").fill("300");
    await page.locator(".tm-action", { hasText: "Add more time" }).waitFor({ timeout: DEADLINE_MS });
    expect(await page.locator(".tm-action").isDisabled()).toBe(true);
    expect(await tabsCoveredWhileTheMascotMoves(page)).toEqual([]);
    await page.getByRole("tab", { name: "Next task" }).click();
    expect(await page.getByText("Starts Answer mail (25m). Your block stays on.").count()).toBe(1);
    await shot(page, "recap");

    // Going back dismisses the recap.
    await page.getByRole("button", { name: "Back from Session ended" }).click();
    await waitForRoute(page, "today");
    const state = (await app.sim.invoke("get_state")) as { last_session: unknown };
    expect(state.last_session).toBe(null);
  }, WALK_TIMEOUT_MS);

  it("lets a session run out on the moved clock and marks the task done on the recap", async () => {
    const app = await startToday();
    const { page } = app;
    await addTask(page, "Write report");
    await addTask(page, "Answer mail");
    await page.locator(".tm-action").click();
    await waitForRoute(page, "active");

    // The simulated clock moves past the 25 minutes: the session ends and the recap shows.
    const response = await app.sim.request("/control/clock", {
      method: "POST",
      body: JSON.stringify({ advance_s: 26 * 60 }),
    });
    expect(response.status).toBe(200);
    await waitForRoute(page, "recap");
    await page.getByText(/^Time's up\. 25 minutes on Write report\.$/).waitFor({ timeout: DEADLINE_MS });
    expect(await page.getByRole("tab", { name: "Add more time" }).getAttribute("aria-selected")).toBe("true");
    // Marking it done moves the choice to the next task and the notes speak of a done session.
    await page.getByRole("button", { name: "Mark as done" }).click();
    await page.getByText(/^Done! 25 minutes on Write report\.$/).waitFor({ timeout: DEADLINE_MS });
    expect(await page.getByRole("tab", { name: "Next task" }).getAttribute("aria-selected")).toBe("true");
    await page.getByRole("tab", { name: "Add more time" }).click();
    expect(await page.getByText("Reopens Write report and keeps going. Your block stays on.").count()).toBe(1);
  }, WALK_TIMEOUT_MS);

  it("ends a break from the running screen without leaving a break recap", async () => {
    const app = await startToday();
    await app.sim.invoke("start_break", { minutes: 5 });
    await waitForRoute(app.page, "active");
    expect(await app.page.getByText("On a break").count()).toBe(1);
    await app.page.getByRole("button", { name: "End break" }).click();
    await waitForRoute(app.page, "today");
    const state = (await app.sim.invoke("get_state")) as { focus: unknown; last_session: unknown };
    expect(state.focus).toBe(null);
    expect(state.last_session).toBe(null);
  }, WALK_TIMEOUT_MS);
});
