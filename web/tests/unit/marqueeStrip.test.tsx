// @vitest-environment jsdom
// The read-along strip's animations as the page schedules them, with the
// browser's animation call recorded and the layout given: the moving line, the
// still line of reduced motion, and which event ends a strip and its animations.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { NudgeFeedOptions } from "../../src/feed/feed";
import { SAMPLE_NUDGES } from "../../src/feed/feed";

const feed: { options: NudgeFeedOptions | null } = { options: null };

vi.mock("../../src/feed/feed", async (original) => ({
  ...(await original<typeof import("../../src/feed/feed")>()),
  useNudgeFeed: (options: NudgeFeedOptions) => {
    feed.options = options;
  },
}));

const { Marquee } = await import("../../src/marquee/Marquee");

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

interface Recorded {
  element: Element;
  keyframes: Keyframe[];
  options: KeyframeAnimationOptions;
  cancelled: boolean;
  onfinish: (() => void) | null;
  cancel(): void;
}

let recorded: Recorded[] = [];
let reduced = false;
let root: Root;
let container: HTMLDivElement;

// The stage is 1200 wide, the strip 2000; word i sits 500 + 150 i px into the
// strip and is 100 wide.
const STAGE = 1200;
const STRIP = 2000;

beforeAll(() => {
  Object.defineProperty(HTMLElement.prototype, "clientWidth", {
    configurable: true,
    get(this: HTMLElement) {
      return this.classList.contains("tm-strip-stage") ? STAGE : 0;
    },
  });
  Object.defineProperty(HTMLElement.prototype, "offsetWidth", {
    configurable: true,
    get(this: HTMLElement) {
      if (this.classList.contains("tm-strip")) return STRIP;
      return this.classList.contains("tm-strip-word") ? 100 : 0;
    },
  });
  Object.defineProperty(HTMLElement.prototype, "offsetLeft", {
    configurable: true,
    get(this: HTMLElement) {
      if (!this.classList.contains("tm-strip-word")) return 0;
      return 500 + 150 * [...(this.parentElement?.children ?? [])].indexOf(this);
    },
  });
  (Element.prototype as unknown as { animate: unknown }).animate = function (
    this: Element,
    keyframes: Keyframe[],
    options: KeyframeAnimationOptions,
  ) {
    const animation: Recorded = {
      element: this,
      keyframes,
      options,
      cancelled: false,
      onfinish: null,
      cancel() {
        this.cancelled = true;
      },
    };
    recorded.push(animation);
    return animation;
  };
  window.matchMedia = ((query: string) => ({ matches: reduced && query.includes("reduce") })) as typeof matchMedia;
});

beforeEach(() => {
  recorded = [];
  reduced = false;
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  act(() => root.render(<Marquee />));
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

function show(line: string | null = SAMPLE_NUDGES.read.read_line) {
  act(() => feed.options!.onShow({ ...SAMPLE_NUDGES.read, read_line: line, read_label: null }));
}

function stage(): Element | null {
  return container.querySelector('[role="marquee"]');
}

describe("read-along strip", () => {
  it("moves the strip across the stage and lifts each word at the lift point", () => {
    show("One slide at a time.");
    expect(stage()?.getAttribute("aria-label")).toBe("Read with me: One slide at a time.");
    const [strip, ...words] = recorded;
    expect(strip.element.classList.contains("tm-strip")).toBe(true);
    // (1200 + 2000) / 10000 = 0.32 px/ms, clamped to 0.30.
    expect(strip.options.duration).toBeCloseTo(3200 / 0.3, 6);
    expect(strip.keyframes).toEqual([{ transform: "translateX(1200px)" }, { transform: "translateX(-2000px)" }]);
    expect(words).toHaveLength(5);
    words.forEach((word, i) => {
      const centre = 500 + 150 * i + 50;
      expect(word.options.delay).toBeCloseTo((STAGE + centre - 0.62 * STAGE) / 0.3, 6);
      expect(word.options.duration).toBe(240);
      expect(word.keyframes.map((k) => k.opacity)).toEqual([0.32, 1, 1]);
    });

    // The end of the strip's movement removes it.
    act(() => strip.onfinish!());
    expect(stage()).toBe(null);
  });

  it("stands still with reduced motion, lighting a word every 450 ms", () => {
    reduced = true;
    show("I am finishing the investor deck.");
    const [strip, ...words] = recorded;
    expect(stage()?.classList.contains("is-still")).toBe(true);
    expect(strip.options.duration).toBe(600 + 450 * 6 + 2500);
    expect(strip.keyframes.map((k) => [k.offset, k.opacity])).toEqual([
      [0, 0],
      [0.05, 1],
      [0.95, 1],
      [1, 0],
    ]);
    expect(words.map((w) => w.options.delay)).toEqual([600, 1050, 1500, 1950, 2400, 2850]);
  });

  it("ends a strip and its animations on the hide, or when a new line replaces it", () => {
    show("First line here.");
    const first = [...recorded];
    show("Second line.");
    expect(first.every((a) => a.cancelled)).toBe(true);
    expect(stage()?.getAttribute("aria-label")).toBe("Read with me: Second line.");
    // The old strip's end can no longer remove the new one.
    act(() => first[0].onfinish?.());
    expect(stage()).not.toBe(null);

    const second = recorded.slice(first.length);
    act(() => feed.options!.onHide("read"));
    expect(stage()).toBe(null);
    expect(second.every((a) => a.cancelled)).toBe(true);

    // A nudge without a line shows nothing.
    show(null);
    expect(stage()).toBe(null);
  });

  it.each([
    ["no line", null],
    ["an empty line", ""],
    ["a line of blanks", "  \t \n "],
  ])("leaves a running strip alone on a nudge with %s, and shows nothing for it", (_, line) => {
    show("Keep reading this.");
    const running = [...recorded];
    show(line);
    expect(recorded).toHaveLength(running.length);
    expect(running.some((a) => a.cancelled)).toBe(false);
    expect(stage()?.getAttribute("aria-label")).toBe("Read with me: Keep reading this.");

    act(() => feed.options!.onHide("read"));
    show(line);
    expect(stage()).toBe(null);
    expect(recorded).toHaveLength(running.length);
  });
});
