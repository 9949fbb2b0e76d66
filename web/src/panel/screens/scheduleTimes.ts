// Blocked times of schedules and locks as minutes from today's local midnight,
// and the schedule rows shared by the blocking and schedule screens.
import { addDays, clockOfTime, compactRange, parseDayKey, parseHhmm, scheduleName, weekdayIndex } from "../../format";
import type { Schedule, Snapshot } from "../../shared";

export interface BlockedTime {
  start: number;
  end: number;
  label: string;
  scheduleId?: string;
  slotIndex?: number;
  lock?: boolean;
}

function midnightMs(nowMs: number): number {
  const d = new Date(nowMs);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
}

/** Local minutes since today's midnight, seconds as a fraction. */
export function minuteOfNow(nowMs: number): number {
  return (nowMs - midnightMs(nowMs)) / 60000;
}

function blocksOn(schedule: Schedule, key: string): boolean {
  return !schedule.removed && schedule.days.includes(weekdayIndex(parseDayKey(key)));
}

/** Schedule times of today and tomorrow (tomorrow moved on by 1440). */
export function scheduleTimes(snapshot: Snapshot): BlockedTime[] {
  const out: BlockedTime[] = [];
  [snapshot.today, addDays(snapshot.today, 1)].forEach((key, day) => {
    for (const schedule of snapshot.schedules) {
      const name = scheduleName(schedule);
      if (blocksOn(schedule, key)) {
        schedule.slots.forEach((slot, index) => {
          if (!slot.on) return;
          out.push({
            start: parseHhmm(slot.start) + day * 1440,
            end: parseHhmm(slot.end) + day * 1440,
            label: `${name} ${compactRange(slot.start, slot.end)}`,
            scheduleId: schedule.id,
            slotIndex: index,
          });
        });
      }
      if (schedule.today_keeps?.date === key) {
        for (const kept of schedule.today_keeps.slots) {
          out.push({
            start: parseHhmm(kept.start) + day * 1440,
            end: parseHhmm(kept.end) + day * 1440,
            label: `${name} ${compactRange(kept.start, kept.end)}`,
            scheduleId: schedule.id,
          });
        }
      }
    }
  });
  return out;
}

/** Locks still to end that are not broken (or that the stretch still holds). */
export function lockTimes(snapshot: Snapshot, nowMs: number): BlockedTime[] {
  const midnight = midnightMs(nowMs);
  const held = new Set(snapshot.block_stretch?.source_ids ?? []);
  return snapshot.locks
    .filter((l) => Date.parse(l.ends_at) > nowMs && (!l.broken_at || held.has(l.id)))
    .map((l) => {
      const label = l.kind === "focus" ? "Focus" : "Quick block";
      return {
        start: (Date.parse(l.starts_at) - midnight) / 60000,
        end: (Date.parse(l.ends_at) - midnight) / 60000,
        label: `${label} until ${clockOfTime(l.ends_at)}`,
        lock: true,
      };
    });
}

export interface ScheduleRow {
  schedule: Schedule;
  slots: string;
  meta: string;
  lit: boolean;
  blocksToday: boolean;
}

function slotsText(schedule: Schedule): string {
  const on = schedule.slots.filter((s) => s.on).sort((a, b) => parseHhmm(a.start) - parseHhmm(b.start));
  const off = schedule.slots.length - on.length;
  const text = on.length ? on.map((s) => compactRange(s.start, s.end)).join(", ") : "All times off";
  return off ? `${text} · ${off} off` : text;
}

/** Rows of the schedules that are not removed or keep times today; today's first. */
export function scheduleRows(snapshot: Snapshot): ScheduleRow[] {
  const today = snapshot.today;
  const rows = snapshot.schedules
    .filter((s) => !s.removed || s.today_keeps?.date === today)
    .map((schedule) => {
      const keeps = schedule.today_keeps?.date === today ? schedule.today_keeps : null;
      const keptText = keeps ? keeps.slots.map((r) => compactRange(r.start, r.end)).join(", ") : "";
      const slots = slotsText(schedule);
      const blocksToday = blocksOn(schedule, today) || !!keeps;
      let meta: string;
      if (schedule.removed) meta = `Today ${keptText || slots} · removed from tomorrow`;
      else if (keeps) meta = `From tomorrow ${slots} · today stays ${keptText}`;
      else if (blocksOn(schedule, today)) meta = slots;
      else meta = `${slots} · not today`;
      const hasOn = schedule.slots.some((s) => s.on);
      return {
        schedule,
        slots,
        meta,
        blocksToday,
        lit: blocksToday && !schedule.removed && (hasOn || !!keeps),
      };
    });
  return [...rows.filter((r) => r.blocksToday), ...rows.filter((r) => !r.blocksToday)];
}
