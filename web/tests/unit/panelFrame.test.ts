import { describe, expect, it } from "vitest";
import { goBack, navigate, startAt, type Navigation } from "../../src/panel/navigation";
import { ROUTES, litTab, type RouteName } from "../../src/panel/routes";
import { startRoute, type PlannerSeen } from "../../src/panel/startRule";
import { followSession } from "../../src/panel/followSession";
import { arrowLeft, panelHeight } from "../../src/panel/windowSize";
import { sampleSnapshot } from "../../src/shared/sampleData";
import type { FocusState, LastSession, Snapshot } from "../../src/shared/types";

const ALL = Object.keys(ROUTES) as RouteName[];

describe("history", () => {
  it("keeps the last 20 distinct routes after 25 navigations", () => {
    let nav = startAt("today");
    const visited = [...ALL.filter((r) => r !== "today"), "today", "settings", "today"] as RouteName[];
    for (const r of visited.slice(0, 25)) nav = navigate(nav, r);
    expect(nav.history.length).toBe(20);
    const names = nav.history.map((e) => e.name);
    expect(new Set(names).size).toBe(names.length);
    // The four oldest routes fell out; "today" moved to the end when it was left again.
    expect(names.slice(0, 2)).toEqual(["blocker", "schedules"]);
    expect(names[names.length - 1]).toBe("today");
    expect(nav.current.name).toBe("settings");
  });

  it("keeps one entry per route with its latest parameters; the same route only changes parameters", () => {
    let nav = startAt("today");
    nav = navigate(nav, "task", { task_id: "a" });
    nav = navigate(nav, "today");
    nav = navigate(nav, "task", { task_id: "b" });
    nav = navigate(nav, "task", { task_id: "c" });
    expect(nav.history).toEqual([
      { name: "task", params: { task_id: "a" } },
      { name: "today", params: {} },
    ]);
    expect(nav.current).toEqual({ name: "task", params: { task_id: "c" } });
  });

  it("goes back along the route table", () => {
    const backOf = (path: Array<[RouteName, object?]>): Navigation => {
      let nav = startAt("today");
      for (const [r, p] of path) nav = navigate(nav, r, p);
      return goBack(nav);
    };
    expect(backOf([["blocker"], ["forever"], ["adult"]]).current.name).toBe("forever");
    expect(
      backOf([["blocker"], ["forever"], ["adult"], ["unblock_request", { request_kind: "adult", domain: "x.com" }]])
        .current.name,
    ).toBe("adult");
    expect(backOf([["blocker"], ["forever"], ["unblock_request", { request_kind: "own" }]]).current.name).toBe(
      "forever",
    );
    expect(backOf([["settings"], ["help", { back: "settings" }]]).current.name).toBe("settings");
    // The `back` parameter wins over the table, and the target gets its last parameters.
    const nav = backOf([["blocker"], ["schedules"], ["schedule_edit", { schedule_id: "s1" }], ["help", { back: "schedule_edit" }]]);
    expect(nav.current).toEqual({ name: "schedule_edit", params: { schedule_id: "s1" } });
    expect(nav.history.map((e) => e.name)).toEqual(["today", "blocker", "schedules"]);
  });

  it("lights the tab of the route table", () => {
    expect(litTab({ name: "block_now", params: { back: "blocker" } })).toBe("blocker");
    expect(litTab({ name: "block_now", params: {} })).toBe("today");
    expect(litTab({ name: "blocked", params: {} })).toBe("blocker");
    expect(litTab({ name: "settings", params: {} })).toBe(null);
  });
});

function memorySeen(day: string | null): PlannerSeen & { day: string | null } {
  const seen = {
    day,
    read: () => seen.day,
    write: (d: string) => {
      seen.day = d;
    },
  };
  return seen;
}

const FOCUS: FocusState = {
  session_id: "f1",
  kind: "focus",
  task_id: "t1",
  task_title: "Write",
  started_at: "2025-11-03T14:00:00.000Z",
  ends_at: "2025-11-03T14:25:00.000Z",
  total_sec: 1500,
  remaining_sec: 900,
  paused: false,
  lock_id: null,
  on_task_apps: [],
};

