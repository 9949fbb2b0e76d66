import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makePreviewCommands } from "../../src/shared/preview";
import type { Schedule } from "../../src/shared/types";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

async function settle<T>(promise: Promise<T>): Promise<T> {
  await vi.runAllTimersAsync();
  return promise;
}

async function refused(promise: Promise<unknown>, error: string): Promise<void> {
  const check = expect(promise).rejects.toBe(error);
  await vi.runAllTimersAsync();
  await check;
}

describe("browser preview", () => {
  it("starts from the sample state and answers copies of it", async () => {
    const api = makePreviewCommands();
    const state = await api.getState();
    expect(state.tasks.map((t) => [t.est_minutes, t.status])).toEqual([
      [25, "open"],
      [25, "open"],
      [25, "done"],
    ]);
    expect(state.settings.sites.filter((s) => s.on && s.group === "social")).toHaveLength(6);
    expect([state.streak, state.onboarding_done, state.dry_run, state.account.signed_in]).toEqual([12, false, true, false]);
    state.tasks.length = 0;
    expect((await api.getState()).tasks).toHaveLength(3);
  });

  it("signs in, refusing a short password and an offline address", async () => {
    const api = makePreviewCommands();
    await refused(api.login("a@b.co", "short"), "invalid: Wrong email or password");
    await refused(api.register("Ann", "offline@b.co", "long enough"), "offline: Can't reach Tamsel");
    const state = await settle(api.register("Ann", "ann@b.co", "long enough"));
    expect(state.account).toMatchObject({ signed_in: true, email: "ann@b.co", name: "Ann", online: true });
  });

  it("keeps tasks, schedules and the day plan it is given", async () => {
    const api = makePreviewCommands();
    let state = await settle(api.addTask("New one", 40));
    const added = state.tasks.at(-1)!;
    expect(added).toMatchObject({ title: "New one", est_minutes: 40, status: "open", sort_order: 3, list_id: "list-today" });
    state = await settle(api.deleteTask(added.id));
    expect(state.tasks).toHaveLength(3);

    const schedule = { id: "s1", name: "A", days_preset: "every", days: [0, 1, 2, 3, 4, 5, 6], slots: [], today_keeps: null, removed: false, updated_at: "" } as Schedule;
    await settle(api.upsertSchedule(schedule));
    state = await settle(api.upsertSchedule({ ...schedule, name: "B" }));
    expect(state.schedules.map((s) => s.name)).toEqual(["B"]);

    state = await settle(api.setDayPlan("2025-11-03", true));
    expect(state.day_plan_today).toEqual({ date: "2025-11-03", skipped: true, planned_at: null });
  });

  it("grants a permission when asked", async () => {
    const api = makePreviewCommands();
    expect(await settle(api.checkPermissions())).toEqual({ hosts: false, notifications: false, automation: false });
    expect(await settle(api.requestPermission("automation"))).toEqual({ hosts: false, notifications: false, automation: true });
  });
});
