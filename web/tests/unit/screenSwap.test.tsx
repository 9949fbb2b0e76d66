// @vitest-environment jsdom
// The panel's screen swap: which screen shows, and whether it is fading out,
// after quick runs of navigation.
import { act, useRef } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { RouteName } from "../../src/panel/routes";
import { useScreenSwap, type ScreenSwap } from "../../src/panel/useScreenSwap";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const seen: { swap: ScreenSwap | null } = { swap: null };

function Probe() {
  const body = useRef<HTMLDivElement>(null);
  seen.swap = useScreenSwap(body);
  return <div ref={body} />;
}

let root: Root;
let container: HTMLDivElement;

beforeEach(() => {
  vi.useFakeTimers();
  container = document.createElement("div");
  document.body.appendChild(container);
  root = createRoot(container);
  act(() => root.render(<Probe />));
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.useRealTimers();
});

async function wait(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

describe("the screen swap", () => {
  // Each step goes to a route, then lets the given time pass.
  const cases: Array<{ what: string; steps: Array<[RouteName, number]>; shown: RouteName }> = [
    { what: "one route, past the fade", steps: [["blocker", 200]], shown: "blocker" },
    { what: "away and back within the fade", steps: [["blocker", 50], ["today", 0]], shown: "today" },
    { what: "away and back, several times", steps: [["blocker", 30], ["today", 30], ["settings", 30], ["today", 0]], shown: "today" },
    { what: "on to a third within the fade", steps: [["blocker", 50], ["settings", 0]], shown: "settings" },
  ];
  it.each(cases)("ends on the last route, faded in: $what", async ({ steps, shown }) => {
    for (const [route, ms] of steps) {
      act(() => seen.swap!.go(route));
      await wait(ms);
    }
    await wait(500);
    expect(seen.swap!.shown.name).toBe(shown);
    expect(seen.swap!.leaving).toBe(false);
  });
});
