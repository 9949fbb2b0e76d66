// The day planner's rules, as tables. Local days are those of the pinned zone
// (America/New_York); the instants below sit well inside their days.
import { describe, expect, it } from "vitest";
import {
  addedTaskId,
  betweenPhrase,
  firstChoice,
  firstPicks,
  hasMadePlan,
  leftovers,
  nextEstimate,
  plannedSchedule,
  plannerSuggestions,
  tasksLine,
  todayWindows,
  uncoveredBlocks,
  windowsText,
} from "../../src/panel/screens/plannerRules";
import { sampleSnapshot, type Schedule, type Snapshot, type Suggestion, type Task } from "../../src/shared";

// A Wednesday.
const TODAY = "2026-11-04";
const base: Snapshot = { ...sampleSnapshot(new Date(2026, 10, 4, 8, 0)), today: TODAY };

const b = (start: string, end: string) => ({ start, end });

function task(id: string, updatedAt: string, extra: Partial<Task> = {}): Task {
  return {
    id,
    list_id: "l",
    title: id,
    est_minutes: 25,
    category: null,
    due_at: null,
    status: "open",
    sort_order: 0,
    updated_at: updatedAt,
    ...extra,
  };
}

function schedule(days: number[], slots: Array<[string, string, boolean?]>, extra: Partial<Schedule> = {}): Schedule {
  return {
    id: `s-${slots.map((s) => s[0]).join("-")}`,
    name: null,
    days_preset: "custom",
    days,
    slots: slots.map(([start, end, on = true], i) => ({ id: `slot-${i}`, start, end, on })),
    today_keeps: null,
    removed: false,
    updated_at: "",
    ...extra,
  };
}

describe("the words for the working hours", () => {
  it.each([
    ["the block over noon", [b("06:00", "10:00"), b("09:00", "17:00")], "between 9:00 AM and 5:00 PM"],
    ["a block ending at noon covers it", [b("08:00", "12:00")], "between 8:00 AM and 12:00 PM"],
    ["the widest gap, blocks given out of order", [b("20:00", "23:00"), b("06:00", "07:00"), b("08:00", "10:00")], "between 10:00 AM and 8:00 PM"],
    ["touching blocks leave no gap: today", [b("06:00", "08:00"), b("08:00", "10:00")], "today"],
    ["a single morning block", [b("06:00", "10:00")], "between 6:00 AM and 10:00 AM"],
    ["no blocks", [], "today"],
  ])("%s", (_name, blocks, expected) => expect(betweenPhrase(blocks)).toBe(expected));
});

describe("blocks today's schedule already holds", () => {
  const windows = [
    { start: 9 * 60, end: 17 * 60 },
    { start: 20 * 60, end: 22 * 60 },
  ];
  it.each([
    ["inside a window", [b("10:00", "12:00")], []],
    ["exactly a window", [b("09:00", "17:00")], []],
    ["starts before a window", [b("08:30", "12:00")], [b("08:30", "12:00")]],
    ["runs past a window", [b("20:00", "23:00")], [b("20:00", "23:00")]],
    ["spans two windows and the gap", [b("09:00", "22:00")], [b("09:00", "22:00")]],
    ["keeps the order of the rest", [b("06:00", "08:00"), b("09:00", "10:00"), b("21:00", "23:00")], [b("06:00", "08:00"), b("21:00", "23:00")]],
  ])("%s", (_name, blocks, expected) => expect(uncoveredBlocks(blocks, windows)).toEqual(expected));
});

describe("today's blocked times", () => {
  it.each([
    ["none", [], ""],
    ["other days only", [schedule([0, 1], [["09:00", "17:00"]])], ""],
    ["switched-off times left out", [schedule([2], [["06:00", "08:00", false], ["09:00", "17:00"]])], "9:00 AM – 5:00 PM"],
    [
      "overlapping schedules merged, in order",
      [schedule([2], [["20:00", "22:00"]]), schedule([2], [["09:00", "12:00"]]), schedule([2], [["11:00", "17:00"]])],
      "9:00 AM – 5:00 PM and 8:00 PM – 10:00 PM",
    ],
    [
      "a removed schedule keeps only today's kept times",
      [schedule([2], [["09:00", "17:00"]], { removed: true, today_keeps: { date: TODAY, slots: [b("13:00", "15:00")] } })],
      "1:00 PM – 3:00 PM",
    ],
  ])("%s", (_name, schedules, expected) => {
    expect(windowsText(todayWindows({ ...base, schedules }))).toBe(expected);
  });
});

