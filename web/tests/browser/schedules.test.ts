// The schedule screens in Chromium against tamsel-sim: a schedule made by
// dragging the dial's handles, the editor's refusals, and an edit during the day
// that would shorten today's block, which stays in the hosts file.
import { readFileSync } from "node:fs";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { artifactsDir } from "./browser";
import { startApp, useBrowser, type App } from "./harness";

useBrowser();

const DEADLINE_MS = 60000;
// A walk through several screens; a loaded machine takes its time.
const WALK_TIMEOUT_MS = 300000;
// The dial walk drags, types and adds times on one screen: the longest of them.
const DIAL_WALK_TIMEOUT_MS = 300000;
const EVERY_DAY = [0, 1, 2, 3, 4, 5, 6];

interface StoredSchedule {
  id: string;
  days_preset: string;
  days: number[];
  slots: { start: string; end: string; on: boolean }[];
  today_keeps: { date: string; slots: { start: string; end: string }[] } | null;
  removed: boolean;
}

interface State {
  today: string;
  schedules: StoredSchedule[];
  block_stretch: { ends_at: string } | null;
}

function schedule(id: string, days: number[], slots: [string, string][], name: string | null = null) {
  return {
    id,
    name,
    days_preset: days.length === 7 ? "every" : "custom",
    days,
    slots: slots.map(([start, end], i) => ({ id: `${id}-${i}`, start, end, on: true })),
    today_keeps: null,
    removed: false,
    updated_at: "2026-01-01T00:00:00.000Z",
  };
}

async function waitForRoute(page: Page, route: string): Promise<void> {
  await page.locator(`.tm-screen[data-route="${route}"]`).waitFor({ timeout: DEADLINE_MS });
}

async function shot(page: Page, name: string): Promise<void> {
  await page.screenshot({ path: `${artifactsDir()}/screen-${name}.png` });
}

/** Moves the simulated clock on to the next local time of day at `hour`:00. */
async function moveClockTo(app: App, hour: number): Promise<void> {
  const advance = async (seconds: number) => {
    const response = await app.sim.request("/control/clock", {
      method: "POST",
      body: JSON.stringify({ advance_s: seconds }),
    });
    expect(response.status).toBe(200);
    return ((await response.json()) as { wall_ms: number }).wall_ms;
  };
  const now = await advance(0);
  const at = new Date(now);
  const target = new Date(at.getFullYear(), at.getMonth(), at.getDate(), hour);
  if (target.getTime() <= now) target.setDate(target.getDate() + 1);
  await advance(Math.ceil((target.getTime() - now) / 1000));
}

async function openBlocker(app: App): Promise<void> {
  const snapshot = (await app.sim.invoke("get_state")) as State;
  await app.page.addInitScript((today: string) => localStorage.setItem("tm.planner.seen", today), snapshot.today);
  await app.open();
  // Today, or the running block while one runs.
  await app.page.locator(".tm-screen[data-route]").waitFor({ timeout: DEADLINE_MS });
  await app.page.getByRole("tab", { name: "Blocker" }).click();
  await waitForRoute(app.page, "blocker");
}

/** The page point of a minute of the shown half on the dial's track. */
async function dialPoint(page: Page, minuteOfHalf: number): Promise<{ x: number; y: number }> {
  const box = (await page.locator(".tm-dial").boundingBox())!;
  const angle = (minuteOfHalf / 720) * 2 * Math.PI;
  return {
    x: box.x + ((120 + 100 * Math.sin(angle)) / 240) * box.width,
    y: box.y + ((120 - 100 * Math.cos(angle)) / 240) * box.height,
  };
}

async function dragHandle(page: Page, name: "From" | "Until", toMinuteOfHalf: number): Promise<void> {
  const handle = (await page.getByRole("slider", { name }).boundingBox())!;
  const to = await dialPoint(page, toMinuteOfHalf);
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 8 });
  await page.mouse.up();
}

async function handleText(page: Page, name: "From" | "Until"): Promise<string | null> {
  return page.getByRole("slider", { name }).getAttribute("aria-valuetext");
}

const action = (page: Page) => page.locator(".tm-action");

