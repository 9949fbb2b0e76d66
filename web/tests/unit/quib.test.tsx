// @vitest-environment jsdom
// Quib's drawing per pose: the face each pose sets, and the parts only some
// poses carry.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";
import { Quib, type QuibPose } from "../../src/mascot/Quib";
import { WAVE, WAVE_STEPS, waveTransform } from "../../src/mascot/useSlowMovements";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function draw(element: React.ReactElement): HTMLElement {
  const container = document.createElement("div");
  const root = createRoot(container);
  act(() => root.render(element));
  return container.querySelector<HTMLElement>(".quib")!;
}

// Eyes: open (two dark ellipses), lids (open eyes covered by body-coloured rects),
// happy (two arcs). Mouth: smile and frown are strokes, open is filled.
function face(svg: HTMLElement): [string, string] {
  const eyes = svg.querySelector(".quib-eyes")!;
  const eyesKind = eyes.querySelector("rect") ? "lids" : eyes.querySelector("ellipse") ? "open" : "happy";
  const mouth = svg.querySelector(".quib-mouth path")!;
  const d = mouth.getAttribute("d")!;
  const mouthKind = mouth.getAttribute("fill") !== "none" ? "open" : d.includes("q8 7") ? "smile" : "frown";
  return [eyesKind, mouthKind];
}

describe("Quib", () => {
  it.each([
    ["wave", "open", "smile", []],
    ["idle", "open", "smile", []],
    ["celebrate", "happy", "open", [".quib-confetti-piece"]],
    ["dance", "happy", "smile", []],
    ["run", "open", "smile", [".quib-speed-line"]],
    ["sit", "open", "smile", [".quib-bench"]],
    ["sad", "lids", "frown", []],
    ["unlock", "happy", "smile", []],
  ] as const)("%s: %s eyes, %s mouth", (pose, eyes, mouth, extras) => {
    const svg = draw(<Quib pose={pose as QuibPose} />);
    expect(face(svg)).toEqual([eyes, mouth]);
    for (const part of [".quib-confetti-piece", ".quib-speed-line", ".quib-bench"])
      expect(svg.querySelector(part) !== null).toBe((extras as readonly string[]).includes(part));
    expect(svg.getAttribute("class")).toBe(`quib pose-${pose}`);
  });

  it("is size wide and 1.25 size high, hidden from assistive technology, in the given colour", () => {
    const quib = draw(<Quib pose="sad" size={72} color="#123456" talking className="extra" />);
    expect([quib.style.width, quib.style.height]).toEqual(["72px", "90px"]);
    // The drawing's 120 units scale to the size.
    expect(quib.querySelector<HTMLElement>(".quib-stage")!.style.transform).toBe("scale(0.6)");
    const drawings = [...quib.querySelectorAll("svg")];
    expect(new Set(drawings.map((d) => d.getAttribute("viewBox")))).toEqual(new Set(["0 0 120 150"]));
    expect(quib.getAttribute("aria-hidden")).toBe("true");
    expect(drawings.every((d) => d.getAttribute("focusable") === "false")).toBe(true);
    expect(quib.getAttribute("class")).toBe("quib pose-sad is-talking extra");
    expect(quib.querySelector(".quib-body rect")!.getAttribute("fill")).toBe("#123456");
    // The lids take the body's colour.
    expect([...quib.querySelectorAll(".quib-eyes rect")].map((r) => r.getAttribute("fill"))).toEqual([
      "#123456",
      "#123456",
    ]);
    const plain = draw(<Quib />);
    expect([plain.style.width, plain.getAttribute("class")]).toEqual(["96px", "quib pose-idle"]);
    expect(plain.querySelector(".quib-body rect")!.getAttribute("fill")).toBe("#F2762E");
  });

  it("waves its raised arm through its poses, and gives the arm back to the style sheet with another pose", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance", "Date"] });
    try {
      const container = document.createElement("div");
      const root = createRoot(container);
      act(() => root.render(<Quib pose="wave" />));
      const arm = () => container.querySelector<HTMLElement>(".quib-arm-right")!;
      const seen = new Set<string>();
      // Over a whole wave and a little more, looked at far oftener than poses come.
      for (let ms = 0; ms < WAVE.periodMs + 200; ms += 10) {
        act(() => vi.advanceTimersByTime(10));
        seen.add(arm().style.transform);
      }
      expect(seen).toEqual(new Set(WAVE_STEPS.map((step) => waveTransform(step.value))));
      expect(seen).toContain("rotate(-145.00deg)");
      expect(seen).toContain("");
      // Celebrating, the style sheet raises both arms: nothing of the wave stays,
      // even when the pose changes mid-wave.
      while (arm().style.transform === "") act(() => vi.advanceTimersByTime(10));
      act(() => root.render(<Quib pose="celebrate" />));
      expect(arm().style.transform).toBe("");
      act(() => vi.advanceTimersByTime(WAVE.periodMs));
      expect(arm().style.transform).toBe("");
      act(() => root.unmount());
    } finally {
      vi.useRealTimers();
    }
  });

  it("moves every part as a layer of its own, each turning around its joint", () => {
    const quib = draw(<Quib pose="celebrate" />);
    // Moving parts are boxes, never parts inside one drawing.
    for (const part of [".quib-figure", ".quib-torso", ".quib-eyes", ".quib-mouth", ".quib-arm-left", ".quib-leg-right"])
      expect(quib.querySelector(part)?.tagName).toBe("SPAN");
    expect(quib.querySelectorAll("svg .quib-eyes, svg .quib-mouth, svg .quib-figure")).toHaveLength(0);
    // Eyes and mouth squeeze around their own middles; confetti turns around each piece's.
    expect(quib.querySelector<HTMLElement>(".quib-eyes")!.style.transformOrigin).toBe("60px 80px");
    expect(quib.querySelector<HTMLElement>(".quib-mouth")!.style.transformOrigin).toBe("60px 99.5px");
    expect([...quib.querySelectorAll<HTMLElement>(".quib-confetti-piece")].map((p) => p.style.transformOrigin)).toEqual([
      "13px 11px",
      "33px 5px",
      "59px 9px",
      "83px 5px",
      "103px 13px",
      "69px 17px",
    ]);
  });
});
