// What the list screens (sites, forever, the adult list, requests, alarms)
// compute from the snapshot and from what the user typed.
import { daysLabel, shortDate } from "../../format";
import type { Alarm, UnblockRequest } from "../../shared";

/** The example domains the screens show: one each, the same wherever a screen repeats it. */
export const VIDEO_SITE_EXAMPLE = "youtube.com";
export const GAMBLING_SITE_EXAMPLE = "casino.com";
export const PLAIN_EXAMPLE = "example.com";

const AVATAR_COLOURS = ["#15171C", "#C13584", "#3B5998", "#FF4500", "#E62117", "#16A34A", "#8B5CF6", "#0E7490"] as const;

/** A site's avatar: the first letter of its name in capitals on a colour picked by its domain. */
export function siteAvatar(name: string, domain: string): { letter: string; colour: string } {
  const code = domain.length ? domain.charCodeAt(0) : 0;
  return {
    letter: name.charAt(0).toUpperCase(),
    colour: AVATAR_COLOURS[(code + domain.length) % AVATAR_COLOURS.length],
  };
}

/** "Opens Mon 3 Nov · {reason}". */
export function requestLine(request: UnblockRequest): string {
  return `Opens ${shortDate(request.opens_at)} · ${request.reason}`;
}

/** The request of a kind for a domain, when the snapshot holds one. */
export function requestFor(
  requests: readonly UnblockRequest[],
  kind: string,
  domain: string,
): UnblockRequest | null {
  return requests.find((r) => r.kind === kind && r.domain === domain) ?? null;
}

/** The search key of the adult list: trimmed, lower-case, without a scheme, "www." or a path. */
export function adultQuery(text: string): string {
  let q = text.trim().toLowerCase();
  if (q.startsWith("http://")) q = q.slice("http://".length);
  else if (q.startsWith("https://")) q = q.slice("https://".length);
  if (q.startsWith("www.")) q = q.slice("www.".length);
  const slash = q.indexOf("/");
  return slash < 0 ? q : q.slice(0, slash);
}

const FULL_DOMAIN = /^([a-z0-9-]+\.)+[a-z]{2,}$/;

/** Letters, digits and hyphens in dot-separated parts, ending in two or more letters. */
export function isFullDomain(query: string): boolean {
  return FULL_DOMAIN.test(query);
}

/** What the adult screen lists for a query. */
export interface AdultListing {
  /** Results of the search without a request of their own. */
  rows: string[];
  /** The domain offered as "Ask about {query}", or none. */
  ask: string | null;
  /** Whether to say that nothing matched. */
  noMatch: boolean;
}

export function adultListing(
  query: string,
  results: readonly string[],
  requests: readonly UnblockRequest[],
): AdultListing {
  if (!query) return { rows: [], ask: null, noMatch: false };
  const requested = new Set(requests.filter((r) => r.kind === "adult").map((r) => r.domain));
  const rows = results.filter((d) => d.includes(query) && !requested.has(d));
  const known = results.some((d) => d.includes(query)) || [...requested].some((d) => d.includes(query));
  const ask = !known && isFullDomain(query) ? query : null;
  return { rows, ask, noMatch: !rows.length && !ask };
}

/** Where Enter on the adult search leads: the "Ask about" domain, or the only listed result. */
export function adultEnterTarget(listing: AdultListing): string | null {
  if (listing.ask) return listing.ask;
  return listing.rows.length === 1 ? listing.rows[0] : null;
}

export type Half = "AM" | "PM";

/** The 24-hour "HH:MM" of a 12-hour choice: 12 AM is "00", 12 PM is "12". */
export function alarmTime(hour12: number, minute: number, half: Half): string {
  const hour = (hour12 % 12) + (half === "PM" ? 12 : 0);
  return `${String(hour).padStart(2, "0")}:${String(minute).padStart(2, "0")}`;
}

/** The alarms in the order of their time texts. */
export function sortedAlarms(alarms: readonly Alarm[]): Alarm[] {
  return [...alarms].sort((a, b) => (a.time < b.time ? -1 : a.time > b.time ? 1 : 0));
}

/** The days of an alarm as its row and form say them: "Once" for none. */
export function repeatLabel(days: readonly number[]): string {
  const label = daysLabel(days);
  return label === "No days" ? "Once" : label;
}

export function alarmName(alarm: Pick<Alarm, "label">): string {
  return alarm.label || "Alarm";
}

/** "{label} · {days}", with " · blocks {n} min" for an alarm that starts a block. */
export function alarmLine(alarm: Alarm): string {
  const line = `${alarmName(alarm)} · ${repeatLabel(alarm.days)}`;
  return alarm.block_minutes != null ? `${line} · blocks ${alarm.block_minutes} min` : line;
}
