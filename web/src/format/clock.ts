// Times of day: "HH:MM" texts, minutes of the day and the 12-hour clock.
const MINUTES_PER_DAY = 1440;

/** Minutes of the day from "HH:MM"; a missing part counts 0. */
export function parseHhmm(text: string): number {
  const [h, m] = String(text ?? "").split(":");
  const hours = parseInt(h ?? "", 10);
  const minutes = parseInt(m ?? "", 10);
  return (Number.isFinite(hours) ? hours : 0) * 60 + (Number.isFinite(minutes) ? minutes : 0);
}

/** "HH:MM"; 1440 is "24:00", other values wrap around the day. */
export function formatHhmm(m: number): string {
  const total = Math.round(m);
  const inDay = total === MINUTES_PER_DAY ? total : ((total % MINUTES_PER_DAY) + MINUTES_PER_DAY) % MINUTES_PER_DAY;
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(Math.floor(inDay / 60))}:${two(inDay % 60)}`;
}

function hourOf12(h24: number): number {
  const h = h24 % 12;
  return h === 0 ? 12 : h;
}

function meridiem(h24: number): "AM" | "PM" {
  return h24 % 24 < 12 ? "AM" : "PM";
}

/** "h:mm AM" from minutes of the day. */
export function clock12(m: number): string {
  const inDay = ((Math.round(m) % MINUTES_PER_DAY) + MINUTES_PER_DAY) % MINUTES_PER_DAY;
  const h = Math.floor(inDay / 60);
  return `${hourOf12(h)}:${String(inDay % 60).padStart(2, "0")} ${meridiem(h)}`;
}

export function clockOfHhmm(text: string): string {
  return clock12(parseHhmm(text));
}

function asDate(time: string | Date): Date {
  return time instanceof Date ? time : new Date(time);
}

/** "h:mm AM" of an instant, in local time. */
export function clockOfTime(time: string | Date): string {
  const d = asDate(time);
  return clock12(d.getHours() * 60 + d.getMinutes());
}

/** "9:00 AM – 5:00 PM". */
export function clockRange(a: string, b: string): string {
  return `${clockOfHhmm(a)} – ${clockOfHhmm(b)}`;
}

/** The hour, with ":mm" only when the minutes are not zero: "9", "11:30". */
function compactHour(m: number): string {
  const inDay = ((m % MINUTES_PER_DAY) + MINUTES_PER_DAY) % MINUTES_PER_DAY;
  const h = Math.floor(inDay / 60);
  const min = inDay % 60;
  return min ? `${hourOf12(h)}:${String(min).padStart(2, "0")}` : `${hourOf12(h)}`;
}

/** "All day", "9–11 AM" or "9 AM–5 PM". */
export function compactRange(a: string, b: string): string {
  const start = parseHhmm(a);
  const end = parseHhmm(b);
  const span = end - start;
  if (span >= MINUTES_PER_DAY) return "All day";
  const startHalf = meridiem(Math.floor(start / 60));
  const endHalf = meridiem(Math.floor(end / 60));
  if (startHalf === endHalf && span < 720) {
    return `${compactHour(start)}–${compactHour(end)} ${endHalf}`;
  }
  return `${compactHour(start)} ${startHalf}–${compactHour(end)} ${endHalf}`;
}

/** "at 9:00 AM" today, "tomorrow at 9:00 AM", else "Mon at 9:00 AM". */
export function whenText(instant: string | Date, now: string | Date | number = Date.now()): string {
  const when = asDate(instant);
  const today = new Date(typeof now === "number" ? now : asDate(now).getTime());
  const sameDay = (a: Date, b: Date) =>
    a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
  const clock = clockOfTime(when);
  if (sameDay(when, today)) return `at ${clock}`;
  const tomorrow = new Date(today.getFullYear(), today.getMonth(), today.getDate() + 1);
  if (sameDay(when, tomorrow)) return `tomorrow at ${clock}`;
  return `${SHORT_DAYS[(when.getDay() + 6) % 7]} at ${clock}`;
}

export const SHORT_DAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"] as const;
