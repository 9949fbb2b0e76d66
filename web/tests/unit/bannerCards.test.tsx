// @vitest-environment jsdom
// The banner's cards with a fake clock: the check-in's countdown, its pause under
// the pointer and its one dismissal, the chime's own timer, and which hide leaves
// which card.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NudgeFeedOptions } from "../../src/feed/feed";
import { SAMPLE_NUDGES } from "../../src/feed/feed";
import { api } from "../../src/shared";

const feed: { options: NudgeFeedOptions | null } = { options: null };

vi.mock("../../src/feed/feed", async (original) => ({
  ...(await original<typeof import("../../src/feed/feed")>()),
  useNudgeFeed: (options: NudgeFeedOptions) => {
    feed.options = options;
  },
}));

const { Banner, EMPTY_BANNER, bannerReducer } = await import("../../src/banner/Banner");
type BannerState = import("../../src/banner/Banner").BannerState;
const { driftAgo } = await import("../../src/banner/bannerText");
const { CheckinCard } = await import("../../src/banner/CheckinCard");
const { ChimeCard } = await import("../../src/banner/ChimeCard");

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let container: HTMLDivElement;

beforeEach(() => {
  vi.useFakeTimers();
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function pass(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

function text(): string {
  return container.textContent ?? "";
}

function pointer(type: "pointerover" | "pointerout", target: Element, related: Element | null) {
  act(() => {
    target.dispatchEvent(new MouseEvent(type, { bubbles: true, relatedTarget: related }));
  });
}

const frame = { className: "tm-banner-card", onAnimationEnd: () => undefined, leaving: false };

describe("banner cards", () => {
  it("counts the check-in down, rests under the pointer and dismisses once at zero", async () => {
    const send = vi.fn();
    act(() => root.render(<CheckinCard nudge={SAMPLE_NUDGES.checkin} act={send} {...frame} />));
    expect(text()).toContain("Still on “Write investor deck”?");
    expect(text()).toContain("Hides in 8 s");
    await pass(3000);
    expect(text()).toContain("Hides in 5 s");

    const card = container.querySelector("section")!;
    pointer("pointerover", card, document.body);
    expect(text()).toContain("Paused");
    await pass(20000);
    expect(send).not.toHaveBeenCalled();
    pointer("pointerout", card, document.body);
    expect(text()).toContain("Hides in 5 s");

    await pass(4000);
    expect(text()).toContain("Hides in 1 s");
    expect(send).not.toHaveBeenCalled();
    await pass(1000);
    expect(send.mock.calls).toEqual([["dismiss"]]);
    await pass(5000);
    expect(send).toHaveBeenCalledTimes(1);
  });

  it("resumes the count keeping the part of a second already counted", async () => {
    const send = vi.fn();
    act(() => root.render(<CheckinCard nudge={SAMPLE_NUDGES.checkin} act={send} {...frame} />));
    const card = container.querySelector("section")!;
    await pass(2600);
    expect(text()).toContain("Hides in 6 s");
    // 0.4 s of this second are left: three rests, each after 100 ms of counting.
    for (let i = 0; i < 3; i++) {
      await pass(100);
      pointer("pointerover", card, document.body);
      await pass(5000);
      pointer("pointerout", card, document.body);
    }
    expect(text()).toContain("Hides in 6 s");
    await pass(99);
    expect(text()).toContain("Hides in 6 s");
    await pass(1);
    expect(text()).toContain("Hides in 5 s");
    await pass(4000);
    expect(text()).toContain("Hides in 1 s");
    expect(send).not.toHaveBeenCalled();
    await pass(1000);
    expect(send.mock.calls).toEqual([["dismiss"]]);
  });

  it("stops the count while the card leaves", async () => {
    const send = vi.fn();
    act(() => root.render(<CheckinCard nudge={{ ...SAMPLE_NUDGES.checkin, task_title: null }} act={send} {...frame} leaving />));
    expect(text()).toContain("Still on task?");
    await pass(10000);
    expect(text()).toContain("Hides in 8 s");
    expect(send).not.toHaveBeenCalled();
  });

  it("dismisses the chime after 4 s, and never once it is gone", async () => {
    const send = vi.fn();
    act(() => root.render(<ChimeCard nudge={SAMPLE_NUDGES.chime} act={send} {...frame} />));
    expect(text()).toBe("It's 10:00 AM");
    await pass(3999);
    expect(send).not.toHaveBeenCalled();
    await pass(1);
    expect(send.mock.calls).toEqual([["dismiss"]]);

    const early = vi.fn();
    act(() => root.render(<ChimeCard key="next" nudge={{ ...SAMPLE_NUDGES.chime, chime_time: null }} act={early} {...frame} />));
    expect(text()).toMatch(/^It's \d{1,2}:\d\d (AM|PM)$/);
    act(() => root.render(<p />));
    await pass(5000);
    expect(early).not.toHaveBeenCalled();
  });

  it.each([
    ["check-in", SAMPLE_NUDGES.checkin, 8000],
    ["chime", SAMPLE_NUDGES.chime, 4000],
  ])("ends a %s card when its own timer ends, even when the dismissal fails", async (_, nudge, ms) => {
    const dismiss = vi.spyOn(api, "nudgeAction").mockRejectedValue("network: offline");
    act(() => root.render(<Banner />));
    act(() => feed.options!.onShow({ ...nudge }));
    const card = () => container.querySelector<HTMLElement>(".tm-banner-card");
    await pass(ms - 1);
    expect(card()?.classList.contains("is-leaving")).toBe(false);
    await pass(1);
    expect(dismiss.mock.calls).toEqual([["dismiss"]]);
    expect(card()?.classList.contains("is-leaving")).toBe(true);
    const slideOut = new Event("animationend", { bubbles: true });
    Object.assign(slideOut, { animationName: "tm-banner-out" });
    act(() => card()!.dispatchEvent(slideOut));
    expect(card()).toBe(null);
  });

  it("leaves a card only on the hide of its own kind, and forgets it after its own slide-out", () => {
    const shown: BannerState = bannerReducer(EMPTY_BANNER, { type: "show", nudge: SAMPLE_NUDGES.checkin });
    expect(bannerReducer(shown, { type: "hide", kind: "chime" })).toBe(shown);
    const leaving = bannerReducer(shown, { type: "hide", kind: "checkin" });
    expect(leaving.leaving).toBe(true);
    // A newer card replaces it at once; the old card's slide-out cannot remove it.
    const next = bannerReducer(leaving, { type: "show", nudge: SAMPLE_NUDGES.drift });
    expect([next.leaving, next.shows]).toEqual([false, 2]);
    expect(bannerReducer(next, { type: "gone", shows: 1 })).toBe(next);
    const gone = bannerReducer(bannerReducer(next, { type: "leave" }), { type: "gone", shows: 2 });
    expect(gone.nudge).toBe(null);
  });

  it.each([
    [null, "just now"],
    [0, "1 s ago"],
    [0.4, "1 s ago"],
    [42.6, "43 s ago"],
    [75, "1 min ago"],
    [90, "2 min ago"],
    [3600, "60 min ago"],
  ])("a drift %j seconds old began %s", (seconds, ago) => {
    expect(driftAgo(seconds)).toBe(ago);
  });
});
