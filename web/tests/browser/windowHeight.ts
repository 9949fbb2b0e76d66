// Watches, frame by frame on the simulated desktop, whether the panel's window
// is as tall as the panel's content: the top bar, the screen and the action bar
// plus 12 px, and 10 px more for the arrow above the panel, kept between 200 and 460. Runs in the desktop page, which sees the
// window (its frame element) and, on the same origin, the page inside it.
import type { Page } from "playwright-core";

export interface HeightLag {
  /** The longest run of frames in which the window and the content differed by more than 12 px. */
  frames: number;
  /** What the longest run looked like: the route, the content's height and the window's. */
  at: string;
}

export async function watchPanelHeight(page: Page): Promise<void> {
  await page.evaluate(() => {
    const TOLERANCE_PX = 12;
    const CHROME_PX = 12;
    const ARROW_PX = 10;
    const MIN = 200;
    const MAX = 460;
    const lag = { frames: 0, at: "", run: 0 };
    (window as unknown as { panelLag: typeof lag }).panelLag = lag;
    const tick = () => {
      const frame = document.querySelector<HTMLIFrameElement>('iframe.window[data-label="panel"]');
      const doc = frame?.contentDocument;
      const screen = doc?.querySelector(".tm-screen");
      if (frame && doc && screen && getComputedStyle(frame).visibility !== "hidden") {
        const height = (selector: string) => doc.querySelector(selector)?.getBoundingClientRect().height ?? 0;
        const chrome = CHROME_PX + (doc.querySelector(".tm-arrow") ? ARROW_PX : 0);
        const sum = height(".tm-topbar") + screen.getBoundingClientRect().height + height(".tm-actionbar") + chrome;
        const content = Math.min(MAX, Math.max(MIN, Math.round(sum)));
        const shown = frame.getBoundingClientRect().height;
        if (Math.abs(content - shown) > TOLERANCE_PX) {
          lag.run += 1;
          if (lag.run > lag.frames) {
            lag.frames = lag.run;
            lag.at = `${screen.getAttribute("data-route")}: content ${content} px, window ${shown} px`;
          }
        } else {
          lag.run = 0;
        }
      }
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
}

/** The longest lag since the last call; the count starts again. */
export async function takePanelLag(page: Page): Promise<HeightLag> {
  return page.evaluate(() => {
    const lag = (window as unknown as { panelLag: { frames: number; at: string } }).panelLag;
    const seen = { frames: lag.frames, at: lag.at };
    lag.frames = 0;
    lag.at = "";
    return seen;
  });
}