describe("suggestions", () => {
  const s = (id: string, learned: boolean): Suggestion => ({ id, title: id, blocks: [b("09:00", "17:00")], why: "", learned });
  it("falls back to the standard work day when the snapshot has none", () => {
    const list = plannerSuggestions({ ...base, planner_suggestions: [] });
    expect(list).toEqual([
      {
        id: "standard",
        title: "Standard work day",
        blocks: [b("09:00", "17:00")],
        why: "No social media through your 9 to 5.",
        learned: false,
      },
    ]);
    expect(firstChoice(list).id).toBe("standard");
  });
  it.each([
    ["the first learned one", [s("usual", false), s("standard", false), s("both", true)], "both"],
    ["else the first", [s("usual", false), s("standard", false)], "usual"],
  ])("selects %s", (_name, list, expected) => expect(firstChoice(list).id).toBe(expected));
});

describe("tasks to pick", () => {
  const tasks = [
    task("today-2", "2026-11-04T15:00:00Z", { sort_order: 2 }),
    task("today-1", "2026-11-04T14:00:00Z", { sort_order: 1 }),
    task("today-done", "2026-11-04T14:00:00Z", { status: "done" }),
    // 01:00 UTC on the 4th is still the 3rd in New York.
    task("late-last-night", "2026-11-04T01:00:00Z"),
    task("monday", "2026-11-02T15:00:00Z"),
    task("old-done", "2026-11-02T15:00:00Z", { status: "done" }),
    task("unreadable", "not a time"),
  ];
  const snapshot = { ...base, tasks };

  it("starts with the open tasks touched today, by order", () => {
    expect(firstPicks(snapshot)).toEqual(["today-1", "today-2"]);
  });

  it.each([
    ["open, unpicked and earlier, newest first", [], ["late-last-night", "monday"]],
    ["without the picked ones", ["monday"], ["late-last-night"]],
  ])("leftovers: %s", (_name, picks, expected) => {
    expect(leftovers(snapshot, picks).map((t) => t.id)).toEqual(expected);
  });

  it("shows at most six leftovers", () => {
    const many = Array.from({ length: 8 }, (_, i) => task(`t${i}`, `2026-10-2${i}T15:00:00Z`));
    expect(leftovers({ ...base, tasks: many }, []).map((t) => t.id)).toEqual(["t7", "t6", "t5", "t4", "t3", "t2"]);
  });

  it.each([
    [[], "None yet"],
    [[task("a", "", { est_minutes: 25 })], "1 task · 25m"],
    [[task("a", "", { est_minutes: 45 }), task("b", "", { est_minutes: 45 })], "2 tasks · 1.5h"],
  ])("tasks line %#", (list, expected) => expect(tasksLine(list)).toBe(expected));

  it("finds the task an add brought", () => {
    const before = [task("a", ""), task("b", "")];
    expect(addedTaskId(before, [...before, task("c", "")])).toBe("c");
    expect(addedTaskId(before, before)).toBe(null);
  });

  it.each([
    [15, 25],
    [25, 45],
    [45, 60],
    [60, 90],
    [90, 15],
  ])("estimate %i is followed by %i", (from, to) => expect(nextEstimate(from)).toBe(to));
});

describe("the schedule that blocks today's times", () => {
  it("holds today's weekday only and the first three blocks, each switched on", () => {
    let n = 0;
    const blocks = [b("06:00", "07:00"), b("08:00", "09:00"), b("10:00", "11:00"), b("20:00", "21:00")];
    const made = plannedSchedule("Your usual", blocks, TODAY, "2026-11-04T13:00:00.000Z", () => `id-${n++}`);
    expect(made).toEqual({
      id: "id-0",
      name: "Your usual",
      days_preset: "custom",
      days: [2],
      slots: [
        { id: "id-1", start: "06:00", end: "07:00", on: true },
        { id: "id-2", start: "08:00", end: "09:00", on: true },
        { id: "id-3", start: "10:00", end: "11:00", on: true },
      ],
      today_keeps: null,
      removed: false,
      updated_at: "2026-11-04T13:00:00.000Z",
    });
  });
});

describe("a plan made for today", () => {
  it.each([
    ["none", null, false],
    ["made", { date: TODAY, planned_at: "2026-11-03T21:00:00.000Z", skipped: false }, true],
    ["skipped", { date: TODAY, planned_at: null, skipped: true }, false],
  ])("%s", (_name, plan, expected) => expect(hasMadePlan({ ...base, day_plan_today: plan })).toBe(expected));
});
