// The half-day dial of the schedule editor: which half shows, where a pointer
// lands, what a press grabs, and the dial's texts.
import { clock12 } from "../../format";
import type { SlotEnd } from "./scheduleDraft";

export type Half = "AM" | "PM";

export const HALF_MINUTES = 720;
const SQUARE = 240;
const RING_INNER = 80;
const RING_OUTER = 120;
/** A press this close to another slot selects it. */
const SELECT_REACH = 6;
/** A press this close to an end of the selected slot grabs the end instead. */
const END_REACH = 20;

export interface DialSlot {
  start: number;
  end: number;
  on: boolean;
}

export function halfStart(half: Half): number {
  return half === "AM" ? 0 : HALF_MINUTES;
}

export function otherHalf(half: Half): Half {
  return half === "AM" ? "PM" : "AM";
}

/** The half in which a minute of the day starts. */
export function halfOf(minute: number): Half {
  return minute < HALF_MINUTES ? "AM" : "PM";
}

export interface PointerSpot {
  /** Minutes on the 12-hour circle, from 12 o'clock clockwise. */
  raw: number;
  /** The angle rounded to a 24th of the turn, as minutes 0 to 690. */
  snapped: number;
  /** From the centre, in the face's 240-unit square. */
  distance: number;
}

/** Where a point of the face's 240-unit square lies on the dial. */
export function spotAt(x: number, y: number): PointerSpot {
  const dx = x - SQUARE / 2;
  const dy = y - SQUARE / 2;
  const angle = ((Math.atan2(dx, -dy) * 180) / Math.PI + 360) % 360;
  return {
    raw: (angle / 360) * HALF_MINUTES,
    snapped: (Math.round(angle / 15) * 30) % HALF_MINUTES,
    distance: Math.hypot(dx, dy),
  };
}

export interface ShownEnd {
  which: SlotEnd;
  value: number;
}

/** The ends of a slot that lie in the shown half: a start at its beginning, an end at its close. */
export function shownEnds(slot: DialSlot | undefined, half: Half): ShownEnd[] {
  if (!slot) return [];
  const from = halfStart(half);
  const to = from + HALF_MINUTES;
  const out: ShownEnd[] = [];
  if (slot.start >= from && slot.start < to) out.push({ which: "start", value: slot.start });
  if (slot.end > from && slot.end <= to) out.push({ which: "end", value: slot.end });
  return out;
}

/** Distance of two minutes on the 720-minute circle. */
function around(a: number, b: number): number {
  const d = (((a - b) % HALF_MINUTES) + HALF_MINUTES) % HALF_MINUTES;
  return Math.min(d, HALF_MINUTES - d);
}

/** The part of a slot in the shown half, as minutes of the circle; null when none. */
function partIn(slot: DialSlot, half: Half): { start: number; end: number } | null {
  const from = halfStart(half);
  const start = Math.max(slot.start, from);
  const end = Math.min(slot.end, from + HALF_MINUTES);
  return end > start ? { start: start - from, end: end - from } : null;
}

function reaches(raw: number, part: { start: number; end: number }): boolean {
  return [raw - HALF_MINUTES, raw, raw + HALF_MINUTES].some(
    (m) => m >= part.start - SELECT_REACH && m <= part.end + SELECT_REACH,
  );
}

export type Press = { select: number } | { grab: SlotEnd } | null;

/** What a press does: select another slot on the ring, else grab the nearer shown end of the selected one. */
export function pressAt(spot: PointerSpot, half: Half, slots: readonly DialSlot[], selected: number | null): Press {
  const ends = shownEnds(selected === null ? undefined : slots[selected], half);
  const onRing = spot.distance >= RING_INNER && spot.distance <= RING_OUTER;
  const nearEnd = ends.some((e) => around(spot.raw, e.value) <= END_REACH);
  if (onRing && !nearEnd) {
    const hit = slots.findIndex((slot, i) => {
      if (i === selected) return false;
      const part = partIn(slot, half);
      return part !== null && reaches(spot.raw, part);
    });
    if (hit >= 0) return { select: hit };
  }
  if (!ends.length) return null;
  const [first, second] = ends;
  if (second && around(spot.snapped, second.value) < around(spot.snapped, first.value)) return { grab: second.which };
  return { grab: first.which };
}

/** The minute of the day a drag means: the snapped minute in the half-day nearest the end's value. */
export function dragMinute(snapped: number, current: number): number {
  const choices = [snapped, snapped + HALF_MINUTES, snapped + 2 * HALF_MINUTES].filter((m) => m >= 0 && m <= 1440);
  return choices.reduce((best, m) => (Math.abs(m - current) < Math.abs(best - current) ? m : best));
}

export function slotRange(slot: DialSlot): string {
  return `${clock12(slot.start)} – ${clock12(slot.end)}`;
}

/** The dial's accessible label. */
export function dialLabel(half: Half, slots: readonly DialSlot[], selected: number | null): string {
  const head = `${half} clock, ${half === "AM" ? "12 AM to 12 PM" : "12 PM to 12 AM"}.`;
  const picked = selected === null ? undefined : slots[selected];
  if (!picked) return `${head} Times: none. Selected: none.`;
  const times = slots.map((s) => `${slotRange(s)}${s.on ? "" : " (off)"}`).join(", ");
  return `${head} Times: ${times}. Selected: ${slotRange(picked)}.`;
}

/** The line under the dial: no times, or a selected time outside or beyond the shown half. */
export function dialHint(half: Half, slots: readonly DialSlot[], selected: number | null): string | null {
  const picked = selected === null ? undefined : slots[selected];
  if (!slots.length) return "No times yet. Add one to block.";
  if (!picked) return null;
  const part = partIn(picked, half);
  const other = otherHalf(half);
  if (!part) return `The selected time is in the ${other} half.`;
  const from = halfStart(half);
  if (picked.start < from || picked.end > from + HALF_MINUTES) return `This time carries on in the ${other} half.`;
  return null;
}
