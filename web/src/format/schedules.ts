// Days and minute windows of weekly schedules.
import type { Schedule } from "../shared/types";
import { SHORT_DAYS, parseHhmm } from "./clock";
import { parseDayKey, weekdayIndex } from "./dates";

export interface MinuteWindow {
  start: number;
  end: number;
}

function distinctSorted(days: readonly number[]): number[] {
  return [...new Set(days)].sort((a, b) => a - b);
}

/** The days of a preset; "custom" (or anything else) keeps the given days. */
export function daysOfPreset(preset: string, days: readonly number[] = []): number[] {
  switch (preset) {
    case "every":
      return [0, 1, 2, 3, 4, 5, 6];
    case "weekdays":
      return [0, 1, 2, 3, 4];
    case "weekends":
      return [5, 6];
    default:
      return distinctSorted(days);
  }
}

/** "Every day", "Weekdays", "Weekends", "Mon, Tue" or "No days". */
export function daysLabel(days: readonly number[]): string {
  const list = distinctSorted(days);
  const key = list.join(",");
  if (key === "0,1,2,3,4,5,6") return "Every day";
  if (key === "0,1,2,3,4") return "Weekdays";
  if (key === "5,6") return "Weekends";
  if (!list.length) return "No days";
  return list.map((d) => SHORT_DAYS[d] ?? String(d)).join(", ");
}

export function scheduleName(schedule: Pick<Schedule, "name" | "days">): string {
  const name = (schedule.name ?? "").trim();
  return name || daysLabel(schedule.days);
}

/** Sorted by start; a window that starts at or before the previous end joins it. */
export function mergeWindows(list: readonly MinuteWindow[]): MinuteWindow[] {
  const sorted = [...list].sort((a, b) => a.start - b.start);
  const out: MinuteWindow[] = [];
  for (const w of sorted) {
    const last = out[out.length - 1];
    if (last && w.start <= last.end) last.end = Math.max(last.end, w.end);
    else out.push({ ...w });
  }
  return out;
}

/** The schedule's blocked minutes on one day: its switched-on times and that day's kept times. */
export function scheduleWindows(schedule: Schedule, key: string): MinuteWindow[] {
  const windows: MinuteWindow[] = [];
  if (!schedule.removed && schedule.days.includes(weekdayIndex(parseDayKey(key)))) {
    for (const slot of schedule.slots) {
      if (slot.on) windows.push({ start: parseHhmm(slot.start), end: parseHhmm(slot.end) });
    }
  }
  if (schedule.today_keeps && schedule.today_keeps.date === key) {
    for (const kept of schedule.today_keeps.slots) {
      windows.push({ start: parseHhmm(kept.start), end: parseHhmm(kept.end) });
    }
  }
  return mergeWindows(windows);
}
