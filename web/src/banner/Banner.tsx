// The nudge banner's page: it follows the check-in, drift and chime nudges. The
// cards themselves come with the nudge pages; until then a nudge shows Quib alone.
import { useState } from "react";
import { useNudgeFeed } from "../feed/feed";
import { Quib } from "../mascot/Quib";
import type { Nudge } from "../shared";

const KINDS = ["checkin", "drift", "chime"] as const;

export function Banner() {
  const [nudge, setNudge] = useState<Nudge | null>(null);
  useNudgeFeed({ kinds: KINDS, onShow: setNudge, onHide: () => setNudge(null) });
  if (!nudge) return null;
  return (
    <div className="tm-banner" data-kind={nudge.kind}>
      <Quib pose={nudge.kind === "drift" ? "sad" : "idle"} size={48} />
    </div>
  );
}
