// Pure rules of the day and blocking screens, as tables.
import { describe, expect, it } from "vitest";
import { blockMinutes, newBlockEnd, timerText } from "../../src/panel/screens/blockRules";
import { cutArc } from "../../src/panel/screens/ClockFace";
import { customTaskMinutes, moreMinutes, nextTask, socialLine } from "../../src/panel/screens/dayRules";
import { sampleSnapshot, type Snapshot, type Task } from "../../src/shared";

function task(id: string, order: number, status = "open"): Task {
  return { id, list_id: "l", title: id, est_minutes: 25, category: null, due_at: null, status, sort_order: order, updated_at: "" };
}

describe("next task", () => {
  const base = sampleSnapshot();
  it.each([
    ["the snapshot's own", [task("a", 1), task("b", 2)], "b", "b"],
    ["first open by order", [task("a", 2), task("b", 1)], null, "b"],
    ["skips done ones", [task("a", 1, "done"), task("b", 2)], null, "b"],
    ["an unknown id falls back", [task("a", 1)], "zzz", "a"],
    ["none", [task("a", 1, "done")], null, null],
  ])("%s", (_name, tasks, nextId, expected) => {
    const s: Snapshot = { ...base, tasks, next_task_id: nextId };
    expect(nextTask(s)?.id ?? null).toBe(expected);
  });
});

describe("lengths typed in fields", () => {
  it.each([
    ["90", 90],
    ["44.6", 45],
    ["300", null],
    ["4", null],
    ["abc", null],
    ["", null],
  ])("task minutes %s", (text, expected) => expect(customTaskMinutes(text)).toBe(expected));

  it.each([
    ["30", "", 30],
    ["custom", "45", 45],
    ["custom", "4", null],
    ["custom", "7.5", null],
    ["custom", "", null],
  ] as const)("more time %s %s", (choice, text, expected) => expect(moreMinutes(choice, text)).toBe(expected));

  it.each([
    ["30", "", 30],
    ["60", "", 60],
    ["custom", "90", 90],
    ["custom", "720", 720],
    ["custom", "721", null],
    ["custom", "abc", null],
    ["custom", "1e2", null],
  ] as const)("block minutes %s %s", (choice, text, expected) => expect(blockMinutes(choice, text)).toBe(expected));
});

describe("blocks", () => {
  it.each([
    [59, "0:59"],
    [61.4, "1:01"],
    [3600, "1:00:00"],
    [-5, "0:00"],
  ])("timer of %d s", (s, text) => expect(timerText(s)).toBe(text));

  it("lengthens from the running quick block's end, never before the stretch's end", () => {
    const now = Date.parse("2026-12-14T10:00:00Z");
    const base = sampleSnapshot();
    const stretch = {
      starts_at: "2026-12-14T09:00:00Z",
      ends_at: "2026-12-14T12:00:00Z",
      labels: ["Work"],
      source_ids: ["q"],
      domains: [],
      ending_at: null,
    };
    const quick = { id: "q", kind: "quick", starts_at: "2026-12-14T09:30:00Z", ends_at: "2026-12-14T10:30:00Z", broken_at: null, updated_at: "" };
    const withQuick: Snapshot = { ...base, block_stretch: stretch, locks: [quick] };
    // 10:30 + 60 = 11:30 is before the stretch's end at 12:00.
    expect(new Date(newBlockEnd(withQuick, now, 60)).toISOString()).toBe("2026-12-14T12:00:00.000Z");
    expect(new Date(newBlockEnd(withQuick, now, 120)).toISOString()).toBe("2026-12-14T12:30:00.000Z");
    const schedule: Snapshot = { ...base, block_stretch: stretch, locks: [] };
    expect(new Date(newBlockEnd(schedule, now, 60)).toISOString()).toBe("2026-12-14T13:00:00.000Z");
    expect(new Date(newBlockEnd({ ...base, block_stretch: null }, now, 30)).toISOString()).toBe("2026-12-14T10:30:00.000Z");
  });

  it("lists social sites first, then any site on, then asks to pick", () => {
    const settings = sampleSnapshot().settings;
    const site = (domain: string, group: string, on = true) => ({ domain, name: "", group, on });
    expect(socialLine({ ...settings, sites: [site("a.com", "social"), site("b.com", "news")] })).toBe("A");
    expect(socialLine({ ...settings, sites: [site("b.com", "news")] })).toBe("B");
    expect(
      socialLine({ ...settings, sites: ["a", "b", "c", "d"].map((d) => site(`${d}.com`, "social")) }),
    ).toBe("A, B, C…");
    expect(socialLine({ ...settings, sites: [site("a.com", "social", false)] })).toBe("Pick sites to block");
  });
});

describe("clock arcs", () => {
  it.each([
    ["inside the face", 600, 660, 540, { start: 600, end: 660 }],
    ["started before now", 500, 600, 540, { start: 540, end: 600 }],
    ["beyond twelve hours", 1200, 1400, 540, { start: 1200, end: 1260 }],
    ["twelve hours or more", 0, 2000, 540, { start: 540, end: 1259 }],
    ["no length", 600, 600, 540, { start: 600, end: 601 }],
    ["over", 100, 200, 540, null],
  ])("%s", (_name, start, end, now, expected) => expect(cutArc(start, end, now)).toEqual(expected));
});
