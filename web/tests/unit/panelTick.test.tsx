// @vitest-environment jsdom
// The time the panel's screens read: the page's own clock stands in while no tick
// comes, except while the window is hidden, when nothing of the page is drawn.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, it, vi } from "vitest";
import { markWindowHidden } from "../../src/shared";
import { useTick } from "../../src/panel/useTick";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  markWindowHidden(false);
  vi.useRealTimers();
});

it("keeps the page's clock going while shown, and lets it rest while the window is hidden", () => {
  vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "performance", "Date"] });
  const renders: number[] = [];
  function Clock() {
    const [tick] = useTick();
    renders.push(tick.nowMs);
    return null;
  }
  const seconds = (n: number) => {
    for (let i = 0; i < n; i++) act(() => vi.advanceTimersByTime(1000));
  };
  const root = createRoot(document.createElement("div"));
  act(() => root.render(<Clock />));
  const start = renders.length;
  seconds(3);
  expect(renders.length - start).toBe(3);

  markWindowHidden(true);
  const hiddenAt = renders.length;
  seconds(5);
  expect(renders.length).toBe(hiddenAt);

  markWindowHidden(false);
  seconds(1);
  expect(renders.length).toBe(hiddenAt + 1);
  expect(renders.at(-1)).toBe(Date.now());
  act(() => root.unmount());
});
