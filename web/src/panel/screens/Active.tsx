// The running focus session or break: the ring, its state, the block, and ending it.
import { useEffect, useState } from "react";
import { clockOfTime, countdown } from "../../format";
import { api, type FocusState, type Snapshot } from "../../shared";
import { BackHeader, SegmentedTabs, ShieldIcon } from "../blocks";
import { usePanel } from "../screen";
import { useTick } from "../tickStore";
import { groupLabelsOn } from "./dayRules";
import "./day.css";

const RADIUS = 84;
const TURN = 2 * Math.PI * RADIUS;

export function Active() {
  const panel = usePanel();
  const { snapshot } = panel;
  const run = snapshot.focus;
  useEffect(() => {
    if (!run) panel.go(snapshot.last_session ? "recap" : "today");
  }, [run, snapshot.last_session, panel]);
  if (!run) return null;
  return <Running run={run} />;
}

function secondsLeft(run: FocusState, tickFocus: number | null): number {
  if (run.paused) return run.remaining_sec;
  return tickFocus ?? run.remaining_sec;
}

function blockRow(snapshot: Snapshot, run: FocusState): string | null {
  const groups = groupLabelsOn(snapshot.settings);
  const what = groups.length ? groups.join(", ") : "Your sites";
  const lock = run.lock_id ? snapshot.locks.find((l) => l.id === run.lock_id) : undefined;
  if (lock) return `${what} off until ${clockOfTime(lock.ends_at)}`;
  const stretch = snapshot.block_stretch;
  if (stretch) return `${what} off until ${clockOfTime(stretch.ending_at ?? stretch.ends_at)}`;
  return null;
}

function Running({ run }: { run: FocusState }) {
  const panel = usePanel();
  const { snapshot } = panel;
  const tick = useTick();
  const [ending, setEnding] = useState(false);
  const [outcome, setOutcome] = useState<"done" | "notdone">("done");
  const left = secondsLeft(run, tick.focusRemaining);
  const isBreak = run.kind === "break";
  const title = isBreak ? "Break" : run.task_title || "Focus";

  useEffect(() => {
    if (ending) {
      panel.setAction({
        label: "End session",
        icon: "check",
        busy: panel.busy,
        onPress: () => void panel.run(() => api.stopFocus(outcome === "done")),
      });
    } else if (run.paused) {
      panel.setAction({ label: "Resume", icon: "play", busy: panel.busy, onPress: () => void panel.run(() => api.resumeFocus()) });
    } else {
      panel.setAction({ label: "Pause", busy: panel.busy, onPress: () => void panel.run(() => api.pauseFocus()) });
    }
  });

  useEffect(() => {
    if (!ending) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        setEnding(false);
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [ending]);

  if (ending) {
    return (
      <div className="tm-active-end">
        <BackHeader title="End session" onBack={() => setEnding(false)} />
        <p>
          {title} · {countdown(left)} left
        </p>
        <SegmentedTabs
          label="How did it go"
          options={[
            { id: "done", label: "Done" },
            { id: "notdone", label: "Not done" },
          ]}
          value={outcome}
          onChange={setOutcome}
        />
        <p className="tm-muted">
          {outcome === "done"
            ? `Stops the timer and ticks off ${title}.`
            : "Stops the timer. The task stays on Today for later."}
        </p>
      </div>
    );
  }

  const share = Math.min(1, Math.max(0, left / Math.max(run.total_sec, 1)));
  const angle = share * 2 * Math.PI;
  const knob = { x: 100 + RADIUS * Math.sin(angle), y: 100 - RADIUS * Math.cos(angle) };
  const block = isBreak ? null : blockRow(snapshot, run);
  const nudges = snapshot.settings.nudges;

  const endBreak = () =>
    void panel.run(() => api.stopFocus(false), {
      then: async (next) => {
        if (next?.last_session?.kind === "break") await panel.run(() => api.dismissRecap());
        panel.go("today");
      },
    });

  return (
    <div className="tm-active">
      <svg className="tm-ring" viewBox="0 0 200 200" width={164} height={164} role="img" aria-label={`${countdown(left)} left`}>
        <circle cx={100} cy={100} r={RADIUS} className="tm-ring-track" strokeWidth={12} fill="none" />
        <circle
          cx={100}
          cy={100}
          r={RADIUS}
          className="tm-ring-arc"
          strokeWidth={12}
          fill="none"
          strokeLinecap="round"
          strokeDasharray={`${share * TURN} ${TURN}`}
          transform="rotate(-90 100 100)"
        />
        <circle cx={knob.x} cy={knob.y} r={5} fill="#fff" className="tm-ring-knob" />
        <text
          x={100}
          y={100}
          textAnchor="middle"
          className="tm-ring-time"
          style={{ fontSize: left >= 3600 ? 30 : 40, opacity: run.paused ? 0.45 : 1 }}
        >
          {countdown(left)}
        </text>
        <text x={100} y={128} textAnchor="middle" className="tm-ring-sub">
          left of {countdown(run.total_sec)}
        </text>
      </svg>
      <div className="tm-active-side">
        <p className="tm-active-state">{run.paused ? "Paused" : isBreak ? "On a break" : "Focusing"}</p>
        <h1>{title}</h1>
        <p className="tm-muted">
          {run.paused
            ? `Paused · ${countdown(left)} left`
            : `Ends at ${clockOfTime(new Date(tick.nowMs + left * 1000))}`}
        </p>
        {!isBreak && (
          <p className="tm-muted">{nudges.enabled ? `Nudge every ${nudges.checkin_min} min` : "Nudges off"}</p>
        )}
        {!isBreak && (
          <div className={`tm-block-row${block ? " is-on" : ""}`}>
            <ShieldIcon />
            <span>Block</span>
            <span>{block ?? "Not blocking"}</span>
          </div>
        )}
        {isBreak ? (
          <button type="button" className="tm-link tm-link-row tm-btn" onClick={endBreak}>
            End break
          </button>
        ) : (
          <button type="button" className="tm-link tm-link-row tm-btn" onClick={() => setEnding(true)}>
            End session <span aria-hidden="true">›</span>
          </button>
        )}
      </div>
    </div>
  );
}
