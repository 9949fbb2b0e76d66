// @vitest-environment jsdom
// The guide's voice in the panel frame on the preview's sample state, with a
// recording stand-in for the web view's speech synthesis.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dayKey } from "../../src/format";
import { Panel } from "../../src/panel/Panel";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

class Utterance {
  rate = 0;
  pitch = 0;
  onstart: (() => void) | null = null;
  onend: (() => void) | null = null;
  onerror: (() => void) | null = null;
  constructor(public text: string) {}
}

const spoken: Utterance[] = [];
const synthesis = { speak: vi.fn((u: Utterance) => spoken.push(u)), cancel: vi.fn() };

let root: Root;
let container: HTMLDivElement;

async function flush(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

function button(text: string): HTMLButtonElement {
  const found = [...container.querySelectorAll("button")].find((b) => b.textContent === text);
  if (!found) throw new Error(`no button ${text}`);
  return found;
}

async function openGuide(voice: string | null) {
  localStorage.clear();
  localStorage.setItem("tm.planner.seen", dayKey(new Date()));
  if (voice !== null) localStorage.setItem("tm.help.voice", voice);
  root = createRoot(container);
  await act(async () => root.render(<Panel />));
  await flush(200);
}

beforeEach(() => {
  vi.useFakeTimers({
    toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date", "performance"],
  });
  spoken.length = 0;
  synthesis.speak.mockClear();
  synthesis.cancel.mockClear();
  vi.stubGlobal("speechSynthesis", synthesis);
  vi.stubGlobal("SpeechSynthesisUtterance", Utterance);
  location.hash = "#help";
  container = document.createElement("div");
  document.body.appendChild(container);
});

afterEach(() => {
  container.remove();
  vi.unstubAllGlobals();
  vi.useRealTimers();
  location.hash = "";
});

const TOP_UP = "Top up from $5: pick $5, $10, $20 or $50. Ending a block early takes $1 from it.";

describe("the guide's voice", () => {
  it("reads the answer after the thinking dots, and stops when switched off or left", async () => {
    await openGuide(null);
    await act(async () => button("How do I top up my balance?").click());
    expect(container.querySelector('[aria-label="Thinking"]')).not.toBeNull();
    await flush(650);
    expect(synthesis.speak).not.toHaveBeenCalled();
    await flush(100);
    expect(spoken.map((u) => [u.text, u.rate, u.pitch])).toEqual([[TOP_UP, 1, 1.05]]);
    await act(async () => spoken[0].onstart?.());
    expect(container.textContent).toContain("Speaking…");

    const readIt = container.querySelector<HTMLButtonElement>('[role="switch"][aria-label="Read it to me"]')!;
    synthesis.cancel.mockClear();
    await act(async () => readIt.click());
    expect(synthesis.cancel).toHaveBeenCalled();
    expect(localStorage.getItem("tm.help.voice")).toBe("0");
    expect(container.textContent).toContain("Voice off");

    // On again: the shown answer is read at once.
    await act(async () => readIt.click());
    expect(spoken).toHaveLength(2);
    expect(spoken[1].text).toBe(TOP_UP);
    expect(localStorage.getItem("tm.help.voice")).toBe("1");

    synthesis.cancel.mockClear();
    act(() => root.unmount());
    expect(synthesis.cancel).toHaveBeenCalled();
  });

  it("stays quiet with the voice off, and leaving before the answer cancels it", async () => {
    await openGuide("0");
    await act(async () => button("How do I end a block early?").click());
    await flush(800);
    expect(synthesis.speak).not.toHaveBeenCalled();
    expect(container.textContent).toContain("Voice off");
    act(() => root.unmount());

    await openGuide("1");
    await act(async () => button("How do I end a block early?").click());
    await flush(300);
    act(() => root.unmount());
    await flush(1000);
    expect(synthesis.speak).not.toHaveBeenCalled();
  });
});
