// What the day planner reads from the snapshot: the suggestions, today's blocked
// times, the phrase for the working hours, the tasks to pick and the new schedule.
import {
  MAX_SLOTS,
  clockOfHhmm,
  clockRange,
  dayKey,
  formatHhmm,
  mergeWindows,
  parseDayKey,
  parseHhmm,
  plural,
  scheduleWindows,
  shortMinutes,
  weekdayIndex,
  type MinuteWindow,
} from "../../format";
import type { Schedule, Snapshot, Suggestion, SuggestionBlock, Task } from "../../shared";
import { byOrder, isOpen } from "./dayRules";

export const PICK_LIMIT = 7;
export const LEFTOVER_LIMIT = 6;
export const ESTIMATES = [15, 25, 45, 60, 90] as const;
export const DEFAULT_ESTIMATE = 25;
const NOON = 12 * 60;

/** Offered when the snapshot brings no suggestions. */
export const STANDARD_DAY: Suggestion = {
  id: "standard",
  title: "Standard work day",
  blocks: [{ start: "09:00", end: "17:00" }],
  why: "No social media through your 9 to 5.",
  learned: false,
};

export function plannerSuggestions(snapshot: Snapshot): Suggestion[] {
  return snapshot.planner_suggestions.length ? snapshot.planner_suggestions : [STANDARD_DAY];
}

/** The first learned suggestion, else the first. */
export function firstChoice(suggestions: readonly Suggestion[]): Suggestion {
  return suggestions.find((s) => s.learned) ?? suggestions[0];
}

/** Today's blocked times: the merged windows of every schedule on the snapshot's day. */
export function todayWindows(snapshot: Snapshot): MinuteWindow[] {
  return mergeWindows(snapshot.schedules.flatMap((s) => scheduleWindows(s, snapshot.today)));
}

export function windowsText(windows: readonly MinuteWindow[]): string {
  return windows.map((w) => clockRange(formatHhmm(w.start), formatHhmm(w.end))).join(" and ");
}

export function blocksText(blocks: readonly SuggestionBlock[]): string {
  return blocks.map((b) => clockRange(b.start, b.end)).join(" and ");
}

/** The blocks that no window already holds from their start to their end. */
export function uncoveredBlocks(
  blocks: readonly SuggestionBlock[],
  windows: readonly MinuteWindow[],
): SuggestionBlock[] {
  return blocks.filter((b) => {
    const start = parseHhmm(b.start);
    const end = parseHhmm(b.end);
    return !windows.some((w) => w.start <= start && w.end >= end);
  });
}

/** A schedule for today only, holding the first three of the blocks. */
export function plannedSchedule(
  title: string,
  blocks: readonly SuggestionBlock[],
  today: string,
  nowIso: string,
  newId: () => string,
): Schedule {
  return {
    id: newId(),
    name: title,
    days_preset: "custom",
    days: [weekdayIndex(parseDayKey(today))],
    slots: blocks.slice(0, MAX_SLOTS).map((b) => ({ id: newId(), start: b.start, end: b.end, on: true })),
    today_keeps: null,
    removed: false,
    updated_at: nowIso,
  };
}

/**
 * "between 9:00 AM and 5:00 PM" for the time the work gets done: the block over
 * noon, else the widest gap between blocks, else the one block; "today" without.
 */
export function betweenPhrase(blocks: readonly SuggestionBlock[]): string {
  const sorted = [...blocks].sort((a, b) => parseHhmm(a.start) - parseHhmm(b.start));
  const between = (a: string, b: string) => `between ${clockOfHhmm(a)} and ${clockOfHhmm(b)}`;
  const noon = sorted.find((b) => parseHhmm(b.start) <= NOON && parseHhmm(b.end) >= NOON);
  if (noon) return between(noon.start, noon.end);
  let gap: { from: string; to: string; size: number } | null = null;
  for (let i = 0; i + 1 < sorted.length; i++) {
    const size = parseHhmm(sorted[i + 1].start) - parseHhmm(sorted[i].end);
    if (size > 0 && (!gap || size > gap.size)) gap = { from: sorted[i].end, to: sorted[i + 1].start, size };
  }
  if (gap) return between(gap.from, gap.to);
  if (sorted.length === 1) return between(sorted[0].start, sorted[0].end);
  return "today";
}

function localDay(instant: string): string | null {
  const time = new Date(instant);
  return Number.isNaN(time.getTime()) ? null : dayKey(time);
}

/** The open tasks touched today, by order: the day's first picks. */
export function firstPicks(snapshot: Snapshot): string[] {
  return byOrder(snapshot.tasks)
    .filter((t) => isOpen(t) && localDay(t.updated_at) === snapshot.today)
    .map((t) => t.id);
}

/** The picked tasks that are still open, in the order they were picked. */
export function pickedTasks(snapshot: Snapshot, picks: readonly string[]): Task[] {
  const open = new Map(snapshot.tasks.filter(isOpen).map((t) => [t.id, t]));
  return picks.flatMap((id) => open.get(id) ?? []);
}

/** Up to six open, unpicked tasks last touched before today, newest first. */
export function leftovers(snapshot: Snapshot, picks: readonly string[]): Task[] {
  return snapshot.tasks
    .filter((t) => {
      const day = localDay(t.updated_at);
      return isOpen(t) && !picks.includes(t.id) && day !== null && day < snapshot.today;
    })
    .sort((a, b) => Date.parse(b.updated_at) - Date.parse(a.updated_at))
    .slice(0, LEFTOVER_LIMIT);
}

/** "3 tasks · 1.5h", or "None yet". */
export function tasksLine(tasks: readonly Task[]): string {
  if (!tasks.length) return "None yet";
  const minutes = tasks.reduce((sum, t) => sum + t.est_minutes, 0);
  return `${plural(tasks.length, "task")} · ${shortMinutes(minutes)}`;
}

export function nextEstimate(minutes: number): number {
  const at = ESTIMATES.indexOf(minutes as (typeof ESTIMATES)[number]);
  return ESTIMATES[(at + 1) % ESTIMATES.length];
}

/** The id in `after` that `before` did not hold: the task just added. */
export function addedTaskId(before: readonly Task[], after: readonly Task[]): string | null {
  const known = new Set(before.map((t) => t.id));
  return after.find((t) => !known.has(t.id))?.id ?? null;
}

/** A plan for today that was made, not skipped. */
export function hasMadePlan(snapshot: Snapshot): boolean {
  const plan = snapshot.day_plan_today;
  return !!plan && !!plan.planned_at && !plan.skipped;
}
