// Money, site names and lists.

/** "$12", "$12.50", "-$1". */
export function money(cents: number): string {
  const sign = cents < 0 ? "-" : "";
  const abs = Math.abs(Math.round(cents));
  const dollars = Math.floor(abs / 100);
  const rest = abs % 100;
  return rest ? `${sign}$${dollars}.${String(rest).padStart(2, "0")}` : `${sign}$${dollars}`;
}

const SPECIAL_LABELS = new Map([
  ["x", "X"],
  ["youtube", "YouTube"],
  ["tiktok", "TikTok"],
]);

/** The display name of a domain: its first label after "www.", capitalised. */
export function siteLabel(domain: string): string {
  const bare = domain.startsWith("www.") ? domain.slice(4) : domain;
  const first = bare.split(".")[0];
  const special = SPECIAL_LABELS.get(first);
  if (special) return special;
  if (!first) return domain;
  return first.charAt(0).toUpperCase() + first.slice(1);
}

const DOMAIN = /^([a-z0-9-]+\.)+[a-z]{2,}$/;

/** The bare lower-case host of what the user typed, or null when it is no domain. */
export function normalizeDomain(text: string): string | null {
  let d = String(text ?? "").trim().toLowerCase();
  d = d.replace(/^[a-z]+:\/\//, "");
  if (d.startsWith("www.")) d = d.slice(4);
  const cut = d.search(/[/?#]/);
  if (cut >= 0) d = d.slice(0, cut);
  d = d.replace(/:\d+$/, "");
  return DOMAIN.test(d) ? d : null;
}

/** "a", "a and b", "a, b and c", "a, b, c and 2 more"; `empty` for none. */
export function namesList(names: readonly string[], empty = "Your picked sites"): string {
  if (!names.length) return empty;
  if (names.length === 1) return names[0];
  if (names.length <= 3) return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
  return `${names.slice(0, 3).join(", ")} and ${names.length - 3} more`;
}
