// Where the panel's clock comes from: the native `tick` while it arrives, else the
// page's clock. A document the browser reports hidden is not drawn and needs no
// clock: it sets no timer at all (one waking it every second costs the web
// process for nothing); a tick comes as its window is shown again.
import { useCallback, useEffect, useRef, useState } from "react";
import type { TickPayload } from "../shared";
import type { Tick } from "./screen";
import { TickStore } from "./tickStore";

export const TICK_STALE_MS = 1500;
const FALLBACK_EVERY_MS = 1000;

export function tickOf(payload: TickPayload, pageNowMs: number): Tick {
  const parsed = Date.parse(payload.now);
  return {
    nowMs: Number.isFinite(parsed) ? parsed : pageNowMs,
    focusRemaining: payload.focus_remaining_sec ?? null,
    blockRemaining: payload.block_remaining_sec ?? null,
  };
}

/** The frame's clock and the handler for the native `tick` that moves it. */
export function useTickSource(): [TickStore, (payload: TickPayload) => void] {
  const [store] = useState(() => new TickStore({ nowMs: Date.now(), focusRemaining: null, blockRemaining: null }));
  // The page's clock starts when a tick is overdue; while ticks come, no timer
  // wakes the page between them.
  const standIn = useRef<{ overdue(): void } | null>(null);

  const onTick = useCallback(
    (payload: TickPayload) => {
      store.set(tickOf(payload, Date.now()));
      standIn.current?.overdue();
    },
    [store],
  );

  useEffect(() => {
    let wait: ReturnType<typeof setTimeout> | undefined;
    let every: ReturnType<typeof setInterval> | undefined;
    const hidden = () => document.visibilityState === "hidden";
    // The remaining seconds keep their last values.
    const step = () => store.set({ ...store.get(), nowMs: Date.now() });
    const rest = () => {
      clearTimeout(wait);
      clearInterval(every);
      wait = undefined;
      every = undefined;
    };
    const run = () => {
      rest();
      step();
      every = setInterval(step, FALLBACK_EVERY_MS);
    };
    // Waits for the next tick; the page's clock starts only if it is overdue.
    const awaitTick = () => {
      rest();
      if (!hidden()) wait = setTimeout(run, TICK_STALE_MS);
    };
    standIn.current = { overdue: awaitTick };
    // A hidden page sets no timer at all; shown again, it gets the latest tick
    // at once from the program, and its own clock only when none comes.
    const follow = () => (hidden() ? rest() : awaitTick());
    document.addEventListener("visibilitychange", follow);
    // No tick has come yet.
    if (!hidden()) every = setInterval(step, FALLBACK_EVERY_MS);
    return () => {
      standIn.current = null;
      document.removeEventListener("visibilitychange", follow);
      rest();
    };
  }, [store]);

  return [store, onTick];
}
