// The time the screens read: the native `tick` while it arrives, else the page's
// clock. A document the browser reports hidden is not drawn and needs no clock
// (a redrawn screen there costs the web process every second); a tick comes as
// its window is shown again.
import { useCallback, useEffect, useRef, useState } from "react";
import type { TickPayload } from "../shared";
import type { Tick } from "./screen";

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

export function useTick(): [Tick, (payload: TickPayload) => void] {
  const [tick, setTick] = useState<Tick>(() => ({
    nowMs: Date.now(),
    focusRemaining: null,
    blockRemaining: null,
  }));
  const lastTickAt = useRef(-Infinity);

  const onTick = useCallback((payload: TickPayload) => {
    lastTickAt.current = performance.now();
    setTick(tickOf(payload, Date.now()));
  }, []);

  useEffect(() => {
    const timer = setInterval(() => {
      if (performance.now() - lastTickAt.current > TICK_STALE_MS && document.visibilityState !== "hidden") {
        // The remaining seconds keep their last values.
        setTick((t) => ({ ...t, nowMs: Date.now() }));
      }
    }, FALLBACK_EVERY_MS);
    return () => clearInterval(timer);
  }, []);

  return [tick, onTick];
}
