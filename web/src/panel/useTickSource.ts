// Where the panel's clock comes from: the native `tick` while it arrives, else the
// page's clock. A document the browser reports hidden is not drawn and needs no
// clock (a redrawn screen there costs the web process every second); a tick
// comes as its window is shown again.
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
  const lastTickAt = useRef(-Infinity);

  const onTick = useCallback(
    (payload: TickPayload) => {
      lastTickAt.current = performance.now();
      store.set(tickOf(payload, Date.now()));
    },
    [store],
  );

  useEffect(() => {
    const timer = setInterval(() => {
      if (performance.now() - lastTickAt.current > TICK_STALE_MS && document.visibilityState !== "hidden") {
        // The remaining seconds keep their last values.
        store.set({ ...store.get(), nowMs: Date.now() });
      }
    }, FALLBACK_EVERY_MS);
    return () => clearInterval(timer);
  }, [store]);

  return [store, onTick];
}