describe("schedules", () => {
  it("makes a schedule by dragging the dial's handles to half hours", async () => {
    const app = await startApp();
    const { page } = app;
    await openBlocker(app);
    await page.getByRole("button", { name: "Manage schedule" }).click();
    await waitForRoute(page, "schedules");
    expect(await page.getByText("Nothing scheduled yet.").count()).toBe(1);
    await page.getByRole("button", { name: "Add a time" }).click();
    await waitForRoute(page, "schedule_edit");

    // A new schedule: one time 8 PM to 9 PM every day, on the afternoon's dial.
    await page.getByRole("button", { name: "Back from New time" }).waitFor({ timeout: DEADLINE_MS });
    await page
      .getByRole("img", { name: "PM clock, 12 PM to 12 AM. Times: 8:00 PM – 9:00 PM. Selected: 8:00 PM – 9:00 PM." })
      .waitFor({ timeout: DEADLINE_MS });

    // Dragged to 6 o'clock and to 22:20, the ends land on 6:00 PM and 10:30 PM.
    await dragHandle(page, "From", 360);
    await expect.poll(() => handleText(page, "From"), { timeout: DEADLINE_MS }).toBe("6:00 PM");
    await dragHandle(page, "Until", 620);
    await expect.poll(() => handleText(page, "Until"), { timeout: DEADLINE_MS }).toBe("10:30 PM");
    await page.getByRole("button", { name: "6:00 PM – 10:30 PM, 4h 30m" }).waitFor({ timeout: DEADLINE_MS });
    // The start cannot come closer than 30 minutes to the end.
    await dragHandle(page, "From", 625);
    await expect.poll(() => handleText(page, "From"), { timeout: DEADLINE_MS }).toBe("10:00 PM");
    await page.getByRole("slider", { name: "From" }).press("ArrowLeft");
    await page.getByRole("slider", { name: "From" }).press("ArrowDown");
    await page.getByRole("slider", { name: "From" }).press("ArrowLeft");
    await page.getByRole("slider", { name: "From" }).press("ArrowLeft");
    await expect.poll(() => handleText(page, "From"), { timeout: DEADLINE_MS }).toBe("8:00 PM");
    await page.getByText("Drag the ends on the clock.").waitFor({ timeout: DEADLINE_MS });

    // Up to three times; the third takes the place of the button.
    await page.getByRole("button", { name: "Add another time" }).click();
    await page.getByRole("button", { name: "10:30 PM – 11:30 PM, 1h" }).waitFor({ timeout: DEADLINE_MS });
    // A press on another time's arc selects it; back to the new one by its row.
    const onArc = await dialPoint(page, 525);
    await page.mouse.click(onArc.x, onArc.y);
    await page.getByRole("img", { name: /Selected: 8:00 PM – 10:30 PM\.$/ }).waitFor({ timeout: DEADLINE_MS });
    await page.getByRole("button", { name: "10:30 PM – 11:30 PM, 1h" }).click();
    await page.getByRole("img", { name: /Selected: 10:30 PM – 11:30 PM\.$/ }).waitFor({ timeout: DEADLINE_MS });
    await page.getByRole("button", { name: "Add another time" }).click();
    await page.getByText("3 times is the most. Need more? Use Quick block.").waitFor({ timeout: DEADLINE_MS });
    expect(await page.getByRole("button", { name: "Add another time" }).count()).toBe(0);
    // The third went to the morning: the dial turned to it.
    await page.getByRole("img", { name: /^AM clock, .* Selected: 12:00 AM – 1:00 AM\.$/ }).waitFor({ timeout: DEADLINE_MS });
    await shot(page, "schedule_edit");
    await page.getByRole("button", { name: "Remove 12:00 AM – 1:00 AM" }).click();
    await page.getByRole("button", { name: "Remove 10:30 PM – 11:30 PM" }).click();
    await page.getByRole("button", { name: "Add another time" }).waitFor({ timeout: DEADLINE_MS });

    // Custom days: none picked refuses to save.
    await page.getByRole("tab", { name: "Custom" }).click();
    const days = page.getByRole("group", { name: "Pick days" });
    for (const day of ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"]) {
      await days.getByRole("button", { name: day }).click();
    }
    await page.getByText("Pick at least one day.").waitFor({ timeout: DEADLINE_MS });
    await expect.poll(() => action(page).isDisabled(), { timeout: DEADLINE_MS }).toBe(true);
    await days.getByRole("button", { name: "Monday" }).click();
    await days.getByRole("button", { name: "Wednesday" }).click();
    expect(await days.getByRole("button", { name: "Wednesday" }).getAttribute("aria-pressed")).toBe("true");
    await expect.poll(() => action(page).isDisabled(), { timeout: DEADLINE_MS }).toBe(false);

    await page.getByRole("button", { name: "Save New time" }).click();
    await waitForRoute(page, "schedules");
    await page.getByText("Saved.", { exact: true }).waitFor({ timeout: DEADLINE_MS });
    await page.getByRole("button", { name: /8–10:30 PM/ }).waitFor({ timeout: DEADLINE_MS });
    await shot(page, "schedules");
    const state = (await app.sim.invoke("get_state")) as State;
    expect(state.schedules).toHaveLength(1);
    expect(state.schedules[0]).toMatchObject({
      days_preset: "custom",
      days: [0, 2],
      slots: [{ start: "20:00", end: "22:30", on: true }],
      removed: false,
    });
  }, DIAL_WALK_TIMEOUT_MS);

  it("keeps today's block when an edit during the day shortens it", async () => {
    const app = await startApp({ state: { schedules: [schedule("work", EVERY_DAY, [["09:00", "17:00"]])] } });
    const { page } = app;
    await moveClockTo(app, 10);
    await expect
      .poll(() => readFileSync(app.sim.hostsPath, "utf8").includes("youtube.com"), { timeout: DEADLINE_MS })
      .toBe(true);
    await openBlocker(app);

    await page.getByRole("button", { name: /^9 AM–5 PM/ }).click();
    await waitForRoute(page, "schedule_edit");
    await page.getByRole("button", { name: "Back from Every day" }).waitFor({ timeout: DEADLINE_MS });
    await page.getByText("This time carries on in the PM half.").waitFor({ timeout: DEADLINE_MS });
    expect(await page.getByRole("slider", { name: "Until" }).count()).toBe(0);

    // Two hours off the end, on the afternoon's dial.
    await page.getByRole("tab", { name: "PM" }).click();
    const until = page.getByRole("slider", { name: "Until" });
    await until.press("ArrowLeft");
    await until.press("ArrowLeft");
    await until.press("ArrowDown");
    await until.press("ArrowDown");
    await expect.poll(() => handleText(page, "Until"), { timeout: DEADLINE_MS }).toBe("3:00 PM");
    await page
      .getByText("Shorter times start tomorrow. Today keeps 9:00 AM – 5:00 PM, so you can't cut it short.")
      .waitFor({ timeout: DEADLINE_MS });
    await shot(page, "schedule_edit-today");

    await action(page).click();
    await waitForRoute(page, "blocker");
    await page.getByText("Saved. Today stays.").waitFor({ timeout: DEADLINE_MS });
    let state = (await app.sim.invoke("get_state")) as State;
    expect(state.schedules[0].slots).toMatchObject([{ start: "09:00", end: "15:00" }]);
    expect(state.schedules[0].today_keeps).toEqual({ date: state.today, slots: [{ start: "09:00", end: "17:00" }] });

    // At 4 PM, after the new end, today's block still runs and stays in the hosts file.
    await moveClockTo(app, 16);
    await expect
      .poll(async () => ((await app.sim.invoke("get_state")) as State).block_stretch?.ends_at ?? null, {
        timeout: DEADLINE_MS,
      })
      .not.toBeNull();
    state = (await app.sim.invoke("get_state")) as State;
    expect(new Date(state.block_stretch!.ends_at).getHours()).toBe(17);
    expect(readFileSync(app.sim.hostsPath, "utf8")).toContain("youtube.com");
  }, WALK_TIMEOUT_MS);

  it("shows a full day and an overlap, and removes a schedule from tomorrow", async () => {
    const app = await startApp({
      state: {
        schedules: [
          schedule("day", EVERY_DAY, [["00:00", "12:00"], ["12:15", "24:00"]]),
          schedule("eve", [0, 1, 2, 3, 4], [["17:00", "19:00"]], "Evenings"),
        ],
      },
    });
    const { page } = app;
    await openBlocker(app);
    await page.getByRole("button", { name: "Manage schedule" }).click();
    await waitForRoute(page, "schedules");
    await page.getByRole("button", { name: /^12 AM–12 PM, 12:15 PM–12 AM/ }).click();
    await waitForRoute(page, "schedule_edit");

    await page.getByText("No free gap left in the day.").waitFor({ timeout: DEADLINE_MS });
    expect(await page.getByRole("button", { name: "Add another time" }).count()).toBe(0);
    await page
      .getByText("Overlaps Evenings 5–7 PM. On weekdays you're blocked 12:15 PM – 12 AM.")
      .waitFor({ timeout: DEADLINE_MS });
    // A time switched off counts for no overlap.
    await page.getByRole("switch", { name: "Block 12:15 PM – 12:00 AM" }).click();
    await page.getByRole("button", { name: "12:15 PM – 12:00 AM, 11h 45m, off" }).waitFor({ timeout: DEADLINE_MS });
    expect(await page.getByText(/^Overlaps /).count()).toBe(0);

    // Without times the schedule goes; it blocks today, so only from tomorrow.
    await page.getByRole("button", { name: "Remove 12:00 AM – 12:00 PM" }).click();
    await page.getByRole("button", { name: "Remove 12:15 PM – 12:00 AM" }).click();
    await page.getByText("No times yet. Add one to block.").waitFor({ timeout: DEADLINE_MS });
    await page.getByRole("button", { name: "Save Every day" }).click();
    await waitForRoute(page, "schedules");
    await page.getByText("Removed from tomorrow.").waitFor({ timeout: DEADLINE_MS });
    await page.getByText(/ · removed from tomorrow$/).waitFor({ timeout: DEADLINE_MS });
    // The removed row keeps its dot, unlit, like every schedule row.
    const removed = page.locator(".tm-row", { hasText: / · removed from tomorrow$/ });
    expect(await removed.locator(".tm-row-dot").count()).toBe(1);
    expect(await removed.locator(".tm-row-dot.is-lit").count()).toBe(0);
    await page.screenshot({ path: `${artifactsDir()}/screen-schedules-removed.png` });
    const state = (await app.sim.invoke("get_state")) as State;
    expect(state.schedules.find((s) => s.id === "day")).toMatchObject({ removed: true });
  }, WALK_TIMEOUT_MS);
});
