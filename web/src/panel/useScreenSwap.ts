// The route the panel is on and the screen it shows: the same route swaps at
// once, a new route fades the old screen out first.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { goBack, navigate, startAt, type Navigation } from "./navigation";
import type { Route, RouteName, RouteParams } from "./routes";

const SCREEN_FADE_OUT_MS = 120;

export interface ScreenSwap {
  /** The route navigated to; `shown` follows it after the fade. */
  current: () => Route;
  shown: Route;
  leaving: boolean;
  go(name: RouteName, params?: RouteParams): void;
  back(): void;
  /** Starts over at a route with no history; `atOnce` skips the fade. */
  openAt(name: RouteName, atOnce?: boolean): void;
}

export function useScreenSwap(body: RefObject<HTMLElement>): ScreenSwap {
  const [nav, setNav] = useState<Navigation>(() => startAt("today"));
  const [shown, setShown] = useState<Route>(nav.current);
  const [leaving, setLeaving] = useState(false);
  const navRef = useRef(nav);
  navRef.current = nav;

  const go = useCallback((name: RouteName, params: RouteParams = {}) => {
    setNav((current) => navigate(current, name, params));
  }, []);
  const back = useCallback(() => setNav((current) => goBack(current)), []);
  const openAt = useCallback((name: RouteName, atOnce = false) => {
    const opening = startAt(name);
    setNav(opening);
    if (atOnce) setShown(opening.current);
  }, []);
  const current = useCallback(() => navRef.current.current, []);

  useEffect(() => {
    const next = nav.current;
    if (next.name === shown.name) {
      // Back on the shown screen before its fade ended: it stays, faded in.
      setLeaving(false);
      if (next !== shown) setShown(next);
      return;
    }
    setLeaving(true);
    const timer = setTimeout(() => {
      setLeaving(false);
      setShown(next);
      if (body.current) body.current.scrollTop = 0;
    }, SCREEN_FADE_OUT_MS);
    return () => clearTimeout(timer);
  }, [nav, shown, body]);

  return { current, shown, leaving, go, back, openAt };
}
