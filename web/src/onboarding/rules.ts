// The onboarding page's fixed tables and the rules its steps apply before they
// call the native side.
import { clockRange } from "../format";
import { emailLooksValid, MIN_PASSWORD, passwordLongEnough } from "../shared/accountRules";
import { DEFAULT_SOCIAL_SITES } from "../shared/sampleData";
import type { DayPreset, PermissionName, Schedule, Snapshot } from "../shared";

export const STEP_COUNT = 5;

/** A step number kept within the five steps (0 to 4). */
export function clampStep(step: number): number {
  if (!Number.isFinite(step)) return 0;
  return Math.min(STEP_COUNT - 1, Math.max(0, Math.trunc(step)));
}

/** The first step: 0, or in the browser preview the `step` query parameter. */
export function firstStep(param: string | null): number {
  if (param === null || param.trim() === "") return 0;
  return clampStep(Number(param));
}

export type SchedulePresetId = "morning" | "work" | "evening";

export interface SchedulePreset {
  id: SchedulePresetId;
  label: string;
  start: string;
  end: string;
  /** The time range as text: "6:00 AM – 10:00 AM". */
  range: string;
}

function preset(id: SchedulePresetId, label: string, start: string, end: string): SchedulePreset {
  return { id, label, start, end, range: clockRange(start, end) };
}

export const SCHEDULE_PRESETS: readonly SchedulePreset[] = [
  preset("morning", "Mornings 6–10 AM", "06:00", "10:00"),
  preset("work", "Work hours 9–5", "09:00", "17:00"),
  preset("evening", "Evenings 8–11 PM", "20:00", "23:00"),
];

export interface PermissionRow {
  key: PermissionName;
  title: string;
  why: string;
}

export const PERMISSION_ROWS: readonly PermissionRow[] = [
  { key: "hosts", title: "Block sites", why: "Asks for your computer password once." },
  { key: "notifications", title: "Notifications", why: "For check-ins, chimes and block reminders." },
  {
    key: "automation",
    title: "See which app you are using (optional)",
    why: "Only for drift nudges. Nothing leaves your computer.",
  },
];

export type AccountMode = "register" | "login";

/** What the account form refuses before any call, in the order it checks; null: fine. */
export function accountProblem(mode: AccountMode, email: string, password: string): string | null {
  if (!emailLooksValid(email)) return "Enter your email address.";
  if (mode === "register" && !passwordLongEnough(password))
    return `Use at least ${MIN_PASSWORD} characters for your password.`;
  if (password.length === 0) return "Enter your password.";
  return null;
}

/** The day preset that the chosen days (ascending indices) name. */
export function presetOfDays(days: readonly number[]): DayPreset {
  switch (days.join(",")) {
    case "0,1,2,3,4,5,6":
      return "every";
    case "0,1,2,3,4":
      return "weekdays";
    case "5,6":
      return "weekends";
    default:
      return "custom";
  }
}

/** The indices of the days that are on, ascending. */
export function daysOn(toggles: readonly boolean[]): number[] {
  return toggles.flatMap((on, day) => (on ? [day] : []));
}

/** The weekly schedule that "Set my schedule" saves. */
export function onboardingSchedule(
  choice: SchedulePreset,
  days: readonly number[],
  newId: () => string,
  nowIso: string,
): Schedule {
  return {
    id: newId(),
    name: null,
    days_preset: presetOfDays(days),
    days: [...days],
    slots: [{ id: newId(), start: choice.start, end: choice.end, on: true }],
    today_keeps: null,
    removed: false,
    updated_at: nowIso,
  };
}

/** The text the last step continues "Your schedule starts …" with. */
export function scheduleTextOf(choice: SchedulePreset): string {
  return `on the days you picked, ${choice.range}`;
}

/** The domains of the switched-on social sites; the default six when there are none. */
export function socialDomains(snap: Snapshot | null): string[] {
  const mine = (snap?.settings?.sites ?? [])
    .filter((site) => site.on && site.group === "social")
    .map((site) => site.domain);
  return mine.length ? mine : DEFAULT_SOCIAL_SITES.map((site) => site.domain);
}

/** "macOS" on a Mac, else "Your computer": from the platform, or the user agent without one. */
export function systemName(platform: string | undefined, userAgent: string): string {
  const source = platform ? platform : userAgent;
  return /mac/i.test(source) ? "macOS" : "Your computer";
}
