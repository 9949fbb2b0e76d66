// @vitest-environment jsdom
// The clock reaches only what shows time: a second of the clock draws neither the
// frame nor the screen again, only the texts read from it, and those only when
// their words change; a countdown still moves every second. The real frame and
// screens, in the browser preview with its sample state, on the page's clock.
import { act, forwardRef, type ComponentProps, type Ref } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clockOfTime, dayKey } from "../../src/format";
import type { PanelApi, Tick } from "../../src/panel/screen";

const renders = { today: 0, blocked: 0, topBar: 0, actionBar: 0, guide: 0 };
type Counted = keyof typeof renders;
const seen: { api: PanelApi | null } = { api: null };

// Each part is its real self under a wrapper that counts how often it is drawn.
vi.mock("../../src/panel/screens/Today", async (original) => {
  const real = await original<typeof import("../../src/panel/screens/Today")>();
  const { usePanel } = await import("../../src/panel/screen");
  return {
    ...real,
    Today: () => {
      renders.today += 1;
      seen.api = usePanel();
      return <real.Today />;
    },
  };
});
vi.mock("../../src/panel/screens/Blocked", async (original) => {
  const real = await original<typeof import("../../src/panel/screens/Blocked")>();
  return {
    ...real,
    Blocked: () => {
      renders.blocked += 1;
      return <real.Blocked />;
    },
  };
});
vi.mock("../../src/panel/TopBar", async (original) => {
  const real = await original<typeof import("../../src/panel/TopBar")>();
  return {
    TopBar: forwardRef(function CountedTopBar(props: ComponentProps<typeof real.TopBar>, ref: Ref<HTMLDivElement>) {
      renders.topBar += 1;
      return <real.TopBar {...props} ref={ref} />;
    }),
  };
});
vi.mock("../../src/panel/ActionBar", async (original) => {
  const real = await original<typeof import("../../src/panel/ActionBar")>();
  return {
    ActionBar: (props: ComponentProps<typeof real.ActionBar>) => {
      renders.actionBar += 1;
      return <real.ActionBar {...props} />;
    },
  };
});
vi.mock("../../src/panel/GuideButton", async (original) => {
  const real = await original<typeof import("../../src/panel/GuideButton")>();
  return {
    GuideButton: (props: ComponentProps<typeof real.GuideButton>) => {
      renders.guide += 1;
      return <real.GuideButton {...props} />;
    },
  };
});

const { Panel } = await import("../../src/panel/Panel");
const { TickContext, TickStore, useClock } = await import("../../src/panel/tickStore");

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let container: HTMLDivElement;

