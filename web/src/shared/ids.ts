/** A random UUID version 4 text. */
export function newId(): string {
  return crypto.randomUUID();
}

/** The current time as ISO 8601 UTC text with milliseconds. */
export function nowIso(): string {
  return new Date().toISOString();
}
