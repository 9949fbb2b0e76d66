// Keeps the native window as tall as the panel's content. The height is measured
// right after each render, before the browser paints it, so the window's new size
// is asked for in the same frame as the content that needs it; an observer covers
// the changes that come without a render (fonts, images, animations). The arrow,
// drawn above the panel, takes its height too.
import { useLayoutEffect, useRef, type RefObject } from "react";
import { setWindowSize } from "../shared";
import { PANEL_WIDTH, panelHeight } from "./windowSize";

// The layout height, which a transform does not change: measured while the
// panel's opening animation scales it down, the drawn height would shrink the
// window below what the content needs, and nothing would measure it again.
function heightOf(element: HTMLElement | null): number {
  return element ? element.offsetHeight : 0;
}

export function useWindowSize(
  enabled: boolean,
  arrow: boolean,
  topBar: RefObject<HTMLElement>,
  screen: RefObject<HTMLElement>,
  actionBar: RefObject<HTMLElement>,
  layoutKey: string,
): void {
  const lastHeight = useRef<number | null>(null);
  const measure = useRef(() => {});
  measure.current = () => {
    if (!enabled) return;
    const height = panelHeight(
      heightOf(topBar.current),
      heightOf(screen.current),
      heightOf(actionBar.current),
      arrow,
    );
    if (height === lastHeight.current) return;
    lastHeight.current = height;
    void setWindowSize(PANEL_WIDTH, height);
  };

  // Every render may change the content's height.
  useLayoutEffect(() => measure.current());

  useLayoutEffect(() => {
    if (!enabled) return;
    const observer = new ResizeObserver(() => measure.current());
    for (const ref of [topBar, screen, actionBar]) {
      if (ref.current) observer.observe(ref.current);
    }
    return () => observer.disconnect();
  }, [enabled, topBar, screen, actionBar, layoutKey]);
}
