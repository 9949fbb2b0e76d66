// Error values of the bridge: "code: message" texts of the native commands, or a
// framework's error text.

function asText(error: unknown): string {
  if (error === null || error === undefined) return "";
  if (error instanceof Error) return error.message;
  return String(error);
}

/** The error's code: its text up to the first colon, trimmed. */
export function errorCode(error: unknown): string {
  const text = asText(error);
  const colon = text.indexOf(":");
  return (colon < 0 ? text : text.slice(0, colon)).trim();
}

/** The error's detail: its text after the first colon, trimmed ("" without one). */
export function errorDetail(error: unknown): string {
  const text = asText(error);
  const colon = text.indexOf(":");
  return colon < 0 ? "" : text.slice(colon + 1).trim();
}

const ONBOARDING_TEXTS: Record<string, string> = {
  offline: "Can't reach Tamsel right now. You can continue offline and sign in later.",
  not_signed_in: "Sign in first.",
  list_full: "Today is full: 7 open tasks. Finish one first.",
  today_locked: "Today's blocks can't be shortened or removed. The change applies from tomorrow.",
  block_running: "A block is running. It can't be changed.",
};

/** The text onboarding shows for an error. */
export function errorText(error: unknown): string {
  const code = errorCode(error);
  const detail = errorDetail(error);
  if (code === "invalid") return detail || "Check your email and password.";
  const known = ONBOARDING_TEXTS[code];
  if (known) return known;
  return detail || asText(error).trim() || "Something went wrong.";
}
