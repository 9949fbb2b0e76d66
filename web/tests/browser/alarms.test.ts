// Alarms in Chromium against tamsel-sim: one that starts a block rings when the
// simulated clock reaches it, and the block reaches the hosts file.
import { describe, expect, it } from "vitest";
import { startApp, useBrowser } from "./harness";
import { action, DEADLINE_MS, hosts, openOn, shot, state, WALK_TIMEOUT_MS } from "./listWalk";

useBrowser();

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

    // Escape closes the form and stays on the alarms.
    await action(page).click();
    await page.getByText("New alarm").waitFor({ timeout: DEADLINE_MS });
    await page.keyboard.press("Escape");
    await page.locator(".tm-action", { hasText: "Add alarm" }).waitFor({ timeout: DEADLINE_MS });
    expect(await page.locator('.tm-screen[data-route="alarms"]').count()).toBe(1);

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
