// The schedule editor's notes: what today would lose, and where the edited times
// meet other schedules.
import {
  clock12,
  compactRange,
  daysLabel,
  formatHhmm,
  mergeWindows,
  parseDayKey,
  parseHhmm,
  scheduleName,
  scheduleWindows,
  weekdayIndex,
  type MinuteWindow,
} from "../../format";
import type { Schedule } from "../../shared";
import type { DialSlot } from "./dialRules";

function onWindows(slots: readonly DialSlot[]): MinuteWindow[] {
  return slots.filter((s) => s.on).map((s) => ({ start: s.start, end: s.end }));
}

/**
 * Today's windows of the stored schedule that no merged on time of the edited one
 * covers; the edited times count only when the edited days hold today.
 */
export function todayLost(
  stored: Schedule | null,
  slots: readonly DialSlot[],
  days: readonly number[],
  today: string,
): MinuteWindow[] {
  if (!stored) return [];
  const cover = days.includes(weekdayIndex(parseDayKey(today))) ? mergeWindows(onWindows(slots)) : [];
  return scheduleWindows(stored, today).filter((w) => !cover.some((c) => c.start <= w.start && w.end <= c.end));
}

/** The note shown when today would lose time, which the native side keeps anyway. */
export function todayNote(stored: Schedule | null, lost: readonly MinuteWindow[], today: string): string | null {
  if (!lost.length) return null;
  const kept =
    stored?.today_keeps?.date === today
      ? stored.today_keeps.slots.map((r) => ({ start: parseHhmm(r.start), end: parseHhmm(r.end) }))
      : lost;
  const ranges = [...kept]
    .sort((a, b) => a.start - b.start || a.end - b.end)
    .map((w) => `${clock12(w.start)} – ${clock12(w.end)}`)
    .join(", ");
  return `Shorter times start tomorrow. Today keeps ${ranges}, so you can't cut it short.`;
}

const touches = (a: MinuteWindow, b: MinuteWindow) => a.start <= b.end && b.start <= a.end;

function slotWindows(schedule: Schedule): MinuteWindow[] {
  return schedule.slots.filter((s) => s.on).map((s) => ({ start: parseHhmm(s.start), end: parseHhmm(s.end) }));
}

function rangeText(w: MinuteWindow): string {
  const text = compactRange(formatHhmm(w.start), formatHhmm(w.end));
  return text === "All day" ? "all day" : text.replace("–", " – ");
}

function daysText(days: readonly number[]): string {
  const label = daysLabel(days);
  return label === "Every day" || label === "Weekdays" || label === "Weekends" ? label.toLowerCase() : label;
}

/**
 * "Overlaps {name} {ranges}" for each other schedule whose on times meet the
 * edited ones on a shared day, then what the first shared day (and every day
 * that reads the same) blocks around the edited times.
 */
export function overlapNote(
  schedules: readonly Schedule[],
  selfId: string,
  days: readonly number[],
  slots: readonly DialSlot[],
): string | null {
  const mine = onWindows(slots);
  const others = schedules.filter((s) => s.id !== selfId && !s.removed);
  const meeting = others
    .filter((s) => s.days.some((d) => days.includes(d)))
    .map((schedule) => ({
      schedule,
      ranges: slotWindows(schedule)
        .filter((t) => mine.some((m) => touches(m, t)))
        .sort((a, b) => a.start - b.start),
    }))
    .filter((entry) => entry.ranges.length);
  if (!meeting.length) return null;

  const head = meeting
    .map(({ schedule, ranges }) => {
      const list = ranges.map((w) => compactRange(formatHhmm(w.start), formatHhmm(w.end))).join(", ");
      return `Overlaps ${scheduleName(schedule)} ${list}`;
    })
    .join(" and ");

  const blockedOn = (day: number): string => {
    const theirs = others.filter((s) => s.days.includes(day)).flatMap(slotWindows);
    const met = mine.filter((m) => theirs.some((t) => touches(m, t)));
    return mergeWindows([...mine, ...theirs])
      .filter((w) => met.some((m) => w.start <= m.start && m.end <= w.end))
      .map(rangeText)
      .join(", ");
  };
  const shared = [...new Set(days)]
    .sort((a, b) => a - b)
    .filter((d) => meeting.some((entry) => entry.schedule.days.includes(d)));
  const first = blockedOn(shared[0]);
  const sameDays = shared.filter((d) => blockedOn(d) === first);
  return `${head}. On ${daysText(sameDays)} you're blocked ${first}.`;
}
