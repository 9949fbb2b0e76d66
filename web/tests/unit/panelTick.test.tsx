// @vitest-environment jsdom
// The time the panel's screens read: the page's own clock stands in while no tick
// comes, except while the browser reports the document hidden, when nothing of it
// is drawn and no timer wakes the page.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, it, vi } from "vitest";
import { TickContext, useTick } from "../../src/panel/tickStore";
import { TICK_STALE_MS, useTickSource } from "../../src/panel/useTickSource";
import type { TickPayload } from "../../src/shared";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function setDocumentHidden(hidden: boolean): void {
  Object.defineProperty(document, "visibilityState", { value: hidden ? "hidden" : "visible", configurable: true });
}

/** The window is shown or hidden, as the browser tells the page. */
function showDocument(shown: boolean): void {
  setDocumentHidden(!shown);
  document.dispatchEvent(new Event("visibilitychange"));
}

afterEach(() => {
  setDocumentHidden(false);
  vi.useRealTimers();
});

it("keeps the page's clock going while the document is visible, and sets no timer while hidden", () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "performance", "Date"] });
  const renders: number[] = [];
  let onTick: ((payload: TickPayload) => void) | null = null;
  function Clock() {
    renders.push(useTick().nowMs);
    return null;
  }
  function Frame() {
    const [clock, deliver] = useTickSource();
    onTick = deliver;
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

  // Hidden, nothing wakes the page; a tick that still comes (a simulated
  // desktop's page) starts nothing either.
  act(() => showDocument(false));
  expect(vi.getTimerCount()).toBe(0);
  const hiddenAt = renders.length;
  seconds(5);
  act(() => onTick!({ now: new Date(0).toISOString(), focus_remaining_sec: 5, block_remaining_sec: null }));
  expect(vi.getTimerCount()).toBe(0);
  expect(renders.length).toBe(hiddenAt + 1);

  // Shown again, the program's tick comes at once; without one, the page's
  // clock takes over once it is overdue, keeping the remaining seconds.
  act(() => showDocument(true));
  act(() => vi.advanceTimersByTime(TICK_STALE_MS - 1));
  expect(renders.length).toBe(hiddenAt + 1);
  act(() => vi.advanceTimersByTime(1));
  expect(renders.length).toBe(hiddenAt + 2);
  expect(renders.at(-1)).toBe(Date.now());
  seconds(1);
  expect(renders.length).toBe(hiddenAt + 3);
  act(() => root.unmount());
  expect(vi.getTimerCount()).toBe(0);
});

it("sets no timer in a page that loads hidden, until it is shown", () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "performance", "Date"] });
  setDocumentHidden(true);
  const renders: number[] = [];
  let onTick: ((payload: TickPayload) => void) | null = null;
  function Clock() {
    renders.push(useTick().nowMs);
    return null;
  }
  function Frame() {
    const [clock, deliver] = useTickSource();
    onTick = deliver;
    return (
      <TickContext.Provider value={clock}>
        <Clock />
      </TickContext.Provider>
    );
  }
  const root = createRoot(document.createElement("div"));
  act(() => root.render(<Frame />));
  expect(vi.getTimerCount()).toBe(0);
  act(() => vi.advanceTimersByTime(60_000));
  expect(renders.length).toBe(1);

  // Shown: the latest tick comes with it, then the page waits for the next.
  act(() => showDocument(true));
  act(() => onTick!({ now: new Date(Date.now() - 86_400_000).toISOString(), focus_remaining_sec: null, block_remaining_sec: null }));
  expect(renders.at(-1)).toBe(Date.now() - 86_400_000);
  expect(vi.getTimerCount()).toBe(1);
  act(() => root.unmount());
});

it("wakes the page for no clock of its own while ticks come, and takes over once one is overdue", () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "performance", "Date"] });
  const shown: number[] = [];
  let onTick: ((payload: TickPayload) => void) | null = null;
  function Clock() {
    shown.push(useTick().nowMs);
    return null;
  }
  function Frame() {
    const [clock, deliver] = useTickSource();
    onTick = deliver;
    return (
      <TickContext.Provider value={clock}>
        <Clock />
      </TickContext.Provider>
    );
  }
  const root = createRoot(document.createElement("div"));
  act(() => root.render(<Frame />));
  // The native clock runs a day behind the page's, so that the two tell apart.
  const nativeNow = () => Date.now() - 86_400_000;
  const tick = () =>
    act(() => onTick!({ now: new Date(nativeNow()).toISOString(), focus_remaining_sec: null, block_remaining_sec: null }));
  /** How long after now the next timer wakes the page; it runs. */
  const nextWake = () => {
    const from = Date.now();
    act(() => vi.advanceTimersToNextTimer());
    return Date.now() - from;
  };

  // After each tick the first wake is when the next one is overdue, so ticks a
  // second apart never wake the page in between.
  for (let i = 0; i < 3; i++) {
    tick();
    expect(shown.at(-1)).toBe(nativeNow());
    expect(nextWake()).toBe(1500);
    // Overdue, the page's own time shows, and it steps on each second.
    expect(shown.at(-1)).toBe(Date.now());
    expect(nextWake()).toBe(1000);
    expect(shown.at(-1)).toBe(Date.now());
  }

  // A tick again stops the page's clock.
  tick();
  const count = shown.length;
  act(() => vi.advanceTimersByTime(1400));
  expect(shown.length).toBe(count);
  act(() => root.unmount());
});
