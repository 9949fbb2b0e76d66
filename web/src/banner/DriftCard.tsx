// The drift card: Quib noticed the user switched away. It stays until a button
// or the matching hide.
import { Quib } from "../mascot/Quib";
import { driftAgo } from "./bannerText";
import type { CardFrameProps } from "./cardFrame";

export function DriftCard({ nudge, leaving, act, className, onAnimationEnd }: CardFrameProps) {
  const target = nudge.drift_target || "something else";
  return (
    <section className={className} role="alert" aria-label="Back to your task" onAnimationEnd={onAnimationEnd}>
      <Quib pose="sad" size={72} />
      <div className="tm-banner-main">
        <p className="tm-banner-noticed">
          Quib noticed: you switched to {target} {driftAgo(nudge.drift_seconds)}
        </p>
        <h1 className="tm-banner-title">{nudge.task_title ? `Back to “${nudge.task_title}”` : "Back to your task"}</h1>
        {nudge.remaining_label && <p className="tm-banner-sub">{nudge.remaining_label}</p>}
        <div className="tm-banner-buttons">
          <button type="button" className="tm-banner-btn tm-btn is-accent" disabled={leaving} onClick={() => act("back")}>
            Take me back
          </button>
          <button type="button" className="tm-banner-btn tm-btn" disabled={leaving} onClick={() => act("for_task")}>
            It's for this task
          </button>
          <button type="button" className="tm-banner-btn tm-btn" disabled={leaving} onClick={() => act("snooze")}>
            2 more min
          </button>
        </div>
      </div>
    </section>
  );
}
