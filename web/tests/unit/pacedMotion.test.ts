// The mascot's slow movements as a few poses a second: the poses follow the
// eased movement closely, reach its extremes, and are shown at their moments
// on one timer that rests while stopped.
import { describe, expect, it } from "vitest";
import { coarsen, EASE_IN_OUT, Pacer, stepsOf, valueAt, type PacerClock, type Step, type Track } from "../../src/mascot/pacedMotion";
import { BLINK, blinkSteps, BOB, bobSteps, WAVE } from "../../src/mascot/useSlowMovements";

describe("a movement's poses", () => {
  it("follow the style's in-out curve through the keyframes", () => {
    // Halfway along the curve (t = 0.5) lies at x = 0.479375, y = 0.5.
    expect(EASE_IN_OUT(0.479375)).toBeCloseTo(0.5, 6);
    expect(EASE_IN_OUT(0.2)).toBeLessThan(0.05);
    expect(EASE_IN_OUT(0.8)).toBeGreaterThan(0.95);
    // The blink squeezes to 10 % at 95 % of its 4 s, and is open outside 92-98 %.
    expect(valueAt(BLINK, 3800)).toBeCloseTo(0.1, 9);
    expect([0, 1000, 3679, 3921, 4000].map((ms) => valueAt(BLINK, ms))).toEqual([1, 1, 1, 1, 1]);
    expect(valueAt(BOB, 1200)).toBeCloseTo(-3, 9);
    expect(valueAt(BOB, 2400 + 1200)).toBeCloseTo(-3, 9);
  });

  it.each([
    ["bob", BOB, 1],
    ["bob in finer steps", BOB, 0.5],
    ["blink", BLINK, 0.3],
    ["wave", WAVE, 45 / 4],
  ] as const)("%s: few poses, each near the movement, both extremes shown", (_, movement, quantum) => {
    const minGap = 1000 / 30;
    const steps = stepsOf(movement, quantum, minGap);
    const values = movement.keyframes.map((k) => k.value);
    expect(steps[0]).toEqual({ atMs: 0, value: values[0] });
    expect(steps.map((s) => s.value)).toContain(Math.min(...values));
    for (let i = 1; i < steps.length; i++) {
      expect(steps[i].atMs).toBeGreaterThan(steps[i - 1].atMs);
      expect(steps[i].atMs - steps[i - 1].atMs).toBeGreaterThanOrEqual(minGap);
      expect(steps[i].value).not.toBe(steps[i - 1].value);
    }
    // At every moment the pose shown is within one step of where the movement
    // stands, except in the short stretch before a pose is due again.
    let off = 0;
    for (let ms = 0; ms < movement.periodMs; ms++) {
      const shown = steps.filter((s) => s.atMs <= ms).at(-1)!.value;
      if (Math.abs(shown - valueAt(movement, ms)) > quantum) off++;
    }
    expect(off).toBeLessThan(2 * minGap);
    // Far fewer poses than display frames: at most about one per step of each rise and fall.
    const travel = 2 * (Math.max(...values) - Math.min(...values));
    expect(steps.length).toBeLessThanOrEqual(Math.ceil(travel / quantum) + 2);
  });
});

describe("a small mascot's poses", () => {
  const values = (steps: Step[]) => steps.map((step) => step.value);

  it("coarser poses fall on moments of the fine ones and keep both extremes", () => {
    const fine = stepsOf(BOB, 0.5, 1000 / 30);
    for (const quantum of [1, 1.5, 2, 3]) {
      const coarse = coarsen(fine, quantum);
      const moments = new Set(fine.map((step) => step.atMs));
      expect(coarse.every((step) => moments.has(step.atMs))).toBe(true);
      expect(coarse[0]).toEqual(fine[0]);
      expect(values(coarse)).toContain(-3);
      for (let i = 1; i < coarse.length; i++) expect(coarse[i].value).not.toBe(coarse[i - 1].value);
      expect(coarse.length).toBeLessThan(fine.length);
    }
  });

  it.each([
    // size, bob poses, blink poses (each list one cycle, from its start)
    [40, [0, -3, 0], [1, 0.1, 1]],
    [32, [0, -3, 0], [1, 0.1, 1]],
    [52, [0, -2, -3, -2, 0], [1, 0.1, 1]],
    [92, [0, -1, -2, -3, -2, -1, 0], [1, 0.7, 0.1, 0.4, 1]],
  ] as const)("at %i px: the bob %j, the blink %j, in step with the largest", (size, bob, blink) => {
    expect(values(bobSteps(size))).toEqual(bob);
    expect(values(blinkSteps(size))).toEqual(blink);
    const moments = (steps: Step[]) => new Set(steps.map((step) => step.atMs));
    const [bobAt, blinkAt] = [moments(bobSteps(120)), moments(blinkSteps(120))];
    expect(bobSteps(size).every((step) => bobAt.has(step.atMs))).toBe(true);
    expect(blinkSteps(size).every((step) => blinkAt.has(step.atMs))).toBe(true);
  });
});

