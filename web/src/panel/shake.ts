// The action's shake, the page's "no" to a press it cannot take. Every press
// starts a fresh shake, even while the last one still runs.
import { useCallback, useEffect, useRef, useState } from "react";

/** One shake of the action; a new object for every press. */
export interface Shake {
  ms: number;
}

const FRAMES: Keyframe[] = [
  { transform: "none" },
  { transform: "translateX(-5px)", offset: 0.2 },
  { transform: "translateX(5px)", offset: 0.4 },
  { transform: "translateX(-5px)", offset: 0.6 },
  { transform: "translateX(5px)", offset: 0.8 },
  { transform: "none" },
];
const EASING = "cubic-bezier(0.77, 0, 0.175, 1)";

/** A shake of `ms` to hand to the action, and the call that starts one. */
export function useShake(ms: number): [Shake | null, () => void] {
  const [shake, setShake] = useState<Shake | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(timer.current), []);
  const start = useCallback(() => {
    setShake({ ms });
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setShake(null), ms);
  }, [ms]);
  return [shake, start];
}

function reducedMotion(): boolean {
  return window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;
}

/** Plays each new shake on `element`, cutting short the one before. */
export function useShakeAnimation(element: { current: HTMLElement | null }, shake: Shake | null | undefined): void {
  const running = useRef<Animation | null>(null);
  useEffect(() => {
    if (!shake || reducedMotion()) return;
    running.current?.cancel();
    running.current = element.current?.animate?.(FRAMES, { duration: shake.ms, easing: EASING }) ?? null;
  }, [element, shake]);
}
