// Waits until a window on the simulated desktop and the page in it are at rest,
// so that what a test reads of them is what a person sees once the motion ends:
// the desktop draws the window as the program's table has it now, and for a few
// frames in a row nothing in either page moves (no animation or transition that
// ends is running, and no box of the window or of the page's screens, cards and
// toasts changes). Animations that never end (a mascot's idle loop) and the read-
// along strip's moving words are no motion of the screen's layout and are not
// waited for.
import type { Page } from "playwright-core";
import { expect } from "vitest";
import type { App } from "./harness";
import { windowOf, type WindowInfo } from "./desktop";

const STILL_FRAMES = 3;

type Drawn = Pick<WindowInfo, "visible" | "x" | "y" | "width" | "height">;

const drawnOf = (w: Drawn | null | undefined): string =>
  w ? JSON.stringify([w.visible, w.x, w.y, w.width, w.height]) : "none";

/** The window as the desktop page last drew it, from its own table of the program's windows. */
function drawnWindow(page: Page, label: string): Promise<Drawn | null> {
  return page.evaluate((label) => {
    // The desktop keeps the table in a top-level binding of its script.
    const table = (0, eval)("windows") as Array<Drawn & { label: string }>;
    return table.find((w) => w.label === label) ?? null;
  }, label);
}

export async function atRest(app: App, label: string, timeout: number): Promise<void> {
  await expect
    .poll(async () => (await drawnWindow(app.page, label).then(drawnOf)) === drawnOf(await windowOf(app.sim, label)), {
      timeout,
    })
    .toBe(true);
  await app.page.evaluate(
    ([label, frames, timeout]) =>
      new Promise<void>((resolve, reject) => {
        const frame = document.querySelector<HTMLIFrameElement>(`iframe.window[data-label="${label}"]`);
        const until = performance.now() + timeout;
        // The strip's words move through it for as long as it shows: that is
        // its content, not a change of the screen.
        const ownMotion = (a: Animation): boolean => {
          const target = (a.effect as KeyframeEffect | null)?.target;
          return !!target?.closest('[role="marquee"]');
        };
        const moving = (doc: Document | null | undefined): boolean =>
          (doc?.getAnimations() ?? []).some(
            (a) =>
              a.playState === "running" && a.effect?.getComputedTiming().iterations !== Infinity && !ownMotion(a),
          );
        const boxes = (): string => {
          const doc = frame?.contentDocument;
          const parts = [frame?.getBoundingClientRect(), doc?.scrollingElement?.scrollHeight];
          doc
            ?.querySelectorAll('.tm-screen, .tm-banner-card, [role="status"], [role="alert"], [role="marquee"]')
            .forEach((e) => parts.push(e.getBoundingClientRect()));
          return JSON.stringify(parts);
        };
        let last = "";
        let still = 0;
        const look = () => {
          const now = boxes();
          still = !moving(document) && !moving(frame?.contentDocument) && now === last ? still + 1 : 0;
          last = now;
          if (still >= frames) resolve();
          else if (performance.now() > until) reject(new Error(`the window ${label} did not come to rest`));
          else requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      }),
    [label, STILL_FRAMES, timeout] as const,
  );
}
