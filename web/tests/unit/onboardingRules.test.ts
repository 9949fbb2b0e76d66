import { describe, expect, it } from "vitest";
import {
  SCHEDULE_PRESETS,
  accountProblem,
  daysOn,
  firstStep,
  onboardingSchedule,
  presetOfDays,
  scheduleTextOf,
  socialDomains,
  systemName,
} from "../../src/onboarding/rules";
import { sampleSnapshot } from "../../src/shared/sampleData";

describe("onboarding rules", () => {
  it.each([
    ["register", "sam@example", "longenough", "Enter your email address."],
    ["register", "sam@example.c", "longenough", null],
    ["register", "  sam@example.com  ", "longenough", null],
    ["register", "sam @example.com", "longenough", "Enter your email address."],
    ["register", "", "", "Enter your email address."],
    ["register", "sam@example.com", "seven77", "Use at least 8 characters for your password."],
    ["login", "sam@example.com", "seven77", null],
    ["login", "sam@example.com", "", "Enter your password."],
    ["register", "sam@example.com", "", "Use at least 8 characters for your password."],
  ] as const)("%s with %j / %j: %j", (mode, email, password, problem) => {
    expect(accountProblem(mode, email, password)).toBe(problem);
  });

  it.each([
    [[0, 1, 2, 3, 4, 5, 6], "every"],
    [[0, 1, 2, 3, 4], "weekdays"],
    [[5, 6], "weekends"],
    [[0, 2], "custom"],
    [[6], "custom"],
  ] as const)("days %j make the preset %s", (days, preset) => {
    expect(presetOfDays(days)).toBe(preset);
  });

  it("saves work hours on the weekend as one slot of a weekends schedule", () => {
    const work = SCHEDULE_PRESETS.find((p) => p.id === "work")!;
    let n = 0;
    const days = daysOn([false, false, false, false, false, true, true]);
    const schedule = onboardingSchedule(work, days, () => `id-${++n}`, "2026-03-02T08:00:00.000Z");
    expect(schedule).toEqual({
      id: "id-1",
      name: null,
      days_preset: "weekends",
      days: [5, 6],
      slots: [{ id: "id-2", start: "09:00", end: "17:00", on: true }],
      today_keeps: null,
      removed: false,
      updated_at: "2026-03-02T08:00:00.000Z",
    });
    expect(scheduleTextOf(work)).toBe("on the days you picked, 9:00 AM – 5:00 PM");
    expect(SCHEDULE_PRESETS.map((p) => p.range)).toEqual([
      "6:00 AM – 10:00 AM",
      "9:00 AM – 5:00 PM",
      "8:00 PM – 11:00 PM",
    ]);
  });

  it("lists the switched-on social sites, else the default six", () => {
    const snap = sampleSnapshot();
    snap.settings.sites = [
      { domain: "a.com", name: "A", group: "social", on: true },
      { domain: "b.com", name: "B", group: "social", on: false },
      { domain: "c.com", name: "C", group: "news", on: true },
      { domain: "d.com", name: "D", group: "social", on: true },
    ];
    expect(socialDomains(snap)).toEqual(["a.com", "d.com"]);
    snap.settings.sites = snap.settings.sites.filter((s) => s.group !== "social" || !s.on);
    expect(socialDomains(snap)).toHaveLength(6);
    expect(socialDomains(null)).toEqual(socialDomains(snap));
  });

  it.each([
    ["MacIntel", "anything", "macOS"],
    ["Linux x86_64", "… Macintosh …", "Your computer"],
    ["", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)", "macOS"],
    [undefined, "Mozilla/5.0 (X11; Linux x86_64)", "Your computer"],
  ])("platform %j, agent %j: %s", (platform, agent, name) => {
    expect(systemName(platform, agent)).toBe(name);
  });

  it.each([
    [null, 0],
    ["", 0],
    ["3", 3],
    ["9", 4],
    ["-2", 0],
    ["two", 0],
  ])("preview step %j starts at %i", (param, step) => {
    expect(firstStep(param)).toBe(step);
  });
});
