// Keeps the native window as tall as the panel's content.
import { useEffect, useRef, type RefObject } from "react";
import { setWindowSize } from "../shared";
import { PANEL_WIDTH, panelHeight } from "./windowSize";

function heightOf(element: HTMLElement | null): number {
  return element ? element.getBoundingClientRect().height : 0;
}

export function useWindowSize(
  enabled: boolean,
  topBar: RefObject<HTMLElement>,
  screen: RefObject<HTMLElement>,
  actionBar: RefObject<HTMLElement>,
  layoutKey: string,
): void {
  const lastHeight = useRef<number | null>(null);

  useEffect(() => {
    if (!enabled) return;
    const measure = () => {
      const height = panelHeight(
        heightOf(topBar.current),
        heightOf(screen.current),
        heightOf(actionBar.current),
      );
      if (height === lastHeight.current) return;
      lastHeight.current = height;
      void setWindowSize(PANEL_WIDTH, height);
    };
    const observer = new ResizeObserver(measure);
    for (const ref of [topBar, screen, actionBar]) {
      if (ref.current) observer.observe(ref.current);
    }
    measure();
    return () => observer.disconnect();
  }, [enabled, topBar, screen, actionBar, layoutKey]);
}
