// Listening to the native side's events for as long as a component is mounted.
import { useEffect, useRef } from "react";
import { isNative } from "./bridge";
import type { Unsubscribe } from "./events";

/**
 * Keeps the subscriptions being opened until the returned function ends them.
 * A subscription that only resolves after the end is ended at once, so a page
 * that unmounts quickly leaves no listener behind; one that fails is ignored.
 */
export function keepSubscriptions(pending: Promise<Unsubscribe>[]): Unsubscribe {
  let ended = false;
  const kept: Unsubscribe[] = [];
  for (const subscription of pending) {
    subscription.then(
      (unsubscribe) => (ended ? unsubscribe() : kept.push(unsubscribe)),
      () => undefined,
    );
  }
  return () => {
    ended = true;
    kept.splice(0).forEach((unsubscribe) => unsubscribe());
  };
}

/**
 * Subscribes with `make` while the component is mounted, and anew whenever
 * `key` changes. The browser preview has no native side, so it subscribes to
 * nothing there. The callbacks are those of the render that subscribed: read
 * changing values through refs or state setters.
 */
export function useSubscriptions(make: () => Promise<Unsubscribe>[], key = ""): void {
  const latest = useRef(make);
  latest.current = make;
  useEffect(() => {
    if (!isNative) return;
    return keepSubscriptions(latest.current());
  }, [key]);
}