const RECAP: LastSession = {
  session_id: "f1",
  kind: "focus",
  task_id: "t1",
  task_title: "Write",
  outcome: "timeup",
  focused_sec: 1500,
  ended_at: "2025-11-03T14:25:00.000Z",
  blocked: false,
};

function snap(over: Partial<Snapshot>): Snapshot {
  return { ...sampleSnapshot(new Date(2025, 10, 3, 9)), ...over };
}

describe("start rule", () => {
  it("opens the planner once a day while no day plan is set", () => {
    const seen = memorySeen("2025-11-02");
    const s = snap({});
    expect(startRoute(s, true, seen)).toBe("planner");
    expect(seen.day).toBe("2025-11-03");
    expect(startRoute(s, true, seen)).toBe("today");
  });

  it("skips the planner when it may not open or the day is planned", () => {
    const seen = memorySeen(null);
    expect(startRoute(snap({}), false, seen)).toBe("today");
    expect(seen.day).toBe(null);
    const planned = snap({ day_plan_today: { date: "2025-11-03", planned_at: null, skipped: true } });
    expect(startRoute(planned, true, seen)).toBe("today");
  });

  it("prefers the session, then its recap, then the running block", () => {
    const seen = memorySeen("2025-11-03");
    const stretch = {
      starts_at: "2025-11-03T14:00:00.000Z",
      ends_at: "2025-11-03T15:00:00.000Z",
      labels: ["Quick block"],
      source_ids: ["l1"],
      domains: [],
      ending_at: null,
    };
    expect(startRoute(snap({ focus: FOCUS, last_session: RECAP, block_stretch: stretch }), true, seen)).toBe("active");
    expect(startRoute(snap({ last_session: RECAP, block_stretch: stretch }), true, seen)).toBe("recap");
    expect(startRoute(snap({ block_stretch: stretch }), true, seen)).toBe("blocked");
  });
});

describe("following the session", () => {
  it.each<[string, string | null, Partial<Snapshot>, RouteName, RouteName | null]>([
    ["a new session opens active", null, { focus: FOCUS }, "today", "active"],
    ["but not over the planner", null, { focus: FOCUS }, "planner", null],
    ["the same session stays", "f1", { focus: FOCUS }, "settings", null],
    ["a following break opens active", "f1", { focus: { ...FOCUS, session_id: "b1" } }, "recap", "active"],
    ["an ended session shows its recap", "f1", { last_session: RECAP }, "today", "recap"],
    ["a recap while on active", null, { last_session: RECAP }, "active", "recap"],
    ["an old recap does not pull the panel", null, { last_session: RECAP }, "today", null],
    ["a dismissed recap returns to today", null, {}, "recap", "today"],
    ["a stopped session without recap returns to today", "f1", {}, "active", "today"],
    ["nothing else moves", null, {}, "settings", null],
  ])("%s", (_, seenId, over, current, want) => {
    expect(followSession(seenId, snap(over), current)).toBe(want);
  });
});

describe("window size and arrow", () => {
  it.each([
    [[40, 98, 0], false, 200],
    [[40, 500, 48], false, 460],
    [[44, 200.4, 50], false, 306],
    [[44, 200.6, 50], false, 307],
    // The arrow above the panel takes its 10 px too, within the same bounds.
    [[44, 200.4, 50], true, 316],
    [[40, 150, 0], true, 212],
    [[40, 390, 48], true, 460],
  ] as Array<[[number, number, number], boolean, number]>)("%j, arrow %s -> %i", ([a, b, c], arrow, want) => {
    expect(panelHeight(a, b, c, arrow)).toBe(want);
  });

  it("keeps the arrow inside the corners", () => {
    expect([arrowLeft(-5), arrowLeft(28), arrowLeft(320), arrowLeft(700)]).toEqual([28, 28, 320, 612]);
  });
});
