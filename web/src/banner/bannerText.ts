// Texts of the banner's cards.
import { clockOfTime } from "../format";

/** How long ago a drift began: "just now", "{s} s ago" under a minute, else "{m} min ago". */
export function driftAgo(seconds: number | null | undefined): string {
  if (seconds === null || seconds === undefined || !Number.isFinite(seconds)) return "just now";
  if (seconds < 60) return `${Math.max(1, Math.round(seconds))} s ago`;
  return `${Math.round(seconds / 60)} min ago`;
}

/** The chime's time: the nudge's own, else the local time now ("3:05 PM"). */
export function chimeTime(chime: string | null | undefined, now: Date = new Date()): string {
  return chime ? chime : clockOfTime(now);
}
