// The check-in card: still on the task? It hides itself after 8 s, counting down
// once a second; the count rests while the pointer is over the card or the card
// is leaving. At zero it leaves and asks the native side to dismiss it.
import { useEffect, useRef, useState } from "react";
import type { CardFrameProps } from "./cardFrame";

export const CHECKIN_SECONDS = 8;

function TimerIcon() {
  return (
    <svg className="tm-banner-icon" width="22" height="22" viewBox="0 0 24 24" aria-hidden="true" focusable="false">
      <circle cx="12" cy="13.5" r="7.5" fill="none" stroke="currentColor" strokeWidth="2" />
      <path d="M12 9.5 V13.5 L14.5 15.5 M10 3 H14 M12 3 V6" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" />
    </svg>
  );
}

/**
 * Whole seconds left of `seconds`, counting while `running`. A pause keeps the
 * part of a second already counted, so the count resumes where it stopped.
 */
function useCountdown(seconds: number, running: boolean): number {
  const [left, setLeft] = useState(seconds);
  const msLeft = useRef(seconds * 1000);
  useEffect(() => {
    if (!running || msLeft.current <= 0) return;
    let since = Date.now();
    let timer: ReturnType<typeof setTimeout>;
    const next = () => {
      const untilSecond = msLeft.current % 1000 || 1000;
      timer = setTimeout(() => {
        msLeft.current -= untilSecond;
        since = Date.now();
        setLeft(Math.ceil(msLeft.current / 1000));
        if (msLeft.current > 0) next();
      }, untilSecond);
    };
    next();
    return () => {
      clearTimeout(timer);
      // Never down to a whole second here: only the timer shows a new number.
      const counted = Math.min(Date.now() - since, (msLeft.current % 1000 || 1000) - 1);
      msLeft.current -= Math.max(0, counted);
    };
  }, [running]);
  return left;
}

export function CheckinCard({ nudge, leaving, act, className, onAnimationEnd }: CardFrameProps) {
  const [hovered, setHovered] = useState(false);
  const left = useCountdown(CHECKIN_SECONDS, !hovered && !leaving);
  const dismissed = useRef(false);

  useEffect(() => {
    if (left > 0 || dismissed.current) return;
    dismissed.current = true;
    act("dismiss");
  }, [left, act]);

  return (
    <section
      className={className}
      role="status"
      aria-live="polite"
      aria-label="Focus check-in"
      onAnimationEnd={onAnimationEnd}
      onPointerEnter={() => setHovered(true)}
      onPointerLeave={() => setHovered(false)}
    >
      <TimerIcon />
      <div className="tm-banner-main">
        <h1 className="tm-banner-title">{nudge.task_title ? `Still on “${nudge.task_title}”?` : "Still on task?"}</h1>
        {nudge.remaining_label && <p className="tm-banner-sub">{nudge.remaining_label}</p>}
        <div className="tm-banner-buttons">
          <button type="button" className="tm-banner-btn tm-btn is-dark" disabled={leaving} onClick={() => act("keep_going")}>
            Yes, keep going
          </button>
          <button type="button" className="tm-banner-btn tm-btn" disabled={leaving} onClick={() => act("switch_task")}>
            Switch task
          </button>
        </div>
      </div>
      <span className="tm-banner-count">{hovered ? "Paused" : `Hides in ${left} s`}</span>
    </section>
  );
}
