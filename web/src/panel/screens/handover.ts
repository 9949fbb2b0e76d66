// A short message that the schedule editor hands to the screen it goes back to.
import { useEffect, useState } from "react";

/** A message older than this when the next screen opens is not shown. */
export const HANDOVER_FRESH_MS = 3000;
/** How long the next screen shows it. */
export const HANDOVER_SHOWN_MS = 2600;

let handed: { text: string; at: number } | null = null;

export function handOver(text: string): void {
  handed = { text, at: performance.now() };
}

/** The handed-over message while the screen shows it, else null. */
export function useHandedMessage(): string | null {
  const [text] = useState(() =>
    handed && performance.now() - handed.at < HANDOVER_FRESH_MS ? handed.text : null,
  );
  const [shown, setShown] = useState(text !== null);
  useEffect(() => {
    if (text === null) return;
    const timer = setTimeout(() => setShown(false), HANDOVER_SHOWN_MS);
    return () => clearTimeout(timer);
  }, [text]);
  return shown ? text : null;
}
