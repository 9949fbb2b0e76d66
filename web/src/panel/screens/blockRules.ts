// What the blocking screens compute from the snapshot and the tick.
import { MAX_BLOCK_MINUTES, MIN_BLOCK_MINUTES } from "../../format";
import type { Lock, Snapshot } from "../../shared";

export type LengthChoice = "30" | "60" | "custom";

/** 30, 60, or the custom text when it is all digits and from 5 to 720; else none. */
export function blockMinutes(choice: LengthChoice, custom: string): number | null {
  if (choice !== "custom") return Number(choice);
  if (!/^\d+$/.test(custom)) return null;
  const n = Number(custom);
  return n >= MIN_BLOCK_MINUTES && n <= MAX_BLOCK_MINUTES ? n : null;
}

/** The quick block running now: not broken, started, not yet ended. */
export function runningQuickBlock(snapshot: Snapshot, nowMs: number): Lock | null {
  return (
    snapshot.locks.find(
      (l) =>
        l.kind === "quick" &&
        !l.broken_at &&
        Date.parse(l.starts_at) <= nowMs &&
        Date.parse(l.ends_at) > nowMs,
    ) ?? null
  );
}

/** Where a new or longer block would end, in ms. */
export function newBlockEnd(snapshot: Snapshot, nowMs: number, minutes: number): number {
  const stretch = snapshot.block_stretch;
  if (!stretch) return nowMs + minutes * 60000;
  const quick = runningQuickBlock(snapshot, nowMs);
  const stretchEnd = Date.parse(stretch.ends_at);
  const base = quick ? Date.parse(quick.ends_at) : stretchEnd;
  return Math.max(base + minutes * 60000, stretchEnd);
}

/** "h:mm:ss" from an hour up, else "m:ss". */
export function timerText(seconds: number): string {
  const total = Math.max(0, Math.round(seconds));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  const two = (n: number) => String(n).padStart(2, "0");
  return h >= 1 ? `${h}:${two(m)}:${two(s)}` : `${m}:${two(s)}`;
}

/** Seconds left of the running stretch: the tick's, else until its end. */
export function blockSecondsLeft(snapshot: Snapshot, nowMs: number, tickBlock: number | null): number {
  if (tickBlock !== null) return Math.max(0, tickBlock);
  const stretch = snapshot.block_stretch;
  if (!stretch) return 0;
  return Math.max(0, (Date.parse(stretch.ending_at ?? stretch.ends_at) - nowMs) / 1000);
}
