// The nudge subscription of the banner and the strip.
import { useEffect, useRef } from "react";
import { events, isNative, useSubscriptions, type Nudge, type NudgeKind } from "../shared";

export interface NudgeFeedOptions {
  kinds: readonly NudgeKind[];
  onShow: (nudge: Nudge) => void;
  onHide: (kind: NudgeKind) => void;
  /** Browser preview only: how often a sample nudge is shown. */
  demoEveryMs?: number;
}

const FIRST_DEMO_MS = 600;
const DEFAULT_DEMO_EVERY_MS = 8000;

const TASK = "Write investor deck";

export const SAMPLE_NUDGES: Record<NudgeKind, Nudge> = {
  checkin: {
    kind: "checkin",
    task_title: TASK,
    remaining_label: "1 h 15 m left in your 2-hour task",
    drift_target: null,
    drift_seconds: null,
    read_line: null,
    read_label: null,
    chime_time: null,
  },
  drift: {
    kind: "drift",
    task_title: TASK,
    remaining_label: "12:30 left in your task",
    drift_target: "youtube.com",
    drift_seconds: 75,
    read_line: null,
    read_label: null,
    chime_time: null,
  },
  chime: {
    kind: "chime",
    task_title: null,
    remaining_label: null,
    drift_target: null,
    drift_seconds: null,
    read_line: null,
    read_label: null,
    chime_time: "10:00 AM",
  },
  read: {
    kind: "read",
    task_title: null,
    remaining_label: null,
    drift_target: null,
    drift_seconds: null,
    read_line: "I am finishing the investor deck. One slide at a time.",
    read_label: "Read with me",
    chime_time: null,
  },
};

/**
 * Shows the nudges of `kinds` while the page lives. The latest callbacks are
 * always used; it subscribes again only when the kinds or the demo pace change.
 */
export function useNudgeFeed(options: NudgeFeedOptions): void {
  const latest = useRef(options);
  latest.current = options;
  const kindsKey = [...options.kinds].sort().join(",");
  const demoEveryMs = options.demoEveryMs ?? DEFAULT_DEMO_EVERY_MS;

  useEffect(() => {
    if (isNative) return;
    const kinds = kindsKey.split(",").filter(Boolean) as NudgeKind[];
    return runDemo(kinds, demoEveryMs, (n) => latest.current.onShow(n));
  }, [kindsKey, demoEveryMs]);

  useSubscriptions(() => {
    const kinds = new Set(kindsKey.split(",").filter(Boolean) as NudgeKind[]);
    return [
      events.onNudge((nudge) => {
        if (kinds.has(nudge.kind)) latest.current.onShow(nudge);
      }),
      events.onNudgeHide((hide) => {
        if (kinds.has(hide.kind)) latest.current.onHide(hide.kind);
      }),
    ];
  }, kindsKey);
}

function runDemo(kinds: NudgeKind[], everyMs: number, show: (nudge: Nudge) => void): () => void {
  if (!kinds.length) return () => undefined;
  let next = 0;
  let interval: ReturnType<typeof setInterval> | undefined;
  const showNext = () => {
    show({ ...SAMPLE_NUDGES[kinds[next % kinds.length]] });
    next += 1;
  };
  const first = setTimeout(() => {
    showNext();
    interval = setInterval(showNext, everyMs);
  }, FIRST_DEMO_MS);
  return () => {
    clearTimeout(first);
    if (interval) clearInterval(interval);
  };
}
