// @vitest-environment jsdom
// The message the schedule editor hands to the next screen: shown only when
// fresh, and gone after its time.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { handOver, useHandedMessage } from "../../src/panel/screens/handover";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function Head() {
  return <p id="head">{useHandedMessage() ?? ""}</p>;
}

let root: Root;
let container: HTMLDivElement;

const shown = () => container.querySelector("#head")!.textContent;

async function wait(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

async function mount() {
  root = createRoot(container);
  await act(async () => root.render(<Head />));
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "performance"] });
  container = document.createElement("div");
  document.body.appendChild(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.useRealTimers();
});

describe("the handed-over message", () => {
  it("shows on the next screen when fresh and disappears after 2.6 s", async () => {
    handOver("Saved.");
    await wait(2900);
    await mount();
    expect(shown()).toBe("Saved.");
    await wait(2500);
    expect(shown()).toBe("Saved.");
    await wait(200);
    expect(shown()).toBe("");
  });

  it("is not shown by a screen that opens 3 s after it was handed over", async () => {
    handOver("Removed.");
    await wait(3000);
    await mount();
    expect(shown()).toBe("");
  });
});
