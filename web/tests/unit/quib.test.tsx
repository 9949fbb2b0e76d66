// @vitest-environment jsdom
// Quib's drawing per pose: the face each pose sets, and the parts only some
// poses carry.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";
import { Quib, type QuibPose } from "../../src/mascot/Quib";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function draw(element: React.ReactElement): SVGSVGElement {
  const container = document.createElement("div");
  const root = createRoot(container);
  act(() => root.render(element));
  return container.querySelector("svg")!;
}

// Eyes: open (two dark ellipses), lids (open eyes covered by body-coloured rects),
// happy (two arcs). Mouth: smile and frown are strokes, open is filled.
function face(svg: SVGSVGElement): [string, string] {
  const eyes = svg.querySelector(".quib-eyes")!;
  const eyesKind = eyes.querySelector("rect") ? "lids" : eyes.querySelector("ellipse") ? "open" : "happy";
  const mouth = svg.querySelector(".quib-mouth")!;
  const d = mouth.getAttribute("d")!;
  const mouthKind = mouth.getAttribute("fill") !== "none" ? "open" : d.includes("q8 7") ? "smile" : "frown";
  return [eyesKind, mouthKind];
}

describe("Quib", () => {
  it.each([
    ["wave", "open", "smile", []],
    ["idle", "open", "smile", []],
    ["celebrate", "happy", "open", [".quib-confetti"]],
    ["dance", "happy", "smile", []],
    ["run", "open", "smile", [".quib-speed"]],
    ["sit", "open", "smile", [".quib-bench"]],
    ["sad", "lids", "frown", []],
    ["unlock", "happy", "smile", []],
  ] as const)("%s: %s eyes, %s mouth", (pose, eyes, mouth, extras) => {
    const svg = draw(<Quib pose={pose as QuibPose} />);
    expect(face(svg)).toEqual([eyes, mouth]);
    for (const part of [".quib-confetti", ".quib-speed", ".quib-bench"])
      expect(svg.querySelector(part) !== null).toBe((extras as readonly string[]).includes(part));
    expect(svg.getAttribute("class")).toBe(`quib pose-${pose}`);
  });

  it("is size wide and 1.25 size high, hidden from assistive technology, in the given colour", () => {
    const svg = draw(<Quib pose="sad" size={72} color="#123456" talking className="extra" />);
    expect([svg.getAttribute("width"), svg.getAttribute("height"), svg.getAttribute("viewBox")]).toEqual([
      "72",
      "90",
      "0 0 120 150",
    ]);
    expect([svg.getAttribute("aria-hidden"), svg.getAttribute("focusable")]).toEqual(["true", "false"]);
    expect(svg.getAttribute("class")).toBe("quib pose-sad is-talking extra");
    expect(svg.querySelector(".quib-body rect")!.getAttribute("fill")).toBe("#123456");
    // The lids take the body's colour.
    expect([...svg.querySelectorAll(".quib-eyes rect")].map((r) => r.getAttribute("fill"))).toEqual([
      "#123456",
      "#123456",
    ]);
    const plain = draw(<Quib />);
    expect([plain.getAttribute("width"), plain.getAttribute("class")]).toEqual(["96", "quib pose-idle"]);
    expect(plain.querySelector(".quib-body rect")!.getAttribute("fill")).toBe("#F2762E");
  });
});
