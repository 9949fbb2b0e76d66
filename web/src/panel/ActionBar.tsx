// The pill under the screen with the screen's one primary action.
import { useRef } from "react";
import type { ActionIcon, PrimaryAction } from "./screen";
import { useShakeAnimation } from "./shake";

const ICONS: Record<ActionIcon, string> = {
  play: "M7 5.5v13l11-6.5z",
  block: "M12 3a9 9 0 100 18 9 9 0 000-18zm-6.36 12.95A7 7 0 0115.95 5.64zM8.05 18.36l9.9-9.9A7 7 0 018.05 18.36z",
  check: "M5 12.5l4.5 4.5L19 7.5",
};

function Icon({ icon }: { icon: ActionIcon }) {
  const stroke = icon === "check";
  return (
    <svg className="tm-action-icon" viewBox="0 0 24 24" width={16} height={16} aria-hidden="true">
      <path
        d={ICONS[icon]}
        fill={stroke ? "none" : "currentColor"}
        stroke={stroke ? "currentColor" : "none"}
        strokeWidth={stroke ? 2.4 : 0}
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}

/** The label as the part that may ellipsize and the part kept whole after it. */
function splitLabel(label: string, keep: string | undefined): [string, string] {
  if (!keep || !label.endsWith(keep)) return [label, ""];
  return [label.slice(0, label.length - keep.length), keep];
}

export function ActionBar({ action }: { action: PrimaryAction | null }) {
  const button = useRef<HTMLButtonElement>(null);
  useShakeAnimation(button, action?.shake);
  if (!action) return <div className="tm-actionbar is-empty" />;
  const inert = action.disabled || action.busy;
  const [head, kept] = splitLabel(action.label, action.keep);
  const classes = ["tm-action", "tm-btn", action.shake ? "is-shaking" : "", action.busy ? "is-busy" : ""]
    .filter(Boolean)
    .join(" ");
  return (
    <div className="tm-actionbar">
      <button
        ref={button}
        type="button"
        className={classes}
        aria-label={action.ariaLabel ?? (kept ? action.label : undefined)}
        title={kept ? action.label : undefined}
        aria-disabled={inert || undefined}
        aria-busy={action.busy || undefined}
        disabled={action.disabled}
        onClick={() => {
          if (!inert) action.onPress();
        }}
      >
        {action.icon && <Icon icon={action.icon} />}
        <span className="tm-action-label">
          <span className="tm-action-text">{head}</span>
          {kept && <span className="tm-action-keep">{kept}</span>}
        </span>
      </button>
    </div>
  );
}
