// The rules of the settings and account screens that do not draw anything.
import { clock12, clockOfTime, formatHhmm, money, parseHhmm, SHORT_DAYS } from "../../format";
import { emailLooksValid, passwordLongEnough } from "../../shared/accountRules";
import type { BalanceEntry, Chime, NudgeSettings, Permissions, Settings } from "../../shared";

/** The chime's hours: "9 AM" for a whole hour, else "9:30 AM". */
export function hourText(hhmm: string): string {
  return clock12(parseHhmm(hhmm)).replace(":00 ", " ");
}

/** The whole hour a stored time falls in, as "HH:00". */
export function wholeHour(hhmm: string): string {
  return formatHhmm(Math.floor(parseHhmm(hhmm) / 60) * 60);
}

/** The 24 whole hours a chime list offers. */
export const CHIME_HOURS: readonly string[] = Array.from({ length: 24 }, (_, h) => formatHhmm(h * 60));

/** The settings with a part of `nudges` replaced, stamped at `now`. */
export function withNudges(settings: Settings, part: Partial<NudgeSettings>, now: string): Settings {
  return { ...settings, nudges: { ...settings.nudges, ...part }, updated_at: now };
}

/** The settings with a part of `chime` replaced, stamped at `now`. */
export function withChime(settings: Settings, part: Partial<Chime>, now: string): Settings {
  return { ...settings, chime: { ...settings.chime, ...part }, updated_at: now };
}

export interface PermissionRow {
  key: keyof Permissions;
  title: string;
  sub: string;
}

export const PERMISSION_ROWS: readonly PermissionRow[] = [
  { key: "hosts", title: "Site blocking", sub: "Lets Tamsel update the hosts file" },
  { key: "notifications", title: "Notifications", sub: "Block, focus and alarm alerts" },
  { key: "automation", title: "Browser checks", sub: "Reads the current site for switch-away nudges" },
];

/** The settings row's value for the permissions; null while they are unknown. */
export function permissionsValue(permissions: Permissions | null): string {
  if (!permissions) return "Check what Tamsel can do";
  const off = PERMISSION_ROWS.filter((row) => !permissions[row.key]).length;
  return off ? `${off} to allow` : "All allowed";
}

const ENTRY_TEXTS: Record<string, string> = {
  TOPUP: "Topped up",
  END_EARLY: "Ended a block early",
  REFUND: "Refund",
  ADJUST: "Adjustment",
};

/** What a ledger entry says: its note, else its kind's text, else its kind. */
export function entryText(entry: BalanceEntry): string {
  if (entry.note) return entry.note;
  return Object.prototype.hasOwnProperty.call(ENTRY_TEXTS, entry.kind) ? ENTRY_TEXTS[entry.kind] : entry.kind;
}

/** "Today, 9:05 AM", "Yesterday, …" or "Mon, …" in local time. */
export function entryWhen(createdAt: string, nowMs: number): string {
  const when = new Date(createdAt);
  const now = new Date(nowMs);
  const dayStart = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
  const today = dayStart(now);
  const yesterday = dayStart(new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1));
  const day = dayStart(when);
  const name = day === today ? "Today" : day === yesterday ? "Yesterday" : SHORT_DAYS[(when.getDay() + 6) % 7];
  return `${name}, ${clockOfTime(when)}`;
}

/** "+$5" for money added, "-$1" for money taken. */
export function entryAmount(cents: number): string {
  return cents > 0 ? `+${money(cents)}` : money(cents);
}

export type AccountMode = "signin" | "create";

/** Whether the account form may be sent. */
export function accountFormValid(mode: AccountMode, name: string, email: string, password: string): boolean {
  if (!emailLooksValid(email)) return false;
  if (!passwordLongEnough(password)) return false;
  return mode === "signin" || name.trim() !== "";
}
