// @vitest-environment jsdom
// Saving from the nudges screen in the panel frame, on the browser preview's
// sample state, with the replies of `update_settings` held by the test.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dayKey } from "../../src/format";
import { Panel } from "../../src/panel/Panel";
import { api, type Settings, type Snapshot } from "../../src/shared";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let container: HTMLDivElement;

interface HeldCall {
  settings: Settings;
  answer(snapshot: Snapshot): void;
  refuse(error: string): void;
}

async function flush(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

function switchNamed(name: string): HTMLButtonElement {
  const found = container.querySelector<HTMLButtonElement>(`[role="switch"][aria-label="${name}"]`);
  if (!found) throw new Error(`no switch ${name}`);
  return found;
}

async function press(element: HTMLElement) {
  await act(async () => element.click());
}

let held: HeldCall[];
let stored: Snapshot;

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "setInterval", "Date", "performance"] });
  localStorage.clear();
  localStorage.setItem("tm.planner.seen", dayKey(new Date()));
  location.hash = "#nudges";
  stored = await api.getState();
  held = [];
  vi.spyOn(api, "updateSettings").mockImplementation(
    (settings) =>
      new Promise<Snapshot>((resolve, reject) =>
        held.push({ settings, answer: resolve, refuse: (error) => reject(error) }),
      ),
  );
  container = document.createElement("div");
  document.body.appendChild(container);
  root = createRoot(container);
  await act(async () => root.render(<Panel />));
  await flush(200);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.restoreAllMocks();
  vi.useRealTimers();
  location.hash = "";
});

describe("saving the settings", () => {
  it("builds a second change on the first while the first is under way", async () => {
    expect(stored.settings.nudges.drift_enabled).toBe(false);
    expect(stored.settings.nudges.pause_when_sharing).toBe(true);
    await press(switchNamed("Nudge me when I switch away"));
    await press(switchNamed("Pause while I share my screen"));
    expect(held).toHaveLength(2);
    // The whole record is sent each time, the other fields kept.
    expect(held[0].settings.nudges).toEqual({ ...stored.settings.nudges, drift_enabled: true });
    expect(held[1].settings.nudges).toEqual({
      ...stored.settings.nudges,
      drift_enabled: true,
      pause_when_sharing: false,
    });
    expect(held[1].settings.sites).toEqual(stored.settings.sites);
    expect(held[1].settings.updated_at).not.toBe(stored.settings.updated_at);
    // Both switches show what was sent before any answer.
    expect(switchNamed("Nudge me when I switch away").getAttribute("aria-checked")).toBe("true");
    expect(switchNamed("Pause while I share my screen").getAttribute("aria-checked")).toBe("false");

    await act(async () => held[0].answer({ ...stored, settings: held[0].settings }));
    await act(async () => held[1].answer({ ...stored, settings: held[1].settings }));
    expect(switchNamed("Nudge me when I switch away").getAttribute("aria-checked")).toBe("true");
    expect(switchNamed("Pause while I share my screen").getAttribute("aria-checked")).toBe("false");
  });

  it("shows the stored value again and an error toast when a save fails", async () => {
    await press(switchNamed("Nudge me when I switch away"));
    expect(switchNamed("Nudge me when I switch away").getAttribute("aria-checked")).toBe("true");
    await act(async () => held[0].refuse("invalid: Check-ins run every 10, 15, 20 or 30 minutes."));
    expect(switchNamed("Nudge me when I switch away").getAttribute("aria-checked")).toBe("false");
    expect(container.querySelector(".tm-toast.is-error")?.textContent).toContain(
      "That didn't look right. Please check it and try again.",
    );
  });
});
