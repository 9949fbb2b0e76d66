// The session that just ended: what it was, and what comes next.
import { useEffect, useState } from "react";
import { BREAK_MINUTES, durationWords, hoursMinutes, MAX_TASK_MINUTES, MIN_TASK_MINUTES } from "../../format";
import { Quib } from "../../mascot/Quib";
import { api, type LastSession } from "../../shared";
import { BackHeader, SegmentedTabs } from "../blocks";
import { usePanel } from "../screen";
import { FOCUS_BLOCK_KEY, readFlag } from "../storage";
import { moreMinutes, nextOtherTask } from "./dayRules";
import { MinutesField } from "./MinutesField";
import "./day.css";

type Next = "next" | "break" | "more";

export function Recap() {
  const panel = usePanel();
  const { snapshot } = panel;
  const recap = snapshot.last_session;
  useEffect(() => {
    if (!recap) panel.go(snapshot.focus ? "active" : "today");
  }, [recap, snapshot.focus, panel]);
  if (!recap) return null;
  return <RecapView key={recap.session_id} recap={recap} />;
}

function mainLine(outcome: string, isBreak: boolean, time: string, task: string): string {
  if (isBreak) return "Break's over.";
  if (outcome === "done") return `Done! ${time} on ${task}.`;
  if (outcome === "timeup") return `Time's up. ${time} on ${task}.`;
  return `Good work. ${time} on ${task}.`;
}

function secondLine(outcome: string, isBreak: boolean, streak: number): string {
  if (isBreak) return "Ready for the next one?";
  if (outcome === "done") return streak > 0 ? `Ticked off · ${streak}-day streak` : "Ticked off";
  if (outcome === "timeup") return "Not done yet? Add more time, or come back later.";
  return "It stays on Today for later.";
}

function RecapView({ recap }: { recap: LastSession }) {
  const panel = usePanel();
  const { snapshot } = panel;
  const [markedDone, setMarkedDone] = useState(false);
  const outcome = markedDone ? "done" : recap.outcome;
  const isBreak = recap.kind === "break";
  const task = recap.task_title || "your task";
  const time = durationWords(Math.max(recap.focused_sec, 60));
  const [next, setNext] = useState<Next>(outcome === "done" || isBreak ? "next" : "more");
  const [moreChoice, setMoreChoice] = useState<"30" | "custom">("30");
  const [custom, setCustom] = useState("45");
  const upcoming = nextOtherTask(snapshot, recap.task_id);
  const canAdd = !!recap.task_id && !isBreak;
  const amount = moreMinutes(moreChoice, custom);
  const keepsBlock = recap.blocked ? " Your block stays on." : "";

  const dismiss = () => void panel.run(() => api.dismissRecap(), { then: () => panel.go("today") });

  useEffect(() => {
    if (next === "next") {
      if (upcoming) {
        panel.setAction({
          label: `Start “${upcoming.title}”`,
          keep: "”",
          icon: "play",
          busy: panel.busy,
          onPress: () =>
            void panel.run(() =>
              api.startFocus(upcoming.id, upcoming.est_minutes, recap.blocked || readFlag(FOCUS_BLOCK_KEY)),
            ),
        });
      } else {
        panel.setAction({ label: "Back to Today", icon: "check", busy: panel.busy, onPress: dismiss });
      }
    } else if (next === "break") {
      panel.setAction({
        label: `Start ${BREAK_MINUTES} min break`,
        icon: "play",
        busy: panel.busy,
        onPress: () => void panel.run(() => api.startBreak(BREAK_MINUTES)),
      });
    } else if (!canAdd) {
      panel.setAction({ label: "Back to Today", icon: "check", busy: panel.busy, onPress: dismiss });
    } else if (amount === null) {
      panel.setAction({ label: "Add more time", icon: "play", disabled: true, onPress: () => undefined });
    } else {
      panel.setAction({
        label: `Add ${amount} min`,
        icon: "play",
        busy: panel.busy,
        onPress: () => void panel.run(() => api.addFocusTime(recap.task_id, amount)),
      });
    }
  });

  const markDone = () =>
    void panel.run(() => api.setTaskDone(recap.task_id!, true), {
      then: () => {
        setMarkedDone(true);
        setNext("next");
      },
    });

  let note: string;
  if (next === "next") {
    note = upcoming
      ? `Starts ${upcoming.title} (${hoursMinutes(upcoming.est_minutes)}).${keepsBlock}`
      : "No tasks left. Add one on Today.";
  } else if (next === "break") {
    note = `A ${BREAK_MINUTES} min break. Quib will call you back.`;
  } else if (!canAdd) {
    note = "Nothing to add time to. Pick a task on Today.";
  } else {
    note =
      (outcome === "done" ? `Reopens ${task} and keeps going.` : `Adds time to ${task} and keeps going.`) + keepsBlock;
  }

  return (
    <div className="tm-recap">
      <BackHeader title="Session ended" onBack={dismiss} />
      <div className="tm-recap-hero">
        <Quib pose={isBreak ? "idle" : outcome === "done" ? "celebrate" : "wave"} size={84} />
        <div>
          <p className="tm-recap-main">{mainLine(outcome, isBreak, time, task)}</p>
          <p className="tm-muted">{secondLine(outcome, isBreak, snapshot.streak)}</p>
          {!isBreak && outcome === "timeup" && recap.task_id && (
            <button type="button" className="tm-link tm-btn" onClick={markDone}>
              Mark as done
            </button>
          )}
        </div>
      </div>
      <SegmentedTabs
        label="What next"
        options={[
          { id: "next", label: "Next task" },
          { id: "break", label: "Short break" },
          { id: "more", label: "Add more time" },
        ]}
        value={next}
        onChange={setNext}
      />
      {next === "more" && canAdd && (
        <div className="tm-field-row">
          <SegmentedTabs
            label="How much more"
            options={[
              { id: "30", label: "+30 min" },
              { id: "custom", label: "Custom" },
            ]}
            value={moreChoice}
            onChange={setMoreChoice}
          />
          {moreChoice === "custom" && (
            <MinutesField
              id="tm-more-min"
              label="Add"
              min={MIN_TASK_MINUTES}
              max={MAX_TASK_MINUTES}
              value={custom}
              onChange={setCustom}
            />
          )}
        </div>
      )}
      <p className="tm-muted tm-recap-note">{note}</p>
    </div>
  );
}
