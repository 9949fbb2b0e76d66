import { describe, expect, it } from "vitest";
import {
  addDays,
  clock12,
  clockOfTime,
  clockRange,
  compactRange,
  countdown,
  dayKey,
  daysLabel,
  daysOfPreset,
  durationWords,
  formatHhmm,
  hoursMinutes,
  longDate,
  mergeWindows,
  money,
  namesList,
  normalizeDomain,
  parseDayKey,
  parseHhmm,
  plural,
  relativeTime,
  scheduleName,
  scheduleWindows,
  shortDate,
  shortMinutes,
  siteLabel,
  weekdayIndex,
  whenText,
} from "../../src/format";
import type { Schedule } from "../../src/shared/types";

type Case<A extends unknown[], R> = [A, R];

function table<A extends unknown[], R>(name: string, fn: (...args: A) => R, cases: Case<A, R>[]) {
  describe(name, () => {
    it.each(cases.map(([args, want]) => ({ args, want })))("$args -> $want", ({ args, want }) => {
      expect(fn(...args)).toEqual(want);
    });
  });
}

table("shortMinutes", shortMinutes, [
  [[45], "45m"],
  [[90], "1.5h"],
  [[120], "2h"],
  [[100], "1.7h"],
  [[61], "1h"],
]);

table("hoursMinutes", hoursMinutes, [
  [[65], "1h 5m"],
  [[120], "2h"],
  [[59.6], "1h"],
  [[-5], "0m"],
  [[45], "45m"],
]);

table("durationWords", durationWords, [
  [[3599], "1 hour"],
  [[7199], "2 hours"],
  [[5400], "1 hour 30 minutes"],
  [[60], "1 minute"],
  [[0], "1 minute"],
  [[29], "1 minute"],
  [[150], "3 minutes"],
  [[3660], "1 hour 1 minute"],
]);

table("countdown", countdown, [
  [[0], "00:00"],
  [[-4], "00:00"],
  [[65], "01:05"],
  [[3599.6], "1:00:00"],
  [[3725], "1:02:05"],
]);

table("parseHhmm", parseHhmm, [
  [["09:30"], 570],
  [["24:00"], 1440],
  [["7"], 420],
  [[""], 0],
]);

table("formatHhmm", formatHhmm, [
  [[1440], "24:00"],
  [[1500], "01:00"],
  [[-30], "23:30"],
  [[0], "00:00"],
  [[2880], "00:00"],
]);

table("clock12", clock12, [
  [[0], "12:00 AM"],
  [[9 * 60 + 5], "9:05 AM"],
  [[12 * 60], "12:00 PM"],
  [[23 * 60 + 59], "11:59 PM"],
  [[1440], "12:00 AM"],
]);

table("clockRange", clockRange, [[["09:00", "17:30"], "9:00 AM – 5:30 PM"]]);

table("compactRange", compactRange, [
  [["09:00", "17:00"], "9 AM–5 PM"],
  [["09:00", "11:30"], "9–11:30 AM"],
  [["00:00", "24:00"], "All day"],
  [["13:00", "15:00"], "1–3 PM"],
  [["20:00", "24:00"], "8 PM–12 AM"],
  [["00:00", "12:00"], "12 AM–12 PM"],
]);

describe("local dates", () => {
  it("reads and writes day keys in local time, across the DST change", () => {
    const d = parseDayKey("2025-11-02");
    expect([d.getFullYear(), d.getMonth(), d.getDate(), d.getHours()]).toEqual([2025, 10, 2, 0]);
    expect(dayKey(d)).toBe("2025-11-02");
    expect(addDays("2025-11-01", 1)).toBe("2025-11-02");
    expect(addDays("2025-11-02", 1)).toBe("2025-11-03");
    expect(addDays("2025-03-09", -1)).toBe("2025-03-08");
    expect(addDays("2024-02-28", 1)).toBe("2024-02-29");
    expect(addDays("2025-12-31", 1)).toBe("2026-01-01");
  });

  it("numbers weekdays from Monday", () => {
    expect(weekdayIndex(parseDayKey("2025-11-03"))).toBe(0);
    expect(weekdayIndex(parseDayKey("2025-11-09"))).toBe(6);
  });

  it("writes long and short dates of day keys and instants", () => {
    expect(longDate("2025-11-03")).toBe("3 Nov 2025");
    // 02:00 UTC is still the evening before in New York.
    expect(longDate("2025-11-03T02:00:00.000Z")).toBe("2 Nov 2025");
    expect(shortDate("2025-11-03")).toBe("Mon 3 Nov");
  });

  it("says when an instant is, relative to now", () => {
    const now = new Date(2025, 10, 3, 8, 0).getTime();
    expect(whenText(new Date(2025, 10, 3, 9, 30), now)).toBe("at 9:30 AM");
    expect(whenText(new Date(2025, 10, 4, 0, 15), now)).toBe("tomorrow at 12:15 AM");
    expect(whenText(new Date(2025, 10, 6, 17, 0), now)).toBe("Thu at 5:00 PM");
    expect(clockOfTime(new Date(2025, 10, 3, 14, 7).toISOString())).toBe("2:07 PM");
  });

  it("writes how long ago something was", () => {
    const now = Date.parse("2025-11-03T15:00:00.000Z");
    const ago = (s: number) => new Date(now - s * 1000).toISOString();
    expect(relativeTime(null, now)).toBe("never");
    expect(relativeTime(ago(44), now)).toBe("just now");
    expect(relativeTime(ago(90), now)).toBe("2 min ago");
    expect(relativeTime(ago(59 * 60), now)).toBe("59 min ago");
    expect(relativeTime(ago(5.4 * 3600), now)).toBe("5 h ago");
    expect(relativeTime(ago(3 * 86400), now)).toBe("Fri 31 Oct");
  });
});

