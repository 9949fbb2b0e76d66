// The hourly chime: a small pill with the time; it leaves by itself after 4 s.
import { useEffect, useState } from "react";
import { Quib } from "../mascot/Quib";
import { chimeTime } from "./bannerText";
import type { CardFrameProps } from "./cardFrame";

export const CHIME_SHOWN_MS = 4000;

export function ChimeCard({ nudge, act, className, onAnimationEnd }: CardFrameProps) {
  const [text] = useState(() => `It's ${chimeTime(nudge.chime_time)}`);
  useEffect(() => {
    const timer = setTimeout(() => act("dismiss"), CHIME_SHOWN_MS);
    return () => clearTimeout(timer);
  }, [act]);
  return (
    <section className={className} role="status" aria-live="polite" aria-label={text} onAnimationEnd={onAnimationEnd}>
      <Quib pose="idle" size={28} />
      <span className="tm-banner-chime">{text}</span>
    </section>
  );
}