async function flush(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

function counts(): Record<Counted, number> {
  return { ...renders };
}

function resetCounts(): void {
  for (const key of Object.keys(renders) as Counted[]) renders[key] = 0;
}

describe("the frame on the page's clock", () => {
  beforeEach(async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "setInterval", "Date", "performance"] });
    localStorage.clear();
    // The planner was shown today: the panel opens on Today, with its bars.
    localStorage.setItem("tm.planner.seen", dayKey(new Date()));
    container = document.createElement("div");
    document.body.appendChild(container);
    root = createRoot(container);
    await act(async () => root.render(<Panel />));
    await flush(200);
    resetCounts();
  });

  afterEach(() => {
    act(() => root.unmount());
    container.remove();
    seen.api = null;
    resetCounts();
    vi.useRealTimers();
  });

  it("draws neither the bars nor Today again as the seconds pass, while its blocker line follows the clock", async () => {
    expect(container.querySelector(".tm-screen")?.getAttribute("data-route")).toBe("today");
    const api = seen.api!;
    const now = new Date();
    const tomorrow = (hours: number, minutes = 0) =>
      new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1, hours, minutes);
    // A block starts tomorrow at 08:30: the line reads the clock for its day.
    const next_block = { label: "Morning", starts_at: tomorrow(8, 30).toISOString(), ends_at: tomorrow(9, 30).toISOString() };
    act(() => api.setSnapshot({ ...api.snapshot, next_block }));
    const line = () => [...container.querySelectorAll(".tm-link-sub")].map((el) => el.textContent).find((t) => t?.startsWith("Open"));
    const at = clockOfTime(tomorrow(8, 30));
    expect(line()).toBe(`Open · next block tomorrow at ${at}`);
    resetCounts();

    for (let i = 0; i < 5; i++) await flush(1000);
    expect(counts()).toEqual({ today: 0, blocked: 0, topBar: 0, actionBar: 0, guide: 0 });

    // Past midnight the same block is today's.
    vi.setSystemTime(tomorrow(0));
    await flush(1000);
    expect(line()).toBe(`Open · next block at ${at}`);
    expect(counts()).toEqual({ today: 0, blocked: 0, topBar: 0, actionBar: 0, guide: 0 });
  });

  it("counts a running block down every second on the blocked screen, the frame left as it is", async () => {
    const api = seen.api!;
    const now = Date.now();
    act(() =>
      api.setSnapshot({
        ...api.snapshot,
        block_stretch: {
          starts_at: new Date(now - 60000).toISOString(),
          ends_at: new Date(now + 90000).toISOString(),
          labels: ["Quick block"],
          source_ids: [],
          domains: ["example.com"],
          ending_at: null,
        },
      }),
    );
    act(() => api.go("blocked"));
    await flush(200);
    const timer = () => container.querySelector(".tm-timer")?.textContent;
    const shown = [timer()];
    resetCounts();
    for (let i = 0; i < 3; i++) {
      await flush(1000);
      shown.push(timer());
    }
    expect(shown).toEqual(["1:30", "1:29", "1:28", "1:27"]);
    // The countdown inside the screen drew itself; the frame drew nothing, the screen's slot included.
    expect(counts()).toEqual({ today: 0, blocked: 0, topBar: 0, actionBar: 0, guide: 0 });
  });

  it("shows a screen's action as the screen opens, without waiting for the clock, and none of the screen before", async () => {
    const api = seen.api!;
    const action = () => container.querySelector(".tm-action")?.textContent ?? null;
    // Settings has no action; Balance, signed out, leads to signing in.
    act(() => api.go("settings"));
    await flush(200);
    expect(action()).toBeNull();
    act(() => api.go("balance"));
    await flush(200);
    expect(container.querySelector(".tm-screen")?.getAttribute("data-route")).toBe("balance");
    expect(action()).toBe("Sign in to top up");
    // Back on Settings, the balance's action is gone, and it comes again with the balance.
    act(() => api.back());
    await flush(200);
    expect(action()).toBeNull();
    act(() => api.go("balance"));
    await flush(200);
    expect(action()).toBe("Sign in to top up");
  });
});

describe("useClock", () => {
  it("draws a reader again only when the value it picks from the tick changes", () => {
    const tickAt = (ms: number): Tick => ({ nowMs: ms, focusRemaining: null, blockRemaining: null });
    const store = new TickStore(tickAt(0));
    const drawn: Array<[string, number | string]> = [];
    function Seconds() {
      const value = useClock((tick) => Math.floor(tick.nowMs / 1000));
      drawn.push(["seconds", value]);
      return null;
    }
    function Minutes() {
      const value = useClock((tick) => `${Math.floor(tick.nowMs / 60000)} min`);
      drawn.push(["minutes", value]);
      return null;
    }
    const host = createRoot(document.createElement("div"));
    act(() =>
      host.render(
        <TickContext.Provider value={store}>
          <Seconds />
          <Minutes />
        </TickContext.Provider>,
      ),
    );
    for (let s = 1; s <= 61; s++) act(() => store.set(tickAt(s * 1000)));
    // The same second told twice draws nothing.
    act(() => store.set(tickAt(61_500)));
    expect(drawn.filter(([who]) => who === "seconds").map(([, v]) => v)).toEqual(Array.from({ length: 62 }, (_, s) => s));
    expect(drawn.filter(([who]) => who === "minutes").map(([, v]) => v)).toEqual(["0 min", "1 min"]);
    act(() => host.unmount());
  });
});
