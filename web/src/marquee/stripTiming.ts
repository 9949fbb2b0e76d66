// The timing of the read-along line: how fast the strip crosses the stage, when
// each word lifts, and the still line shown with reduced motion.

export const SPEED_BASE_MS = 10000;
export const SLOWEST_PX_PER_MS = 0.16;
export const FASTEST_PX_PER_MS = 0.3;
export const LIFT_POINT = 0.62;
export const LIFT_MS = 240;
export const STILL_START_MS = 600;
export const STILL_STEP_MS = 450;
export const STILL_HOLD_MS = 2500;
/** Resting opacity of a word before it lights up. */
export const WORD_DIM = 0.32;

/** The words of a line: split on white space, empty pieces dropped. */
export function splitWords(line: string): string[] {
  return line.split(/\s+/).filter(Boolean);
}

/** Pixels per millisecond for a stage `m` wide and a strip `s` wide. */
export function stripSpeed(m: number, s: number): number {
  const speed = (m + s) / SPEED_BASE_MS;
  return Math.min(FASTEST_PX_PER_MS, Math.max(SLOWEST_PX_PER_MS, speed));
}

/** How long the strip takes from x = m to x = -s. */
export function stripDuration(m: number, s: number): number {
  return (m + s) / stripSpeed(m, s);
}

/** When a word whose centre is `c` px into the strip reaches the lift point. */
export function liftDelay(m: number, c: number, speed: number): number {
  return Math.max(0, (m + c - LIFT_POINT * m) / speed);
}

/** When word `i` of the still line lights up. */
export function stillWordDelay(i: number): number {
  return STILL_START_MS + STILL_STEP_MS * i;
}

/** How long the still line of `n` words stays. */
export function stillDuration(n: number): number {
  return STILL_START_MS + STILL_STEP_MS * n + STILL_HOLD_MS;
}
