// The 12-hour clock picture: a face, a track with blocked arcs, and the hands for now.
import type { ReactNode } from "react";

export interface ClockArc {
  /** Minutes from today's local midnight; tomorrow runs on from 1440. */
  start: number;
  end: number;
  opacity?: number;
  color?: string;
  dash?: string;
  label?: string;
  onPress?: () => void;
}

const C = 120;
const TRACK = 100;
const TURN_MINUTES = 720;

export function point(minute: number, radius: number): [number, number] {
  const a = ((((minute % TURN_MINUTES) + TURN_MINUTES) % TURN_MINUTES) / TURN_MINUTES) * 2 * Math.PI;
  return [C + radius * Math.sin(a), C - radius * Math.cos(a)];
}

/** The arc cut to the face's twelve hours from `from`, or null when nothing is left. */
export function cutArc(start: number, end: number, from: number): { start: number; end: number } | null {
  const s = Math.max(start, from);
  const e = Math.min(end, from + TURN_MINUTES);
  if (e < s) return null;
  let length = e - s;
  if (length >= TURN_MINUTES) length = TURN_MINUTES - 1;
  if (length === 0) length = 1;
  return { start: s, end: s + length };
}

function arcPath(start: number, end: number): string {
  const [x1, y1] = point(start, TRACK);
  const [x2, y2] = point(end, TRACK);
  const large = end - start > TURN_MINUTES / 2 ? 1 : 0;
  return `M ${x1} ${y1} A ${TRACK} ${TRACK} 0 ${large} 1 ${x2} ${y2}`;
}

export function ClockFace({
  size,
  nowMinute,
  arcs,
  from = nowMinute,
  hands = 1,
  nowDot = true,
  label,
  ariaLabel,
  children,
}: {
  size: number;
  nowMinute: number;
  arcs: readonly ClockArc[];
  /** The first of the twelve hours the face shows; now by default. */
  from?: number;
  /** Opacity of the hands; 0 leaves them out. */
  hands?: number;
  nowDot?: boolean;
  label?: string;
  ariaLabel: string;
  children?: ReactNode;
}) {
  const hour = point(nowMinute, 46);
  const minuteAngle = ((nowMinute % 60) / 60) * 2 * Math.PI;
  const minuteHand: [number, number] = [C + 68 * Math.sin(minuteAngle), C - 68 * Math.cos(minuteAngle)];
  const dot = point(nowMinute, TRACK);
  const marks = [1, 2, 4, 5, 7, 8, 10, 11];
  return (
    <svg className="tm-clock" viewBox="0 0 240 240" width={size} height={size} role="img" aria-label={ariaLabel}>
      <circle cx={C} cy={C} r={112} fill="#fff" />
      <circle cx={C} cy={C} r={TRACK} fill="none" stroke="var(--tm-line)" strokeWidth={14} />
      {marks.map((h) => {
        const [x1, y1] = point(h * 60, 84);
        const [x2, y2] = point(h * 60, 90);
        return <line key={h} x1={x1} y1={y1} x2={x2} y2={y2} stroke="var(--tm-muted)" strokeWidth={2} />;
      })}
      {[12, 3, 6, 9].map((h) => {
        const [x, y] = point((h % 12) * 60, 78);
        return (
          <text key={h} x={x} y={y} textAnchor="middle" dominantBaseline="middle" className="tm-clock-num">
            {h}
          </text>
        );
      })}
      {label && (
        <text x={C} y={C + 30} textAnchor="middle" className="tm-clock-label">
          {label}
        </text>
      )}
      {arcs.map((arc, i) => {
        const cut = cutArc(arc.start, arc.end, from);
        if (!cut) return null;
        return (
          <path
            key={i}
            d={arcPath(cut.start, cut.end)}
            fill="none"
            stroke={arc.color ?? "var(--tm-accent)"}
            strokeOpacity={arc.opacity ?? 1}
            strokeWidth={14}
            strokeLinecap="round"
            strokeDasharray={arc.dash}
            className={arc.onPress ? "tm-clock-arc is-pressable" : "tm-clock-arc"}
            onClick={arc.onPress}
          >
            {arc.label && <title>{arc.label}</title>}
          </path>
        );
      })}
      {hands > 0 && (
        <g opacity={hands}>
          <line x1={C} y1={C} x2={hour[0]} y2={hour[1]} stroke="var(--tm-ink)" strokeWidth={5} strokeLinecap="round" />
          <line
            x1={C}
            y1={C}
            x2={minuteHand[0]}
            y2={minuteHand[1]}
            stroke="var(--tm-ink)"
            strokeWidth={3}
            strokeLinecap="round"
          />
        </g>
      )}
      <circle cx={C} cy={C} r={5} fill="var(--tm-ink)" />
      {nowDot && <circle cx={dot[0]} cy={dot[1]} r={5} fill="var(--tm-ink)" />}
      {children}
    </svg>
  );
}
