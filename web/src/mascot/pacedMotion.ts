// The mascot's slow endless movements (the blink and the bob) shown as a few
// still poses a second, each only once the part has moved far enough on screen
// to be seen. An endless style animation makes the browser draw the window anew
// on every display frame, even when a frame moves the part by a hundredth of a
// pixel; behind frosted glass every such frame blurs the whole card again. Here
// one timer per mascot wakes at the next pose worth showing, and the moving part
// is a layer of its own, so a pose repaints nothing.

/** A value at a fraction of the cycle; fractions run from 0 to 1. */
export interface Keyframe {
  at: number;
  value: number;
}

/** An endless movement: keyframes eased segment by segment, as a style animation does. */
export interface Movement {
  periodMs: number;
  keyframes: Keyframe[];
  easing: (progress: number) => number;
}

/** A pose of the movement: the value shown from `atMs` into the cycle on. */
export interface Step {
  atMs: number;
  value: number;
}

/** The cubic Bézier timing curve from (0, 0) to (1, 1) through the two control points, as in style sheets. */
export function cubicBezier(x1: number, y1: number, x2: number, y2: number): (progress: number) => number {
  const axis = (a: number, b: number, t: number) => 3 * a * t * (1 - t) ** 2 + 3 * b * t * t * (1 - t) + t ** 3;
  return (x) => {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    let low = 0;
    let high = 1;
    let t = x;
    for (let i = 0; i < 40; i++) {
      t = (low + high) / 2;
      if (axis(x1, x2, t) < x) low = t;
      else high = t;
    }
    return axis(y1, y2, t);
  };
}

/** The theme's in-out curve. */
export const EASE_IN_OUT = cubicBezier(0.77, 0, 0.175, 1);

/** Where the movement stands `ms` into its cycle. */
export function valueAt(movement: Movement, ms: number): number {
  const { keyframes, periodMs, easing } = movement;
  const at = (((ms % periodMs) + periodMs) % periodMs) / periodMs;
  for (let i = 1; i < keyframes.length; i++) {
    const from = keyframes[i - 1];
    const to = keyframes[i];
    if (at <= to.at) {
      const span = to.at - from.at;
      const progress = span > 0 ? easing((at - from.at) / span) : 1;
      return from.value + (to.value - from.value) * progress;
    }
  }
  return keyframes[keyframes.length - 1].value;
}

/**
 * The poses of one cycle: the value rounded to a multiple of `quantum` away
 * from the first keyframe's value (kept within the keyframes' range), a pose wherever that rounded value changes but
 * never within `minGapMs` of the last one, and the exact value at every keyframe.
 */
export function stepsOf(movement: Movement, quantum: number, minGapMs: number): Step[] {
  const { periodMs, keyframes } = movement;
  const values = keyframes.map((k) => k.value);
  const [low, high] = [Math.min(...values), Math.max(...values)];
  const base = values[0];
  const rounded = (value: number) =>
    Math.min(high, Math.max(low, Number((base + Math.round((value - base) / quantum) * quantum).toFixed(6))));
  const keyframeMs = new Set(keyframes.map((k) => Math.round(k.at * periodMs)));
  const steps: Step[] = [{ atMs: 0, value: valueAt(movement, 0) }];
  for (let ms = 1; ms < periodMs; ms++) {
    const last = steps[steps.length - 1];
    const keyframe = keyframeMs.has(ms);
    const value = keyframe ? valueAt(movement, ms) : rounded(valueAt(movement, ms));
    if (Math.abs(value - last.value) < 1e-9) continue;
    if (keyframe || ms - last.atMs >= minGapMs) steps.push({ atMs: ms, value });
  }
  return steps;
}

/**
 * Fewer poses of the same movement: `steps` rounded to multiples of `quantum`
 * away from the first pose's value, each kept only where its rounded value
 * changes; the extremes stay exact. Every pose left falls at a moment of
 * `steps`, so a mascot drawn with coarser poses than another still changes in
 * the same frames as it.
 */
export function coarsen(steps: Step[], quantum: number): Step[] {
  const values = steps.map((step) => step.value);
  const [low, high] = [Math.min(...values), Math.max(...values)];
  const base = values[0];
  const rounded = (value: number) =>
    value === low || value === high
      ? value
      : Math.min(high, Math.max(low, Number((base + Math.round((value - base) / quantum) * quantum).toFixed(6))));
  const kept: Step[] = [];
  for (const step of steps) {
    const value = rounded(step.value);
    if (kept.length === 0 || Math.abs(value - kept[kept.length - 1].value) > 1e-9) kept.push({ atMs: step.atMs, value });
  }
  return kept;
}

/** A movement as the pacer runs it: its poses and where to show them. */
export interface Track {
  periodMs: number;
  steps: Step[];
  show(value: number): void;
}

/** The clock (in ms since the epoch) and the timer, apart so that tests can drive them. */
export interface PacerClock {
  now(): number;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
}

export const browserClock: PacerClock = {
  now: () => performance.timeOrigin + performance.now(),
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
};

/** Poses due this close to a wake-up are shown with it, so that nearby poses share one drawing. */
const SHARE_WAKE_MS = 8;

/**
 * Runs tracks on one timer. Every cycle starts at a multiple of its length since
 * the epoch, so that all mascots with the same movements show their poses at the
 * same moments and the browser draws them in one frame. Stopped, the parts rest
 * where they are, and go on from the clock's pose when started again.
 */
export class Pacer {
  private readonly shown: number[];
  private timer: unknown = null;

  constructor(
    private readonly tracks: Track[],
    private readonly clock: PacerClock = browserClock,
  ) {
    this.shown = tracks.map(() => -1);
  }

  /** Starts or stops the movements; a start shows the current poses at once. */
  setRunning(running: boolean): void {
    if (running === (this.timer !== null)) return;
    if (running) this.wake();
    else this.cancel();
  }

  /** Stops and shows every part at the start of its cycle, at rest. */
  rest(): void {
    this.cancel();
    this.tracks.forEach((track, i) => {
      track.show(track.steps[0].value);
      this.shown[i] = 0;
    });
  }

  stop(): void {
    this.cancel();
  }

  private cancel(): void {
    if (this.timer !== null) this.clock.clearTimer(this.timer);
    this.timer = null;
  }

  private wake(): void {
    const now = this.clock.now() + SHARE_WAKE_MS;
    let nextMs = Infinity;
    this.tracks.forEach((track, i) => {
      const phase = now % track.periodMs;
      let index = 0;
      while (index + 1 < track.steps.length && track.steps[index + 1].atMs <= phase) index++;
      if (index !== this.shown[i]) {
        track.show(track.steps[index].value);
        this.shown[i] = index;
      }
      const next = index + 1 < track.steps.length ? track.steps[index + 1].atMs : track.periodMs;
      nextMs = Math.min(nextMs, next - phase);
    });
    this.timer = this.clock.setTimer(() => this.wake(), nextMs + SHARE_WAKE_MS);
  }
}
