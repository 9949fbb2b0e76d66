// The schedule editor's working copy: times as minutes of the day, the days, and
// the edits the editor allows before it saves the schedule as a whole.
import { daysOfPreset, formatHhmm, MAX_SLOTS, MIN_SLOT_MINUTES, parseHhmm } from "../../format";
import { newId, type Schedule, type ScheduleSlot } from "../../shared";

const DAY_END = 1440;
const NEW_SLOT_MINUTES = 60;
const STEP = 30;

export type Preset = "every" | "weekdays" | "weekends" | "custom";
export type SlotEnd = "start" | "end";

export interface DraftSlot {
  id: string;
  start: number;
  end: number;
  on: boolean;
  /** The values it had when the editor opened; null for a slot added here. */
  stored: { start: number; end: number; on: boolean } | null;
}

export interface Draft {
  id: string;
  /** The schedule as stored, when the editor opened an existing one. */
  stored: Schedule | null;
  slots: DraftSlot[];
  selected: number | null;
  preset: Preset;
  /** Monday first. */
  flags: boolean[];
}

function isPreset(text: string): text is Preset {
  return text === "every" || text === "weekdays" || text === "weekends" || text === "custom";
}

function flagsOf(days: readonly number[]): boolean[] {
  return Array.from({ length: 7 }, (_, d) => days.includes(d));
}

/** The working copy of a stored schedule that is not removed, else of a new one. */
export function openDraft(schedules: readonly Schedule[], scheduleId?: string, slotIndex?: number): Draft {
  const stored = schedules.find((s) => s.id === scheduleId && !s.removed) ?? null;
  if (!stored) {
    return {
      id: newId(),
      stored: null,
      slots: [{ id: newId(), start: 1200, end: 1260, on: true, stored: null }],
      selected: 0,
      preset: "every",
      flags: flagsOf([0, 1, 2, 3, 4, 5, 6]),
    };
  }
  const ordered = stored.slots
    .slice(0, MAX_SLOTS)
    .map((slot, index) => {
      const start = parseHhmm(slot.start);
      const end = parseHhmm(slot.end);
      return { index, slot: { id: slot.id, start, end, on: slot.on, stored: { start, end, on: slot.on } } };
    })
    .sort((a, b) => a.slot.start - b.slot.start);
  const picked = ordered.findIndex((entry) => entry.index === slotIndex);
  return {
    id: stored.id,
    stored,
    slots: ordered.map((entry) => entry.slot),
    selected: ordered.length ? Math.max(picked, 0) : null,
    preset: isPreset(stored.days_preset) ? stored.days_preset : "custom",
    flags: flagsOf(stored.days),
  };
}

/** The days the editor stands for: the flags for "custom", else the preset's. */
export function draftDays(preset: Preset, flags: readonly boolean[]): number[] {
  if (preset !== "custom") return daysOfPreset(preset);
  return flags.flatMap((on, day) => (on ? [day] : []));
}

/** Switching presets; Custom starts from the days shown so far. */
export function choosePreset(draft: Draft, preset: Preset): Draft {
  const flags = preset === "custom" ? flagsOf(draftDays(draft.preset, draft.flags)) : draft.flags;
  return { ...draft, preset, flags };
}

/**
 * Moves one end of a slot to a half hour, kept at least 30 minutes from its
 * other end and clear of its neighbours (slots are in order of start).
 */
export function moveEnd(slots: readonly DraftSlot[], index: number, which: SlotEnd, value: number): DraftSlot[] {
  const slot = slots[index];
  if (!slot) return [...slots];
  const wanted = Math.round(value / STEP) * STEP;
  const next = { ...slot };
  if (which === "start") {
    const floor = index > 0 ? slots[index - 1].end : 0;
    next.start = Math.max(floor, Math.min(wanted, slot.end - MIN_SLOT_MINUTES));
  } else {
    const ceiling = index < slots.length - 1 ? slots[index + 1].start : DAY_END;
    next.end = Math.min(ceiling, Math.max(wanted, slot.start + MIN_SLOT_MINUTES));
  }
  return slots.map((s, i) => (i === index ? next : s));
}

interface Gap {
  start: number;
  end: number;
}

function gaps(slots: readonly DraftSlot[]): Gap[] {
  const out: Gap[] = [];
  let from = 0;
  for (const slot of slots) {
    if (slot.start > from) out.push({ start: from, end: slot.start });
    from = Math.max(from, slot.end);
  }
  if (from < DAY_END) out.push({ start: from, end: DAY_END });
  return out;
}

/** Whether a gap of 30 minutes is left for another time. */
export function hasFreeGap(slots: readonly DraftSlot[]): boolean {
  return gaps(slots).some((g) => g.end - g.start >= MIN_SLOT_MINUTES);
}

/**
 * Adds an on slot of up to an hour in the first gap of an hour (else of half an
 * hour) after the selected slot, else anywhere; null when no gap is left.
 */
export function addSlot(
  slots: readonly DraftSlot[],
  selected: number | null,
): { slots: DraftSlot[]; selected: number } | null {
  if (slots.length >= MAX_SLOTS) return null;
  const all = gaps(slots);
  const after = selected === null ? 0 : (slots[selected]?.end ?? 0);
  let gap: Gap | undefined;
  for (const need of [NEW_SLOT_MINUTES, MIN_SLOT_MINUTES]) {
    const fits = all.filter((g) => g.end - g.start >= need);
    gap = fits.find((g) => g.start >= after) ?? fits[0];
    if (gap) break;
  }
  if (!gap) return null;
  const added: DraftSlot = {
    id: newId(),
    start: gap.start,
    end: Math.min(gap.end, gap.start + NEW_SLOT_MINUTES),
    on: true,
    stored: null,
  };
  const next = [...slots, added].sort((a, b) => a.start - b.start);
  return { slots: next, selected: next.indexOf(added) };
}

/** Removes a slot; the selection stays on the same slot, or on the one taking its place. */
export function removeSlot(
  slots: readonly DraftSlot[],
  selected: number | null,
  index: number,
): { slots: DraftSlot[]; selected: number | null } {
  const next = slots.filter((_, i) => i !== index);
  if (selected === null || index > selected) return { slots: next, selected };
  if (index < selected) return { slots: next, selected: selected - 1 };
  return { slots: next, selected: next.length ? Math.min(index, next.length - 1) : null };
}

/** Slots as saved: in order of start, touching or overlapping ones of the same state as one. */
export function slotsToSave(slots: readonly DraftSlot[]): ScheduleSlot[] {
  const merged: { id: string; start: number; end: number; on: boolean }[] = [];
  for (const slot of [...slots].sort((a, b) => a.start - b.start)) {
    const last = merged[merged.length - 1];
    if (last && last.on === slot.on && slot.start <= last.end) last.end = Math.max(last.end, slot.end);
    else merged.push({ id: slot.id, start: slot.start, end: slot.end, on: slot.on });
  }
  return merged.map((s) => ({ id: s.id, start: formatHhmm(s.start), end: formatHhmm(s.end), on: s.on }));
}

/** The whole schedule the editor saves. */
export function draftSchedule(draft: Draft, updatedAt: string): Schedule {
  return {
    id: draft.id,
    name: draft.stored?.name ?? null,
    days_preset: draft.preset,
    days: draftDays(draft.preset, draft.flags),
    slots: slotsToSave(draft.slots),
    today_keeps: draft.stored?.today_keeps ?? null,
    removed: false,
    updated_at: updatedAt,
  };
}
