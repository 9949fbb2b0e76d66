// @vitest-environment jsdom
// The time the panel's screens read: the page's own clock stands in while no tick
// comes, except while the browser reports the document hidden, when nothing of it
// is drawn.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, it, vi } from "vitest";
import { TickContext, useTick } from "../../src/panel/tickStore";
import { useTickSource } from "../../src/panel/useTickSource";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function setDocumentHidden(hidden: boolean): void {
  Object.defineProperty(document, "visibilityState", { value: hidden ? "hidden" : "visible", configurable: true });
}

afterEach(() => {
  setDocumentHidden(false);
  vi.useRealTimers();
});

it("keeps the page's clock going while the document is visible, and lets it rest while hidden", () => {
  vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "performance", "Date"] });
  const renders: number[] = [];
  function Clock() {
    renders.push(useTick().nowMs);
    return null;
  }
  function Frame() {
    const [clock] = useTickSource();
    return (
      <TickContext.Provider value={clock}>
        <Clock />
      </TickContext.Provider>
    );
  }
  const seconds = (n: number) => {
    for (let i = 0; i < n; i++) act(() => vi.advanceTimersByTime(1000));
  };
  const root = createRoot(document.createElement("div"));
  act(() => root.render(<Frame />));
  const start = renders.length;
  seconds(3);
  expect(renders.length - start).toBe(3);

  setDocumentHidden(true);
  const hiddenAt = renders.length;
  seconds(5);
  expect(renders.length).toBe(hiddenAt);

  setDocumentHidden(false);
  seconds(1);
  expect(renders.length).toBe(hiddenAt + 1);
  expect(renders.at(-1)).toBe(Date.now());
  act(() => root.unmount());
});
