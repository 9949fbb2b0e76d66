// The blink (every pose) and the bob (some poses), paced by pacedMotion: they
// move while the window is shown and motion is welcome, rest where they are
// while the window is hidden, and stand still with reduced motion.
import { useEffect, type RefObject } from "react";
import { EASE_IN_OUT, Pacer, stepsOf, type Movement, type Track } from "./pacedMotion";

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

/**
 * The poses shown, the same for every mascot whatever its size: the figure in
 * steps of 1 unit (a third of its rise: a third of a pixel at the panel's guide),
 * the eyes in steps of 30 % of their height, at most 30 poses a second.
 */
const MIN_GAP_MS = 1000 / 30;
const BLINK_STEPS = stepsOf(BLINK, 0.3, MIN_GAP_MS);
const BOB_STEPS = stepsOf(BOB, 1, MIN_GAP_MS);

const HIDDEN_CLASS = "tm-window-hidden";
const REDUCED_MOTION = "(prefers-reduced-motion: reduce)";

/** The blink's track and, with a figure, the bob's. */
export function slowTracks(eyes: HTMLElement, figure: HTMLElement | null): Track[] {
  const tracks: Track[] = [
    {
      periodMs: BLINK.periodMs,
      steps: BLINK_STEPS,
      show: (value) => (eyes.style.transform = value === 1 ? "" : `scaleY(${value.toFixed(2)})`),
    },
  ];
  if (figure) {
    tracks.push({
      periodMs: BOB.periodMs,
      steps: BOB_STEPS,
      show: (value) => (figure.style.transform = value === 0 ? "" : `translateY(${value.toFixed(2)}px)`),
    });
  }
  return tracks;
}

export function useSlowMovements(eyes: RefObject<HTMLElement>, figure: RefObject<HTMLElement>, bobs: boolean): void {
  useEffect(() => {
    const eyesPart = eyes.current;
    const figurePart = bobs ? figure.current : null;
    if (!eyesPart) return;
    const pacer = new Pacer(slowTracks(eyesPart, figurePart));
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
    };
  }, [eyes, figure, bobs]);
}