table("daysOfPreset", daysOfPreset, [
  [["every", []], [0, 1, 2, 3, 4, 5, 6]],
  [["weekdays", [6]], [0, 1, 2, 3, 4]],
  [["weekends", []], [5, 6]],
  [["custom", [4, 1, 4, 0]], [0, 1, 4]],
]);

table("daysLabel", daysLabel, [
  [[[6, 5, 4, 3, 2, 1, 0]], "Every day"],
  [[[0, 1, 2, 3, 4, 4]], "Weekdays"],
  [[[6, 5]], "Weekends"],
  [[[1, 0]], "Mon, Tue"],
  [[[]], "No days"],
]);

function schedule(over: Partial<Schedule>): Schedule {
  return {
    id: "s1",
    name: null,
    days_preset: "weekdays",
    days: [0, 1, 2, 3, 4],
    slots: [],
    today_keeps: null,
    removed: false,
    updated_at: "2025-11-01T00:00:00.000Z",
    ...over,
  };
}

describe("schedules", () => {
  it("names a schedule by its trimmed name, else by its days", () => {
    expect(scheduleName(schedule({ name: "  Deep work " }))).toBe("Deep work");
    expect(scheduleName(schedule({ name: "   " }))).toBe("Weekdays");
  });

  it("merges touching and overlapping windows", () => {
    expect(
      mergeWindows([
        { start: 600, end: 700 },
        { start: 540, end: 600 },
        { start: 650, end: 660 },
        { start: 800, end: 900 },
      ]),
    ).toEqual([
      { start: 540, end: 700 },
      { start: 800, end: 900 },
    ]);
  });

  it("gives a day's windows: switched-on times on its days, plus that day's kept times", () => {
    const s = schedule({
      slots: [
        { id: "a", start: "09:00", end: "12:00", on: true },
        { id: "b", start: "11:00", end: "13:00", on: true },
        { id: "c", start: "20:00", end: "24:00", on: false },
      ],
      today_keeps: { date: "2025-11-08", slots: [{ start: "06:00", end: "07:00" }] },
    });
    expect(scheduleWindows(s, "2025-11-03")).toEqual([{ start: 540, end: 780 }]);
    // Saturday is not one of its days, but the kept time still blocks that day.
    expect(scheduleWindows(s, "2025-11-08")).toEqual([{ start: 360, end: 420 }]);
    expect(scheduleWindows({ ...s, removed: true }, "2025-11-03")).toEqual([]);
  });
});

table("money", money, [
  [[1250], "$12.50"],
  [[-100], "-$1"],
  [[0], "$0"],
  [[5], "$0.05"],
  [[-1999], "-$19.99"],
]);

table("siteLabel", siteLabel, [
  [["www.youtube.com"], "YouTube"],
  [["x.com"], "X"],
  [["tiktok.com"], "TikTok"],
  [["www.reddit.com"], "Reddit"],
  [["news.ycombinator.com"], "News"],
  [[".hidden.com"], ".hidden.com"],
  [["constructor.io"], "Constructor"],
]);

table("normalizeDomain", normalizeDomain, [
  [["  HTTPS://www.YouTube.com:8080/watch?v=1#t  "], "youtube.com"],
  [["reddit.com/r/all"], "reddit.com"],
  [["sub.example.co.uk?x"], "sub.example.co.uk"],
  [["localhost"], null],
  [["http://"], null],
  [["exa mple.com"], null],
  [["example.c0m"], null],
]);

table("namesList", namesList, [
  [[[]], "Your picked sites"],
  [[[], "Nothing yet"], "Nothing yet"],
  [[["a"]], "a"],
  [[["a", "b"]], "a and b"],
  [[["a", "b", "c"]], "a, b and c"],
  [[["a", "b", "c", "d", "e"]], "a, b, c and 2 more"],
]);

table("plural", plural, [
  [[1, "task"], "1 task"],
  [[0, "task"], "0 tasks"],
  [[2, "child", "children"], "2 children"],
]);
