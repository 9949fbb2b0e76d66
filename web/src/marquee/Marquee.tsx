// The read-along strip's page: it follows the "read" nudges. The moving line
// comes with the nudge pages; until then a nudge shows Quib running.
import { useState } from "react";
import { useNudgeFeed } from "../feed/feed";
import { Quib } from "../mascot/Quib";
import type { Nudge } from "../shared";

const KINDS = ["read"] as const;

export function Marquee() {
  const [nudge, setNudge] = useState<Nudge | null>(null);
  useNudgeFeed({ kinds: KINDS, onShow: setNudge, onHide: () => setNudge(null) });
  if (!nudge?.read_line) return null;
  return (
    <div className="tm-strip" aria-label={`${nudge.read_label ?? "Read with me"}: ${nudge.read_line}`}>
      <Quib pose="run" size={52} />
    </div>
  );
}
