// @vitest-environment jsdom
// The frame's `run`, toasts, action bar and clock, with a test screen in place of
// the real ones and the browser preview's sample state.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dayKey } from "../../src/format";
import type { PanelApi } from "../../src/panel/screen";

// The test screen hands the frame's API to the test.
const seen: { api: PanelApi | null; nowMs: number | null } = { api: null, nowMs: null };

vi.mock("../../src/panel/screens", async () => {
  const { usePanel: use } = await import("../../src/panel/screen");
  const { useTick } = await import("../../src/panel/tickStore");
  function Probe() {
    seen.api = use();
    seen.nowMs = useTick().nowMs;
    return <p id="probe">{seen.nowMs}</p>;
  }
  const table = new Proxy({}, { get: () => Probe });
  return { SCREENS: table };
});

const { Panel } = await import("../../src/panel/Panel");

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let container: HTMLDivElement;

async function flush(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

function panel(): PanelApi {
  if (!seen.api) throw new Error("the panel did not render its screen");
  return seen.api;
}

function toast(): HTMLElement | null {
  return container.querySelector(".tm-toast");
}

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "setInterval", "Date", "performance"] });
  localStorage.clear();
  // The planner was shown today: the panel opens on Today, with its action bar.
  localStorage.setItem("tm.planner.seen", dayKey(new Date()));
  container = document.createElement("div");
  document.body.appendChild(container);
  root = createRoot(container);
  await act(async () => root.render(<Panel />));
  // The first route's screen replaces the loading one after its fade.
  await flush(200);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  seen.api = null;
  seen.nowMs = null;
  vi.useRealTimers();
});

describe("run and toasts", () => {
  it("shows the panel's text for a failed command as an alert for 7 s", async () => {
    const call = vi.fn(() => Promise.reject("invalid: minutes must be 5 to 720"));
    await act(async () => {
      await panel().run(call);
    });
    expect(call).toHaveBeenCalledOnce();
    expect(toast()?.getAttribute("role")).toBe("alert");
    expect(toast()?.querySelector(".tm-toast-text")?.textContent).toBe(
      "That didn't look right. Please check it and try again.",
    );
    expect(panel().busy).toBe(false);
    await flush(6900);
    expect(toast()).not.toBeNull();
    await flush(200);
    expect(toast()).toBeNull();
  });

  it("shows the detail of an unknown code and the action button its code calls for", async () => {
    const onPress = vi.fn();
    await act(async () => {
      await panel().run(() => Promise.reject("payment_failed: The card was declined."), {
        errorAction: (code) => (code === "payment_failed" ? { label: "Top up", onPress } : null),
      });
    });
    expect(toast()?.querySelector(".tm-toast-text")?.textContent).toBe("The card was declined.");
    act(() => (toast()?.querySelector(".tm-toast-action") as HTMLButtonElement).click());
    expect(onPress).toHaveBeenCalledOnce();
    act(() => (toast()?.querySelector('[aria-label="Dismiss"]') as HTMLButtonElement).click());
    expect(toast()).toBeNull();
  });

  it("takes a Snapshot reply as the new state, then toasts success for 2.5 s and calls the follow-up", async () => {
    const next = { ...panel().snapshot, streak: 99 };
    const then = vi.fn();
    let busyDuring = false;
    await act(async () => {
      await panel().run(
        async () => {
          busyDuring = true;
          return next;
        },
        { success: "Saved", then },
      );
    });
    expect(busyDuring).toBe(true);
    expect(panel().snapshot.streak).toBe(99);
    expect(then).toHaveBeenCalledWith(next);
    expect(toast()?.getAttribute("role")).toBe("status");
    expect(toast()?.textContent).toContain("Saved");
    await flush(2600);
    expect(toast()).toBeNull();
  });

  it("keeps the state when a reply is not a Snapshot", async () => {
    const before = panel().snapshot;
    await act(async () => {
      await panel().run(async () => ({ balance_cents: 500, ledger: [] }));
    });
    expect(panel().snapshot).toBe(before);
  });
});

describe("action bar", () => {
  it("presses the latest handler, and not while disabled or busy", async () => {
    const first = vi.fn();
    const latest = vi.fn();
    const button = () => container.querySelector<HTMLButtonElement>(".tm-action")!;
    act(() => panel().setAction({ label: "Block now", icon: "block", onPress: first }));
    act(() => panel().setAction({ label: "Block now", icon: "block", onPress: latest }));
    act(() => button().click());
    expect(first).not.toHaveBeenCalled();
    expect(latest).toHaveBeenCalledOnce();

    act(() => panel().setAction({ label: "Block now", busy: true, onPress: latest }));
    act(() => button().click());
    act(() => panel().setAction({ label: "Block now", disabled: true, onPress: latest }));
    act(() => button().click());
    expect(latest).toHaveBeenCalledOnce();
    expect(button().textContent).toBe("Block now");
  });

  it("is cleared when the screen changes", async () => {
    act(() => panel().setAction({ label: "Start", onPress: () => undefined }));
    expect(container.querySelector(".tm-action")).not.toBeNull();
    act(() => panel().go("settings"));
    await flush(200);
    expect(container.querySelector('.tm-screen[data-route="settings"]')).not.toBeNull();
    expect(container.querySelector(".tm-action")).toBeNull();
  });
});

describe("clock", () => {
  it("keeps advancing from the page's clock once a second without ticks", async () => {
    const start = seen.nowMs!;
    await flush(1000);
    await flush(1000);
    expect(seen.nowMs! - start).toBeGreaterThanOrEqual(1000);
    const shown = Number(container.querySelector("#probe")?.textContent);
    expect(shown).toBe(seen.nowMs);
  });
});

describe("hide and re-open", () => {
  const route = () => container.querySelector(".tm-screen")?.getAttribute("data-route");

  async function hideFor(ms: number) {
    act(() => {
      window.dispatchEvent(new Event("blur"));
    });
    await flush(ms);
    act(() => {
      window.dispatchEvent(new Event("focus"));
    });
    await flush(200);
  }

  it("starts over after more than 15 s hidden, and keeps the screen after a short hide", async () => {
    act(() => panel().go("schedule_edit", { schedule_id: "s1" }));
    act(() => panel().go("settings"));
    await flush(200);
    await hideFor(14000);
    expect(route()).toBe("settings");
    await hideFor(15100);
    expect(route()).toBe("today");
    // The history went with it: going back to the schedule no longer finds its parameters.
    act(() => panel().go("help", { back: "schedule_edit" }));
    act(() => panel().back());
    await flush(200);
    expect(route()).toBe("schedule_edit");
    expect(panel().route.params).toEqual({});
  });

  it("keeps the history's parameters while shown", async () => {
    act(() => panel().go("schedule_edit", { schedule_id: "s1" }));
    act(() => panel().go("help", { back: "schedule_edit" }));
    act(() => panel().back());
    await flush(200);
    expect(panel().route.params).toEqual({ schedule_id: "s1" });
  });
});
