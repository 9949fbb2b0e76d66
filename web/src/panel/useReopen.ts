// Hiding and re-opening with the window: the open animation, a fresh state, and
// the start route again after a long absence.
import { useCallback, useEffect, useRef, type RefObject } from "react";
import { api, markWindowHidden, type Snapshot } from "../shared";
import type { RouteName } from "./routes";
import { startRoute } from "./startRule";

const NAVIGATE_WINS_MS = 1500;
const REOPEN_RESET_MS = 15000;
const SHORTCUT_SKIPS_ANIMATION_MS = 1000;
const OPEN_ANIMATION_MS = 180;

function reducedMotion(): boolean {
  return window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;
}

export interface Reopen {
  /** The window was hidden when the panel loaded. */
  startedHidden(): void;
  /** A `navigate` event arrived: it wins over the reset of a re-open. */
  navigated(): void;
  /** A global shortcut opened the window: it shows without the animation. */
  shortcut(): void;
}

export function useReopen(
  panel: RefObject<HTMLElement>,
  snapshot: Snapshot | null,
  setSnapshot: (next: Snapshot) => void,
  openAt: (name: RouteName) => void,
): Reopen {
  const hiddenSince = useRef<number | null>(null);
  const lastNavigateAt = useRef(-Infinity);
  const lastShortcutAt = useRef(-Infinity);
  const held = useRef(snapshot);
  held.current = snapshot;
  const latest = useRef({ setSnapshot, openAt });
  latest.current = { setSnapshot, openAt };

  useEffect(() => {
    const hidden = () => {
      markWindowHidden(true);
      if (hiddenSince.current === null) hiddenSince.current = performance.now();
    };
    const shownAgain = () => {
      markWindowHidden(false);
      if (hiddenSince.current === null) return;
      const now = performance.now();
      const hiddenFor = now - hiddenSince.current;
      hiddenSince.current = null;
      if (now - lastShortcutAt.current >= SHORTCUT_SKIPS_ANIMATION_MS && !reducedMotion()) {
        panel.current?.animate?.(
          [
            { transform: "scale(0.97)", opacity: 0 },
            { transform: "none", opacity: 1 },
          ],
          { duration: OPEN_ANIMATION_MS, easing: "cubic-bezier(.23, 1, .32, 1)" },
        );
      }
      const state = held.current;
      if (state && now - lastNavigateAt.current > NAVIGATE_WINS_MS && hiddenFor > REOPEN_RESET_MS) {
        latest.current.openAt(startRoute(state, true));
      }
      api.getState().then(
        (next) => latest.current.setSnapshot(next),
        () => undefined,
      );
    };
    const visibility = () => (document.visibilityState === "hidden" ? hidden() : shownAgain());
    window.addEventListener("blur", hidden);
    window.addEventListener("focus", shownAgain);
    document.addEventListener("visibilitychange", visibility);
    return () => {
      window.removeEventListener("blur", hidden);
      window.removeEventListener("focus", shownAgain);
      document.removeEventListener("visibilitychange", visibility);
    };
  }, [panel]);

  return {
    startedHidden: useCallback(() => {
      markWindowHidden(true);
      hiddenSince.current = 0;
    }, []),
    navigated: useCallback(() => {
      lastNavigateAt.current = performance.now();
    }, []),
    shortcut: useCallback(() => {
      lastShortcutAt.current = performance.now();
    }, []),
  };
}
