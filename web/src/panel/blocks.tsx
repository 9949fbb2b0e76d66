// The small building blocks that the screens share.
import type { ReactNode } from "react";
import { usePanel } from "./screen";

/** A back button with a left chevron and the screen's title. */
export function BackHeader({
  title,
  right,
  onBack,
}: {
  title: string;
  right?: ReactNode;
  /** What going back does instead of the panel's history. */
  onBack?: () => void;
}) {
  const panel = usePanel();
  return (
    <header className="tm-backheader">
      <button
        type="button"
        className="tm-back tm-btn"
        aria-label={`Back from ${title}`}
        onClick={() => (onBack ? onBack() : panel.back())}
      >
        <svg viewBox="0 0 24 24" width={18} height={18} aria-hidden="true">
          <path d="M15 5l-7 7 7 7" fill="none" stroke="currentColor" strokeWidth={2.2} strokeLinecap="round" strokeLinejoin="round" />
        </svg>
        <span className="tm-back-title">{title}</span>
      </button>
      {right !== undefined && <div className="tm-backheader-right">{right}</div>}
    </header>
  );
}

export interface TabOption<T extends string> {
  id: T;
  label: string;
}

/** A tab list with one selected tab. */
export function SegmentedTabs<T extends string>({
  options,
  value,
  onChange,
  label,
}: {
  options: readonly TabOption<T>[];
  value: T;
  onChange: (id: T) => void;
  label?: string;
}) {
  return (
    <div className="tm-segmented" role="tablist" aria-label={label}>
      {options.map((option) => (
        <button
          key={option.id}
          type="button"
          role="tab"
          aria-selected={option.id === value}
          className={`tm-segment tm-btn${option.id === value ? " is-selected" : ""}`}
          onClick={() => onChange(option.id)}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}

/** A section card with an optional title. */
export function Card({ title, children, className }: { title?: string; children: ReactNode; className?: string }) {
  return (
    <section className={`tm-card${className ? ` ${className}` : ""}`}>
      {title && <h2 className="tm-card-title">{title}</h2>}
      {children}
    </section>
  );
}

export interface RowProps {
  title: ReactNode;
  sub?: ReactNode;
  value?: ReactNode;
  right?: ReactNode;
  dot?: string;
  onOpen?: () => void;
}

/** A row: title, sub line, value, an element on the right, and a chevron when it opens something. */
export function Row({ title, sub, value, right, dot, onOpen }: RowProps) {
  const body = (
    <>
      {dot && <span className="tm-row-dot" style={{ background: dot }} aria-hidden="true" />}
      <span className="tm-row-text">
        <span className="tm-row-title">{title}</span>
        {sub !== undefined && <span className="tm-row-sub">{sub}</span>}
      </span>
      {value !== undefined && <span className="tm-row-value">{value}</span>}
      {right}
      {onOpen && (
        <span className="tm-row-chevron" aria-hidden="true">
          ›
        </span>
      )}
    </>
  );
  if (onOpen) {
    return (
      <button type="button" className="tm-row is-link tm-btn" onClick={onOpen}>
        {body}
      </button>
    );
  }
  return <div className="tm-row">{body}</div>;
}

/** The shield that marks blocking. */
export function ShieldIcon({ size = 14 }: { size?: number }) {
  return (
    <svg className="tm-shield" viewBox="0 0 24 24" width={size} height={size} aria-hidden="true">
      <path d="M12 3l7 3v6c0 4-3 7-7 9-4-2-7-5-7-9V6z" fill="currentColor" />
    </svg>
  );
}

/** An on/off switch. */
export function Switch({
  on,
  onChange,
  label,
  disabled,
}: {
  on: boolean;
  onChange: (on: boolean) => void;
  label: string;
  disabled?: boolean;
}) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      aria-label={label}
      disabled={disabled}
      className={`tm-switch${on ? " is-on" : ""}`}
      onClick={() => onChange(!on)}
    >
      <span className="tm-switch-knob" />
    </button>
  );
}

/** Three dots while an answer is being prepared. */
export function Thinking() {
  return (
    <span className="tm-thinking" role="status" aria-label="Thinking">
      <span />
      <span />
      <span />
    </span>
  );
}

const WAVE_BARS = 5;
const WAVE_DELAY_MS = 110;

/** Five bars that move while a voice is heard. */
export function VoiceWave() {
  return (
    <span className="tm-wave" aria-hidden="true">
      {Array.from({ length: WAVE_BARS }, (_, i) => (
        <span key={i} style={{ animationDelay: `${i * WAVE_DELAY_MS}ms` }} />
      ))}
    </span>
  );
}

/** Longest reason the panel takes for ending a block or asking to unblock. */
const REASON_MAX = 120;

/** A required one-line reason with its label and the hint below it; Enter submits. */
export function ReasonField({
  id,
  label,
  placeholder,
  value,
  hint,
  isError,
  autoFocus,
  onChange,
  onSubmit,
}: {
  id: string;
  label: string;
  placeholder: string;
  value: string;
  hint: string;
  isError: boolean;
  autoFocus?: boolean;
  onChange: (value: string) => void;
  onSubmit: () => void;
}) {
  return (
    <>
      <label className="tm-label" htmlFor={id}>
        {label}
      </label>
      <input
        id={id}
        className="tm-wide-field"
        required
        maxLength={REASON_MAX}
        placeholder={placeholder}
        autoFocus={autoFocus}
        value={value}
        aria-invalid={isError || undefined}
        onChange={(e) => onChange(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            onSubmit();
          }
        }}
      />
      <p className={`tm-hint${isError ? " is-error" : ""}`}>{hint}</p>
    </>
  );
}
