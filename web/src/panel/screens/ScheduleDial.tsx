// A clock dial of one half of the day with the schedule's times on its track and
// handles on the selected time's ends that snap to half hours. The dial only
// reports what the user asks for; its owner keeps the times and their rules.
import { useRef, type KeyboardEvent, type PointerEvent } from "react";
import { clock12 } from "../../format";
import { ClockFace, point, type ClockArc } from "./ClockFace";
import {
  dialLabel,
  dragMinute,
  HALF_MINUTES,
  halfStart,
  pressAt,
  shownEnds,
  spotAt,
  type DialSlot,
  type Half,
} from "./dialRules";
import type { SlotEnd } from "./scheduleDraft";
import "./schedule.css";

const SQUARE = 240;
const TRACK = 100;
const KEY_STEP = 30;
const OFF_GREY = "#6B707A";
const DASH = "1 24";

export interface ScheduleDialProps {
  /** Width and height in pixels. */
  size?: number;
  half: Half;
  /** Minutes of the day, in order of start. */
  slots: readonly DialSlot[];
  selected: number | null;
  /** Now as minutes of the day; the hands show faintly while it lies in the shown half. */
  nowMinute: number;
  /** Former extents drawn faintly in ink. */
  ghosts?: readonly { start: number; end: number }[];
  onSelect(index: number): void;
  /** An end of the selected slot is asked to move to this minute of the day. */
  onMove(which: SlotEnd, minute: number): void;
}

function inHalf(start: number, end: number, half: Half): boolean {
  const from = halfStart(half);
  return end > from && start < from + HALF_MINUTES;
}

export function ScheduleDial(props: ScheduleDialProps) {
  const { size = 220, half, slots, selected, nowMinute, ghosts = [] } = props;
  const face = useRef<HTMLDivElement>(null);
  const grabbed = useRef<SlotEnd | null>(null);
  const latest = useRef(props);
  latest.current = props;

  const spotOf = (event: PointerEvent) => {
    const box = face.current!.getBoundingClientRect();
    return spotAt(
      ((event.clientX - box.left) / box.width) * SQUARE,
      ((event.clientY - box.top) / box.height) * SQUARE,
    );
  };

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    const press = pressAt(spotOf(event), half, slots, selected);
    if (!press) return;
    event.preventDefault();
    if ("select" in press) {
      props.onSelect(press.select);
      return;
    }
    grabbed.current = press.grab;
    event.currentTarget.setPointerCapture?.(event.pointerId);
  };

  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const which = grabbed.current;
    const now = latest.current;
    const slot = now.selected === null ? undefined : now.slots[now.selected];
    if (!which || !slot) return;
    now.onMove(which, dragMinute(spotOf(event).snapped, slot[which]));
  };

  const release = () => {
    grabbed.current = null;
  };

  const onKey = (which: SlotEnd, value: number) => (event: KeyboardEvent) => {
    const step = { ArrowRight: KEY_STEP, ArrowUp: KEY_STEP, ArrowLeft: -KEY_STEP, ArrowDown: -KEY_STEP }[event.key];
    if (step === undefined) return;
    event.preventDefault();
    props.onMove(which, value + step);
  };

  const arcs: ClockArc[] = [];
  for (const ghost of ghosts) {
    if (inHalf(ghost.start, ghost.end, half)) {
      arcs.push({ start: ghost.start, end: ghost.end, opacity: 0.3, color: "var(--tm-ink)" });
    }
  }
  slots.forEach((slot, i) => {
    if (i === selected || !inHalf(slot.start, slot.end, half)) return;
    arcs.push(
      slot.on
        ? { start: slot.start, end: slot.end, opacity: 0.35 }
        : { start: slot.start, end: slot.end, opacity: 0.3, color: OFF_GREY, dash: DASH },
    );
  });
  const picked = selected === null ? undefined : slots[selected];
  if (picked && inHalf(picked.start, picked.end, half)) {
    arcs.push(
      picked.on
        ? { start: picked.start, end: picked.end }
        : { start: picked.start, end: picked.end, opacity: 0.45, dash: DASH },
    );
  }
  const nowShown = nowMinute >= halfStart(half) && nowMinute < halfStart(half) + HALF_MINUTES;

  return (
    <div
      className="tm-dial"
      ref={face}
      style={{ width: size, height: size }}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={release}
      onPointerCancel={release}
    >
      <ClockFace
        size={size}
        nowMinute={nowMinute}
        from={halfStart(half)}
        arcs={arcs}
        hands={nowShown ? 0.35 : 0}
        nowDot={false}
        label={half}
        ariaLabel={dialLabel(half, slots, selected)}
      />
      <svg className="tm-dial-handles" viewBox={`0 0 ${SQUARE} ${SQUARE}`} width={size} height={size}>
        {shownEnds(picked, half).map(({ which, value }) => {
          const [x, y] = point(value, TRACK);
          return (
            <circle
              key={which}
              className="tm-dial-handle"
              cx={x}
              cy={y}
              r={11}
              role="slider"
              tabIndex={0}
              aria-label={which === "start" ? "From" : "Until"}
              aria-valuemin={0}
              aria-valuemax={1440}
              aria-valuenow={value}
              aria-valuetext={clock12(value)}
              onKeyDown={onKey(which, value)}
            />
          );
        })}
      </svg>
    </div>
  );
}
