// The progress row: five dots and "Step {n} of 5"; on the last step a coach mark
// points up to the icon (in the menu bar or the tray) instead.
import type { MouseEvent } from "react";
import { STEP_COUNT } from "./rules";
import { iconPlace } from "../shared";

export function ProgressRow({ step, onMouseDown }: { step: number; onMouseDown: (e: MouseEvent) => void }) {
  const label = `Step ${step + 1} of ${STEP_COUNT}`;
  const last = step === STEP_COUNT - 1;
  return (
    <div className="tm-ob-progress" role="group" aria-label={label} onMouseDown={onMouseDown}>
      <div className="tm-ob-dots" aria-hidden="true">
        {Array.from({ length: STEP_COUNT }, (_, i) => (
          <span key={i} className={`tm-ob-dot${i === step ? " is-current" : i < step ? " is-past" : ""}`} />
        ))}
      </div>
      {last ? (
        <span className="tm-ob-coach">
          Your {iconPlace()} icon
          <svg className="tm-ob-coach-arrow" width="34" height="30" viewBox="0 0 34 30" aria-hidden="true">
            <path d="M3 27 C 12 26, 24 20, 28 5" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" />
            <path d="M22 9 L 28 4 L 31 11" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" />
          </svg>
        </span>
      ) : (
        <span className="tm-ob-count">{label}</span>
      )}
    </div>
  );
}
