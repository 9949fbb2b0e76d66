// The read-along strip's page: a "read" nudge scrolls its line across the top of
// the screen, and every word lifts and lights up as it passes the lift point. With
// reduced motion the line stands still and lights up word by word. The browser
// runs every animation (one for the strip, one per word, all scheduled when the
// strip is built); the page does no work per frame.
import { useLayoutEffect, useRef, useState } from "react";
import { useNudgeFeed } from "../feed/feed";
import { Quib } from "../mascot/Quib";
import type { Nudge } from "../shared";
import {
  LIFT_MS,
  WORD_DIM,
  liftDelay,
  splitWords,
  stillDuration,
  stillWordDelay,
  stripDuration,
  stripSpeed,
} from "./stripTiming";

const KINDS = ["read"] as const;
const DEMO_EVERY_MS = 16000;
const LIFT_EASING = "cubic-bezier(0.23, 1, 0.32, 1)";
const WORD_LIGHT_MS = 200;

interface Shown {
  nudge: Nudge;
  shows: number;
}

export function Marquee() {
  const [shown, setShown] = useState<Shown | null>(null);
  useNudgeFeed({
    kinds: KINDS,
    demoEveryMs: DEMO_EVERY_MS,
    // A nudge with no words to read shows nothing and leaves a running strip alone.
    onShow: (nudge) => setShown((s) => (hasWords(nudge) ? { nudge, shows: (s?.shows ?? 0) + 1 } : s)),
    onHide: () => setShown(null),
  });
  if (!shown) return null;
  const { nudge, shows } = shown;
  return (
    <Strip
      key={shows}
      line={nudge.read_line ?? ""}
      label={nudge.read_label || "Read with me"}
      onEnd={() => setShown((s) => (s?.shows === shows ? null : s))}
    />
  );
}

function hasWords(nudge: Nudge): boolean {
  return splitWords(nudge.read_line ?? "").length > 0;
}

function prefersReducedMotion(): boolean {
  return typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
}

function Strip({ line, label, onEnd }: { line: string; label: string; onEnd: () => void }) {
  const [still] = useState(prefersReducedMotion);
  const stage = useRef<HTMLDivElement>(null);
  const strip = useRef<HTMLDivElement>(null);
  const words = splitWords(line);
  const latestEnd = useRef(onEnd);
  latestEnd.current = onEnd;

  useLayoutEffect(() => {
    const stageEl = stage.current;
    const stripEl = strip.current;
    if (!stageEl || !stripEl || typeof stripEl.animate !== "function") return;
    const wordEls = [...stripEl.querySelectorAll<HTMLElement>(".tm-strip-word")];
    const animations = still ? stillAnimations(stripEl, wordEls) : movingAnimations(stageEl, stripEl, wordEls);
    const [main] = animations;
    main.onfinish = () => latestEnd.current();
    return () => animations.forEach((a) => a.cancel());
  }, [still]);

  return (
    <div className={`tm-strip-stage${still ? " is-still" : ""}`} ref={stage} role="marquee" aria-label={`${label}: ${line}`}>
      <div className="tm-strip tm-glass" ref={strip}>
        <span className="tm-strip-quib">
          <Quib pose="run" size={52} />
        </span>
        <span className="tm-strip-label" aria-hidden="true">
          <span className="tm-strip-dot" />
          {label}
        </span>
        <span className="tm-strip-words" aria-hidden="true">
          {words.map((word, i) => (
            <span key={i} className="tm-strip-word">
              {word}
            </span>
          ))}
        </span>
      </div>
    </div>
  );
}

/** The moving line: the strip crosses the stage, each word lifts at the lift point. */
function movingAnimations(stage: HTMLElement, strip: HTMLElement, words: HTMLElement[]): Animation[] {
  const m = stage.clientWidth;
  const s = strip.offsetWidth;
  const speed = stripSpeed(m, s);
  const duration = stripDuration(m, s);
  const moving = strip.animate([{ transform: `translateX(${m}px)` }, { transform: `translateX(${-s}px)` }], {
    duration,
    easing: "linear",
    fill: "both",
  });
  const lifts = words.map((word) => {
    const centre = word.offsetLeft + word.offsetWidth / 2;
    return word.animate(
      [
        { opacity: WORD_DIM, transform: "translateY(0)" },
        { opacity: 1, transform: "translateY(-3px)", offset: 0.5 },
        { opacity: 1, transform: "translateY(0)" },
      ],
      { duration: LIFT_MS, delay: liftDelay(m, centre, speed), easing: LIFT_EASING, fill: "forwards" },
    );
  });
  return [moving, ...lifts];
}

/** The still line: it fades in, lights up word by word, holds and fades out. */
function stillAnimations(strip: HTMLElement, words: HTMLElement[]): Animation[] {
  const whole = strip.animate(
    [
      { opacity: 0, offset: 0 },
      { opacity: 1, offset: 0.05 },
      { opacity: 1, offset: 0.95 },
      { opacity: 0, offset: 1 },
    ],
    { duration: stillDuration(words.length), fill: "both" },
  );
  const lights = words.map((word, i) =>
    word.animate([{ opacity: WORD_DIM }, { opacity: 1 }], {
      duration: WORD_LIGHT_MS,
      delay: stillWordDelay(i),
      fill: "forwards",
    }),
  );
  return [whole, ...lights];
}
