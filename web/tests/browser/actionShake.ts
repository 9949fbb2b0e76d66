// The action bar's shake as the browser runs it: pressed twice, the second time
// while the first shake still runs, every press must start a shake of its own.
import type { Page } from "playwright-core";

export interface Shakes {
  /** The length of every shake seen, in ms. */
  durations: number[];
  /** Whether the second press started a new shake. */
  restarted: boolean;
}

export async function pressTwiceWhileShaking(page: Page): Promise<Shakes> {
  return page.locator(".tm-action").evaluate(async (button: HTMLButtonElement) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const shakes = () => button.getAnimations().filter((a) => !(a instanceof CSSTransition));
    const until = async (seen: (list: Animation[]) => boolean) => {
      for (let i = 0; i < 60 && !seen(shakes()); i++) await frame();
      return shakes();
    };
    button.click();
    const first = await until((list) => list.length > 0);
    button.click();
    const second = await until((list) => list.some((a) => !first.includes(a)));
    const fresh = second.filter((a) => !first.includes(a));
    return {
      durations: [...first, ...fresh].map((a) => Number(a.effect?.getTiming().duration)),
      restarted: first.length === 1 && fresh.length === 1,
    };
  });
}
