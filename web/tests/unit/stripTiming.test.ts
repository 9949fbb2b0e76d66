import { describe, expect, it } from "vitest";
import { liftDelay, splitWords, stillDuration, stillWordDelay, stripDuration, stripSpeed } from "../../src/marquee/stripTiming";

describe("read-along timing", () => {
  it.each([
    // stage, strip, speed, duration
    [1200, 3000, 0.3, 14000],
    [1200, 200, 0.16, 8750],
    [1200, 1800, 0.3, 10000],
    [1440, 1000, 0.244, 10000],
  ])("a %i px stage and a %i px strip: %f px/ms for %i ms", (m, s, speed, duration) => {
    expect(stripSpeed(m, s)).toBeCloseTo(speed, 10);
    expect(stripDuration(m, s)).toBeCloseTo(duration, 6);
  });

  it("lifts a word when its centre passes 62 % of the stage", () => {
    expect(liftDelay(1200, 100, 0.16)).toBeCloseTo(3475, 6);
    // A centre already past the lift point lifts at once.
    expect(liftDelay(100, -80, 0.16)).toBe(0);
  });

  it("holds the still line for its words and 2.5 s", () => {
    expect(stillDuration(10)).toBe(7600);
    expect([0, 1, 9].map(stillWordDelay)).toEqual([600, 1050, 4650]);
  });

  it("splits on white space and drops empty pieces", () => {
    expect(splitWords("  I am\tfinishing \n the deck. ")).toEqual(["I", "am", "finishing", "the", "deck."]);
    expect(splitWords("   ")).toEqual([]);
  });
});
