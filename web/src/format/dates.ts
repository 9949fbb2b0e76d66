// Calendar days: "YYYY-MM-DD" day keys in local time, and date texts.
import { MONTHS } from "./constants";
import { SHORT_DAYS } from "./clock";

const two = (n: number) => String(n).padStart(2, "0");

/** "YYYY-MM-DD" of a local date. */
export function dayKey(date: Date): string {
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
}

/** The local date (midnight) of a "YYYY-MM-DD" text. */
export function parseDayKey(text: string): Date {
  const [y, m, d] = text.split("-").map((part) => parseInt(part, 10));
  return new Date(y, (m || 1) - 1, d || 1);
}

/** The day key n days after `key`. */
export function addDays(key: string, n: number): string {
  const date = parseDayKey(key);
  return dayKey(new Date(date.getFullYear(), date.getMonth(), date.getDate() + n));
}

/** 0 for Monday to 6 for Sunday. */
export function weekdayIndex(date: Date): number {
  return (date.getDay() + 6) % 7;
}

function dateOf(x: string | Date): Date {
  if (x instanceof Date) return x;
  return x.length === 10 ? parseDayKey(x) : new Date(x);
}

/** "3 Nov 2025"; a 10-character text is a day key, other texts instants. */
export function longDate(x: string | Date): string {
  const d = dateOf(x);
  return `${d.getDate()} ${MONTHS[d.getMonth()]} ${d.getFullYear()}`;
}

/** "Mon 3 Nov". */
export function shortDate(x: string | Date): string {
  const d = dateOf(x);
  return `${SHORT_DAYS[weekdayIndex(d)]} ${d.getDate()} ${MONTHS[d.getMonth()]}`;
}

/** "just now", "5 min ago", "3 h ago", else the short date; "never" without an instant. */
export function relativeTime(instant: string | null | undefined, nowMs: number): string {
  if (!instant) return "never";
  const then = new Date(instant);
  const seconds = (nowMs - then.getTime()) / 1000;
  if (seconds < 45) return "just now";
  const minutes = Math.round(seconds / 60);
  if (seconds < 3600) return `${minutes} min ago`;
  if (seconds < 86400) return `${Math.round(seconds / 3600)} h ago`;
  return shortDate(then);
}
