// The panel's clock, kept apart from the state the screens read. The tick comes
// every second; held with the state, it drew the whole frame again each time
// (every screen, the bars, the mascot, and a measure of the window's height).
// Here it reaches only the components that show time, and each of those draws
// again only when what it shows from the tick has changed.
import { createContext, useContext, useRef, useSyncExternalStore } from "react";
import type { Tick } from "./screen";

export class TickStore {
  private current: Tick;
  private readonly listeners = new Set<() => void>();

  constructor(first: Tick) {
    this.current = first;
  }

  readonly get = (): Tick => this.current;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  set(next: Tick): void {
    this.current = next;
    // Copied first: a listener's component may go away while the tick is told.
    for (const listener of [...this.listeners]) listener();
  }
}

export const TickContext = createContext<TickStore | null>(null);

function useTickStore(): TickStore {
  const store = useContext(TickContext);
  if (!store) throw new Error("the clock is read outside the panel frame");
  return store;
}

interface Picked<T> {
  tick: Tick;
  select: (tick: Tick) => T;
  value: T;
}

/**
 * What a component shows from the tick: it draws again only when `select`
 * gives a value that differs (by Object.is) from the one it drew, so a text
 * that changes once a minute draws once a minute.
 */
export function useClock<T>(select: (tick: Tick) => T): T {
  const store = useTickStore();
  const picked = useRef<Picked<T> | null>(null);
  const read = (): T => {
    const tick = store.get();
    const last = picked.current;
    if (last && last.tick === tick && last.select === select) return last.value;
    const value = select(tick);
    picked.current = { tick, select, value: last && Object.is(last.value, value) ? last.value : value };
    return picked.current.value;
  };
  return useSyncExternalStore(store.subscribe, read);
}

const whole = (tick: Tick) => tick;

/** The whole tick, for a component that shows something new every second. */
export function useTick(): Tick {
  return useClock(whole);
}

/** The tick as it stands when called, for handlers; reading it draws nothing again. */
export function useTickReader(): () => Tick {
  return useTickStore().get;
}
