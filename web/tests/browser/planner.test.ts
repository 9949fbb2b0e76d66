// The day planner in Chromium against tamsel-sim: the morning walk-through on a
// day without a plan, with suggestions learned from past days, and the summary
// of a plan made the evening before.
import { readFileSync } from "node:fs";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { artifactsDir } from "./browser";
import { startApp, useBrowser, type App } from "./harness";

useBrowser();

const DEADLINE_MS = 60000;
// The summary closes itself after 5 s; a loaded machine may take longer to show it.
const SUMMARY_CLOSES_MS = 20000;
const WALK_TIMEOUT_MS = 300000;
const LIST_ID = "00000000-0000-4000-8000-000000000001";

const two = (n: number) => String(n).padStart(2, "0");
const dayKey = (d: Date) => `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;

/** The local day `n` days from today, and an instant at `hour` on it. */
function day(n: number, hour = 12): { key: string; at: string } {
  const now = new Date();
  const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() + n, hour);
  return { key: dayKey(d), at: d.toISOString() };
}

function task(id: string, title: string, estMinutes: number, updatedAt: string, order: number) {
  return {
    id,
    list_id: LIST_ID,
    title,
    est_minutes: estMinutes,
    category: null,
    due_at: null,
    status: "open",
    sort_order: order,
    updated_at: updatedAt,
  };
}

const EVERY_DAY_9_TO_5 = {
  id: "5c1f0c4e-8f0a-4d55-9a38-9f6f3d1f0001",
  name: "Work",
  days_preset: "every",
  days: [0, 1, 2, 3, 4, 5, 6],
  slots: [{ id: "5c1f0c4e-8f0a-4d55-9a38-9f6f3d1f0002", start: "09:00", end: "17:00", on: true }],
  today_keeps: null,
  removed: false,
  updated_at: "2026-01-01T00:00:00.000Z",
};

interface State {
  today: string;
  tasks: Array<{ id: string; title: string; est_minutes: number }>;
  schedules: Array<{ name: string | null; days_preset: string; days: number[]; slots: Array<{ start: string; end: string; on: boolean }> }>;
  day_plan_today: { planned_at: string | null; skipped: boolean } | null;
  focus: { task_id: string | null } | null;
  settings: { nudges: { enabled: boolean; checkin_min: number } };
}

async function waitForRoute(page: Page, route: string): Promise<void> {
  await page.locator(`.tm-screen[data-route="${route}"]`).waitFor({ timeout: DEADLINE_MS });
}

/** Shows the panel as a click on the tray icon does, then loads it: the planner may open. */
async function openShown(state: unknown): Promise<App> {
  const app = await startApp({ state });
  const click = await app.sim.request("/control/tray/click", { method: "POST", body: "{}" });
  expect(click.status).toBe(200);
  await app.open();
  return app;
}

async function heading(page: Page, text: string): Promise<void> {
  await page.getByRole("heading", { name: text, exact: true }).waitFor({ timeout: DEADLINE_MS });
}

async function shot(page: Page, name: string): Promise<void> {
  await page.screenshot({ path: `${artifactsDir()}/screen-planner-${name}.png` });
}

const state = (app: App) => app.sim.invoke("get_state") as Promise<State>;

/** Counts the calls of one command the page makes from now on. */
function countCalls(page: Page, cmd: string): () => number {
  let calls = 0;
  page.on("request", (request) => {
    if (!request.url().endsWith("/invoke") || request.method() !== "POST") return;
    if (JSON.parse(request.postData() ?? "{}").cmd === cmd) calls += 1;
  });
  return () => calls;
}

const fact = (page: Page, label: string) => page.locator(".dp-fact", { has: page.getByText(label, { exact: true }) }).locator("dd");

describe("the day planner", () => {
  it("walks a day without a plan: yesterday, learned times, picked tasks, the first session", async () => {
    // Four past days: 07:00-09:00 kept on all four, 20:00-22:00 on three; the
    // fifth day's evening block was ended early and does not count.
    const days = [1, 2, 3, 4].map((n) => ({
      date: day(-n).key,
      blocks: [
        { source_id: `morning-${n}`, start: "07:00", end: "09:00", kept: true },
        { source_id: `evening-${n}`, start: "20:00", end: "22:00", kept: n <= 3 },
      ],
      tasks_done: 2,
      tasks_total: 3,
    }));
    const app = await openShown({
      last_rollover_date: day(0).key,
      days,
      yesterday: { blocks_kept: 2, blocks_total: 2, tasks_done: 2, tasks_total: 3 },
      streak: 4,
      tasks: [
        task("0b7f8a52-1d52-4b5e-9d0e-000000000001", "Reply to Sam", 45, day(-1).at, 1),
        task("0b7f8a52-1d52-4b5e-9d0e-000000000002", "Fix the bike", 25, new Date().toISOString(), 2),
      ],
    });
    const { page } = app;
    await waitForRoute(page, "planner");
    const walk = page.getByRole("region", { name: "Plan your day" });
    await walk.waitFor({ timeout: DEADLINE_MS });
    expect(await page.locator(".tm-topbar, .tm-action-bar, .tm-guide").count()).toBe(0);

    // Step 0: yesterday.
    await heading(page, "Good morning! Welcome to a brand new day.");
    expect(await page.getByText("Want me to plan today with you?").count()).toBe(1);
    expect(await fact(page, "Blocks kept").textContent()).toBe("2 of 2");
    expect(await fact(page, "Tasks done").textContent()).toBe("2 of 3");
    expect(await fact(page, "Streak").textContent()).toBe("4 days");
    expect(await page.locator(".quib.pose-wave").count()).toBe(1);
    await shot(page, "yesterday");
    await page.getByRole("button", { name: "Plan my day with me · 2 min" }).click();

    // Step 1: the learned times are offered first and chosen.
    await heading(page, "When should social media be off today?");
    const usual = page.getByRole("radio", { name: /^Your usual/ });
    expect(await usual.isChecked()).toBe(true);
    const usualRow = page.locator(".dp-choice", { has: usual });
    expect(await usualRow.locator(".dp-badge").textContent()).toBe("Learned");
    expect(await usualRow.locator(".dp-choice-blocks").textContent()).toBe("7:00 AM – 9:00 AM and 8:00 PM – 10:00 PM");
    expect(await usualRow.locator(".dp-choice-why").textContent()).toBe(
      "You kept 7:00–9:00 and 20:00–22:00 on 4 of the last 14 days.",
    );
    expect(await page.getByRole("radio").count()).toBe(3);
    expect(await page.locator(".quib.is-talking").count()).toBe(1);
    await shot(page, "times");
    await page.getByRole("button", { name: "Block these times" }).click();

    // Step 2: the times became a schedule for today's weekday.
    await heading(page, "What will you get done between 9:00 AM and 8:00 PM?");
    const saved = await state(app);
    const weekday = (new Date().getDay() + 6) % 7;
    expect(saved.schedules).toHaveLength(1);
    expect(saved.schedules[0]).toMatchObject({
      name: "Your usual",
      days_preset: "custom",
      days: [weekday],
      slots: [
        { start: "07:00", end: "09:00", on: true },
        { start: "20:00", end: "22:00", on: true },
      ],
    });

    // Today's task is picked already; yesterday's waits among the leftovers.
    const picked = page.getByRole("list", { name: "Picked for today" });
    await picked.getByText("Fix the bike").waitFor({ timeout: DEADLINE_MS });
    expect(await page.getByText("1 of 7", { exact: true }).count()).toBe(1);
    expect(await page.locator("#dp-new").evaluate((el) => el === document.activeElement)).toBe(true);
    await page.getByRole("button", { name: "+ Reply to Sam · 45m" }).click();
    await picked.getByText("Reply to Sam").waitFor({ timeout: DEADLINE_MS });
    expect(await page.getByRole("button", { name: "+ Reply to Sam · 45m" }).count()).toBe(0);

    // A new task, 45 minutes long, is added and picked.
    await page.getByRole("button", { name: "Estimate 25 minutes, change" }).click();
    await page.getByRole("button", { name: "Estimate 45 minutes, change" }).waitFor({ timeout: DEADLINE_MS });
    await page.locator("#dp-new").fill("  Write report  ");
    await page.locator("#dp-new").press("Enter");
    await picked.getByText("Write report").waitFor({ timeout: DEADLINE_MS });
    await expect.poll(() => page.locator("#dp-new").inputValue(), { timeout: DEADLINE_MS }).toBe("");
    expect(await page.getByText("3 of 7", { exact: true }).count()).toBe(1);
    expect(await page.getByText("These show on your phone too.").count()).toBe(1);
    const added = (await state(app)).tasks.find((t) => t.title === "Write report");
    expect(added?.est_minutes).toBe(45);
    await shot(page, "tasks");

    // Removing a leftover only unpicks it; removing the new one deletes it.
    const deletes = countCalls(page, "delete_task");
    await page.getByRole("button", { name: "Remove Reply to Sam" }).click();
    await page.getByRole("button", { name: "+ Reply to Sam · 45m" }).waitFor({ timeout: DEADLINE_MS });
    expect(deletes()).toBe(0);
    await page.getByRole("button", { name: "Remove Write report" }).click();
    await expect
      .poll(async () => (await state(app)).tasks.map((t) => t.title).sort(), { timeout: DEADLINE_MS })
      .toEqual(["Fix the bike", "Reply to Sam"]);
    await page.getByText("1 of 7", { exact: true }).waitFor({ timeout: DEADLINE_MS });

    await page.locator("#dp-new").fill("Plan week");
    await page.getByRole("button", { name: "Add task" }).click();
    await picked.getByText("Plan week").waitFor({ timeout: DEADLINE_MS });
    await page.getByRole("button", { name: "That's my day" }).click();

    // Step 3: the day is recorded as planned.
    await heading(page, "Your day is set. You’ve got this!");
    const planned = await state(app);
    expect(planned.day_plan_today?.skipped).toBe(false);
    expect(planned.day_plan_today?.planned_at).toEqual(expect.any(String));
    const nudges = planned.settings.nudges;
    expect(
      await page.getByText(nudges.enabled ? `I’ll check in every ${nudges.checkin_min} minutes.` : "I’ll be right here in the menu bar.").count(),
    ).toBe(1);
    expect(await fact(page, "Social media off").textContent()).toBe("7:00 AM – 9:00 AM and 8:00 PM – 10:00 PM");
    expect(await fact(page, "Tasks").textContent()).toBe("2 tasks · 1.2h");
    expect(await fact(page, "Check-ins").textContent()).toBe(nudges.enabled ? `every ${nudges.checkin_min} min` : "Off");
    expect(await page.locator(".quib.pose-celebrate").count()).toBe(1);
    await shot(page, "set");

    // The first pick starts with its own length and a block.
    await page.getByRole("button", { name: "Start my first task" }).click();
    await waitForRoute(page, "active");
    const running = await state(app);
    expect(running.focus?.task_id).toBe("0b7f8a52-1d52-4b5e-9d0e-000000000002");
    await expect
      .poll(() => readFileSync(app.sim.hostsPath, "utf8").includes("youtube.com"), { timeout: DEADLINE_MS })
      .toBe(true);
  }, WALK_TIMEOUT_MS);

  it("keeps times today's schedule already holds without a call, and records a skipped day on Not today", async () => {
    const app = await openShown({ schedules: [EVERY_DAY_9_TO_5] });
    const { page } = app;
    await waitForRoute(page, "planner");
    // No history: nothing was set or planned yesterday.
    expect(await fact(page, "Blocks kept").textContent()).toBe("None set");
    expect(await fact(page, "Tasks done").textContent()).toBe("None planned");
    await page.getByRole("button", { name: "Plan my day with me · 2 min" }).click();
    await heading(page, "When should social media be off today?");
    // Nothing learned: the first suggestion is chosen.
    expect(await page.getByRole("radio").first().isChecked()).toBe(true);
    expect(await page.locator(".dp-badge").count()).toBe(0);

    const upserts = countCalls(page, "upsert_schedule");
    await page.getByRole("radio", { name: /^Standard work day/ }).check();
    await page.getByRole("button", { name: "Block these times" }).click();
    await heading(page, "What will you get done between 9:00 AM and 5:00 PM?");
    expect(upserts()).toBe(0);
    expect((await state(app)).schedules).toHaveLength(1);

    // Back twice, then Not today: the day is skipped and the planner closes.
    await page.getByRole("button", { name: "Back" }).click();
    await heading(page, "When should social media be off today?");
    expect(await page.getByRole("radio", { name: /^Standard work day/ }).isChecked()).toBe(true);
    await page.getByRole("button", { name: "Back" }).click();
    await page.getByRole("button", { name: "Not today" }).click();
    await waitForRoute(page, "today");
    const skipped = await state(app);
    expect(skipped.day_plan_today).toMatchObject({ planned_at: null, skipped: true });
  }, WALK_TIMEOUT_MS);

  it("shows refusals in its own line: a time past midnight, and an eighth open task", async () => {
    // A usual late block that runs past midnight, and seven open tasks left from yesterday.
    const days = [1, 2, 3].map((n) => ({
      date: day(-n).key,
      blocks: [{ source_id: `late-${n}`, start: "22:00", end: "01:00", kept: true }],
      tasks_done: 0,
      tasks_total: 7,
    }));
    const tasks = Array.from({ length: 7 }, (_, i) =>
      task(`0b7f8a52-1d52-4b5e-9d0e-00000000010${i}`, `Old ${i + 1}`, 25, day(-1, 9 + i).at, i + 1),
    );
    const app = await openShown({ last_rollover_date: day(0).key, days, tasks });
    const { page } = app;
    await waitForRoute(page, "planner");
    await page.getByRole("button", { name: "Plan my day with me · 2 min" }).click();
    await heading(page, "When should social media be off today?");
    expect(await page.getByRole("radio", { name: /^Your usual/ }).isChecked()).toBe(true);

    // A schedule time must end after it starts: the line says so and the step stays.
    await page.getByRole("button", { name: "Block these times" }).click();
    const line = page.locator(".dp-error");
    await line.waitFor({ timeout: DEADLINE_MS });
    expect(await line.textContent()).toBe("A time must end after it starts.");
    expect(await page.locator(".tm-toast").count()).toBe(0);
    expect(await page.getByRole("heading", { name: "When should social media be off today?" }).count()).toBe(1);
    expect((await state(app)).schedules).toHaveLength(0);
    await shot(page, "refused");

    await page.getByRole("radio", { name: /^Standard work day/ }).check();
    await page.getByRole("button", { name: "Block these times" }).click();
    await heading(page, "What will you get done between 9:00 AM and 5:00 PM?");
    expect(await page.locator(".dp-error").count()).toBe(0);
    // Six of the seven leftovers are offered, newest first.
    expect(await page.locator(".dp-leftover").allTextContents()).toEqual(
      [7, 6, 5, 4, 3, 2].map((n) => `+ Old ${n} · 25m`),
    );
    await page.locator("#dp-new").fill("Eighth");
    await page.locator("#dp-new").press("Enter");
    await page.locator(".dp-error").waitFor({ timeout: DEADLINE_MS });
    expect(await page.locator(".dp-error").textContent()).toBe("Today is full: 7 open tasks. Finish one first.");
    expect(await page.getByText("These show on your phone too.").count()).toBe(0);
    expect(await page.locator("#dp-new").inputValue()).toBe("Eighth");
  }, WALK_TIMEOUT_MS);

  it("closes on Not today when the day can't be recorded, and does not open again that day", async () => {
    const app = await openShown(undefined);
    const { page } = app;
    await page.route("**/invoke", async (route) => {
      const body = JSON.parse(route.request().postData() ?? "{}");
      if (body.cmd !== "set_day_plan") return route.continue();
      return route.fulfill({
        status: 200,
        contentType: "application/json",
        body: JSON.stringify({ err: "invalid: Date must look like 2026-11-02." }),
      });
    });
    await waitForRoute(page, "planner");
    await page.getByRole("button", { name: "Not today" }).click();
    await waitForRoute(page, "today");
    expect((await state(app)).day_plan_today).toBe(null);

    // The panel shows again: still no plan, but the planner has had its day.
    await page.reload();
    await waitForRoute(page, "today");
    expect(await page.locator(".dp-planner").count()).toBe(0);
  }, WALK_TIMEOUT_MS);

  it("shows the summary of a plan made the evening before and closes itself", async () => {
    const today = day(0).key;
    const app = await openShown({
      day_plans: [{ date: today, planned_at: day(-1, 21).at, skipped: false }],
      schedules: [EVERY_DAY_9_TO_5],
      streak: 1,
      tasks: [
        task("0b7f8a52-1d52-4b5e-9d0e-000000000011", "Write report", 45, day(-1, 21).at, 1),
        task("0b7f8a52-1d52-4b5e-9d0e-000000000012", "Answer mail", 25, day(-1, 21).at, 2),
      ],
    });
    const { page } = app;
    // A plan exists: the panel opens on its start route (Today, or the block
    // when the clock is inside 9 to 5); the planner is opened by hand.
    await page.locator(".tm-screen").waitFor({ timeout: DEADLINE_MS });
    expect(await page.locator(".dp-planner").count()).toBe(0);
    await app.sim.invoke("show_panel", { route: "planner" });
    await page.getByRole("region", { name: "Your plan for today" }).waitFor({ timeout: DEADLINE_MS });
    expect(await page.getByText("Here's your plan for today.").count()).toBe(1);
    expect(await page.getByText("You planned it last night. Nice one.").count()).toBe(1);
    expect(await fact(page, "Social media off").textContent()).toBe("9:00 AM – 5:00 PM");
    expect(await fact(page, "Tasks").textContent()).toBe("2 tasks · 1.2h");
    expect(await fact(page, "Streak").textContent()).toBe("1 day");
    expect(await page.getByRole("list", { name: "Today's tasks" }).locator("li").allTextContents()).toEqual([
      "Write report45m",
      "Answer mail25m",
    ]);
    await shot(page, "summary");
    await page.locator(`.tm-screen[data-route="today"]`).waitFor({ timeout: SUMMARY_CLOSES_MS });

    // "Got it" closes it at once.
    await app.sim.invoke("show_panel", { route: "planner" });
    await page.getByRole("button", { name: "Got it" }).click();
    await waitForRoute(page, "today");
  }, WALK_TIMEOUT_MS);
});
