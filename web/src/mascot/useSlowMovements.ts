// The blink (every pose), the bob (some poses) and the wave, paced by
// pacedMotion: they move while the window is shown and motion is welcome, rest
// where they are while the window is hidden, and stand still with reduced motion.
import { useEffect, type RefObject } from "react";
import { coarsen, EASE_IN_OUT, Pacer, stepsOf, type Movement, type Step, type Track } from "./pacedMotion";

/** Blink: the eyes squeeze to 10 % of their height at 95 % of a 4 s cycle. */
export const BLINK: Movement = {
  periodMs: 4000,
  keyframes: [
    { at: 0, value: 1 },
    { at: 0.92, value: 1 },
    { at: 0.95, value: 0.1 },
    { at: 0.98, value: 1 },
    { at: 1, value: 1 },
  ],
  easing: EASE_IN_OUT,
};

/** Bob: the whole figure rises 3 units and sinks back in 2.4 s. */
export const BOB: Movement = {
  periodMs: 2400,
  keyframes: [
    { at: 0, value: 0 },
    { at: 0.5, value: -3 },
    { at: 1, value: 0 },
  ],
  easing: EASE_IN_OUT,
};

/** Wave: the right arm, raised, swings 45 degrees further up and back in 1.1 s. */
export const WAVE: Movement = {
  periodMs: 1100,
  keyframes: [
    { at: 0, value: -100 },
    { at: 0.5, value: -145 },
    { at: 1, value: -100 },
  ],
  easing: EASE_IN_OUT,
};

/**
 * The poses shown at most: the figure in steps of 1 unit (a third of its rise),
 * the eyes in steps of 30 % of their height, the arm in quarters of its swing
 * (about 3 px at the hand of the planner's mascot: nine poses a wave, where a
 * style animation drew some sixty frames), at most 30 poses a second.
 */
const MIN_GAP_MS = 1000 / 30;
const BLINK_STEPS = stepsOf(BLINK, 0.3, MIN_GAP_MS);
const BOB_STEPS = stepsOf(BOB, 1, MIN_GAP_MS);
export const WAVE_STEPS = stepsOf(WAVE, 45 / 4, MIN_GAP_MS);

/** The drawing's width in units. */
const UNITS = 120;
/** The open eyes' height in units. */
const EYE_UNITS = 16;
/** Eyes shorter than this many pixels show a blink as shut and open again. */
const SMALL_EYES_PX = 8;

/**
 * A small mascot shows only the poses a person can tell apart on screen: the
 * figure moves in whole pixels (at the panel's 40 px guide its 3-unit rise is
 * one pixel: up, and down again), small eyes shut and open without the poses in
 * between. Each pose left falls at a moment of the full table, so mascots of
 * different sizes still change in the same frames.
 */
export function bobSteps(size: number): Step[] {
  const unitsPerPixel = Math.floor(UNITS / size);
  return unitsPerPixel > 1 ? coarsen(BOB_STEPS, Math.min(unitsPerPixel, 3)) : BOB_STEPS;
}

export function blinkSteps(size: number): Step[] {
  return (EYE_UNITS * size) / UNITS < SMALL_EYES_PX ? coarsen(BLINK_STEPS, 0.9) : BLINK_STEPS;
}

/** The waving arm's transform at a pose; its resting pose is the style sheet's. */
export function waveTransform(value: number): string {
  return value === WAVE.keyframes[0].value ? "" : `rotate(${value.toFixed(2)}deg)`;
}

const HIDDEN_CLASS = "tm-window-hidden";
const REDUCED_MOTION = "(prefers-reduced-motion: reduce)";

/** The parts that move: the eyes always, the figure when it bobs, the arm when it waves. */
export interface SlowParts {
  eyes: HTMLElement;
  figure: HTMLElement | null;
  arm: HTMLElement | null;
}

/** The blink's track and, with a figure, the bob's, and with an arm, the wave's, for a mascot `size` px wide. */
export function slowTracks({ eyes, figure, arm }: SlowParts, size: number): Track[] {
  const tracks: Track[] = [
    {
      periodMs: BLINK.periodMs,
      steps: blinkSteps(size),
      show: (value) => (eyes.style.transform = value === 1 ? "" : `scaleY(${value.toFixed(2)})`),
    },
  ];
  if (figure) {
    tracks.push({
      periodMs: BOB.periodMs,
      steps: bobSteps(size),
      show: (value) => (figure.style.transform = value === 0 ? "" : `translateY(${value.toFixed(2)}px)`),
    });
  }
  if (arm) {
    tracks.push({ periodMs: WAVE.periodMs, steps: WAVE_STEPS, show: (value) => (arm.style.transform = waveTransform(value)) });
  }
  return tracks;
}

export function useSlowMovements(
  eyes: RefObject<HTMLElement>,
  figure: RefObject<HTMLElement>,
  bobs: boolean,
  arm: RefObject<HTMLElement>,
  waves: boolean,
  size: number,
): void {
  useEffect(() => {
    const eyesPart = eyes.current;
    const figurePart = bobs ? figure.current : null;
    const armPart = waves ? arm.current : null;
    if (!eyesPart) return;
    const pacer = new Pacer(slowTracks({ eyes: eyesPart, figure: figurePart, arm: armPart }, size));
    const reduced = window.matchMedia?.(REDUCED_MOTION);
    const root = document.documentElement;
    const follow = () => {
      if (reduced?.matches) pacer.rest();
      else pacer.setRunning(!root.classList.contains(HIDDEN_CLASS));
    };
    const classes = new MutationObserver(follow);
    classes.observe(root, { attributes: true, attributeFilter: ["class"] });
    reduced?.addEventListener?.("change", follow);
    follow();
    return () => {
      pacer.stop();
      classes.disconnect();
      reduced?.removeEventListener?.("change", follow);
      eyesPart.style.transform = "";
      if (figurePart) figurePart.style.transform = "";
      if (armPart) armPart.style.transform = "";
    };
  }, [eyes, figure, bobs, arm, waves, size]);
}