/** A clock the test moves by hand, with its pending timers. */
function handClock(startMs: number) {
  let now = startMs;
  let timers: Array<{ at: number; run: () => void; id: number }> = [];
  let nextId = 1;
  const clock: PacerClock = {
    now: () => now,
    setTimer: (run, ms) => {
      const id = nextId++;
      timers.push({ at: now + ms, run, id });
      return id;
    },
    clearTimer: (id) => {
      timers = timers.filter((t) => t.id !== id);
    },
  };
  const advanceTo = (ms: number) => {
    for (;;) {
      const due = timers.filter((t) => t.at <= ms).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      timers = timers.filter((t) => t !== due);
      now = due.at;
      due.run();
    }
    now = ms;
  };
  return { clock, advanceTo, pending: () => timers.length };
}

function recordingTrack(periodMs: number, steps: Array<[number, number]>) {
  const shown: Array<[number, number]> = [];
  let clockNow = () => 0;
  const track: Track = {
    periodMs,
    steps: steps.map(([atMs, value]) => ({ atMs, value })),
    show: (value) => shown.push([clockNow(), value]),
  };
  return { track, shown, bind: (now: () => number) => (clockNow = now) };
}

describe("the pacer", () => {
  it("shows each pose at its moment of the cycle, cycles counted from the epoch", () => {
    const { clock, advanceTo } = handClock(10_050);
    const { track, shown, bind } = recordingTrack(1000, [
      [0, 0],
      [300, -1],
      [600, -2],
    ]);
    bind(clock.now);
    new Pacer([track], clock).setRunning(true);
    advanceTo(11_700);
    // Started 50 ms into a cycle: the cycle's first pose at once, then each at its moment.
    expect(shown).toEqual([
      [10_050, 0],
      [10_300, -1],
      [10_600, -2],
      [11_000, 0],
      [11_300, -1],
      [11_600, -2],
    ]);
  });

  it("shows two mascots' poses at the same moments, whenever each started", () => {
    const { clock, advanceTo } = handClock(5_000);
    const first = recordingTrack(1000, [
      [0, 0],
      [500, 1],
    ]);
    const second = recordingTrack(1000, [
      [0, 0],
      [500, 1],
    ]);
    first.bind(clock.now);
    second.bind(clock.now);
    new Pacer([first.track], clock).setRunning(true);
    advanceTo(5_230);
    new Pacer([second.track], clock).setRunning(true);
    advanceTo(7_000);
    const later = (shown: Array<[number, number]>) => shown.filter(([at]) => at > 5_230);
    expect(later(second.shown)).toEqual(later(first.shown));
    expect(later(first.shown).map(([at]) => at)).toEqual([5_500, 6_000, 6_500, 7_000]);
  });

  it("rests where it is while stopped, goes on from the clock's pose, and rests at the start on rest()", () => {
    const { clock, advanceTo, pending } = handClock(0);
    const { track, shown, bind } = recordingTrack(1000, [
      [0, 0],
      [300, -1],
      [600, -2],
    ]);
    bind(clock.now);
    const pacer = new Pacer([track], clock);
    pacer.setRunning(true);
    advanceTo(400);
    pacer.setRunning(false);
    expect(pending()).toBe(0);
    advanceTo(5_700);
    expect(shown).toEqual([
      [0, 0],
      [300, -1],
    ]);
    pacer.setRunning(true);
    expect(shown.at(-1)).toEqual([5_700, -2]);
    pacer.rest();
    expect(shown.at(-1)).toEqual([5_700, 0]);
    expect(pending()).toBe(0);
  });
});
