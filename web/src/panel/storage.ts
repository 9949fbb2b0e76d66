// The panel's local storage; errors of the storage count as no value.

export const PLANNER_SEEN_KEY = "tm.planner.seen";
export const FOCUS_BLOCK_KEY = "tm.focus.block";
export const HELP_VOICE_KEY = "tm.help.voice";

export function readStored(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Not remembered; the default applies next time.
  }
}

/** A "1"/"0" flag whose absence counts as on. */
export function readFlag(key: string): boolean {
  return readStored(key) !== "0";
}

export function writeFlag(key: string, on: boolean): void {
  writeStored(key, on ? "1" : "0");
}
