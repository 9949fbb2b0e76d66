// The morning walk-through: yesterday, today's blocked times, today's tasks and
// the first focus session.
import { useState } from "react";
import { plural } from "../../format";
import { api, errorText, iconPlace, newId, type Snapshot } from "../../shared";
import { usePanel } from "../screen";
import { useTickReader } from "../tickStore";
import { Facts, PlannerButtons, PlannerHead } from "./plannerBlocks";
import {
  blocksText,
  firstChoice,
  firstPicks,
  pickedTasks,
  plannedSchedule,
  plannerSuggestions,
  tasksLine,
  todayWindows,
  uncoveredBlocks,
} from "./plannerRules";
import { PlannerTasks } from "./PlannerTasks";

type Step = 0 | 1 | 2 | 3;

/** Runs one command at a time; its reply becomes the panel's snapshot, its error the screen's line. */
export function useCall() {
  const panel = usePanel();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const call = async (work: () => Promise<Snapshot>): Promise<Snapshot | null> => {
    setBusy(true);
    setError(null);
    try {
      const next = await work();
      panel.setSnapshot(next);
      return next;
    } catch (failure) {
      setError(errorText(failure));
      return null;
    } finally {
      setBusy(false);
    }
  };
  return { busy, error, setError, call };
}

export function PlannerWalk({ onDone }: { onDone: (snapshot?: Snapshot) => void }) {
  const panel = usePanel();
  const { snapshot } = panel;
  const readTick = useTickReader();
  const [step, setStepState] = useState<Step>(0);
  const suggestions = plannerSuggestions(snapshot);
  const [chosenId, setChosenId] = useState(() => firstChoice(suggestions).id);
  const chosen = suggestions.find((s) => s.id === chosenId) ?? firstChoice(suggestions);
  const [picks, setPicks] = useState<string[]>(() => firstPicks(snapshot));
  const [added, setAdded] = useState<string[]>([]);
  const { busy, error, setError, call } = useCall();

  const setStep = (next: Step) => {
    setError(null);
    setStepState(next);
  };

  const notToday = async () => {
    if (busy) return;
    // The planner closes whether or not the day is recorded.
    const next = await api.setDayPlan(snapshot.today, true).catch(() => null);
    if (next) panel.setSnapshot(next);
    onDone(next ?? undefined);
  };

  const blockTimes = async () => {
    if (busy) return;
    const missing = uncoveredBlocks(chosen.blocks, todayWindows(snapshot));
    if (missing.length) {
      const now = new Date(readTick().nowMs).toISOString();
      const schedule = plannedSchedule(chosen.title, missing, snapshot.today, now, newId);
      if (!(await call(() => api.upsertSchedule(schedule)))) return;
    }
    setStep(2);
  };

  const dayIsSet = async () => {
    if (busy) return;
    if (await call(() => api.setDayPlan(snapshot.today, false))) setStep(3);
  };

  const picked = pickedTasks(snapshot, picks);
  const startFirst = async () => {
    const first = picked[0];
    if (busy || !first) return;
    const next = await call(() => api.startFocus(first.id, first.est_minutes, true));
    if (next) onDone(next);
  };

  const errorLine = error && (
    <p className="dp-error" role="alert">
      {error}
    </p>
  );

  let body;
  if (step === 0) {
    const y = snapshot.yesterday;
    body = (
      <>
        <PlannerHead pose="wave" title="Good morning! Welcome to a brand new day." sub="Want me to plan today with you?" />
        <Facts
          title="Yesterday"
          facts={[
            { label: "Blocks kept", value: y.blocks_total ? `${y.blocks_kept} of ${y.blocks_total}` : "None set" },
            { label: "Tasks done", value: y.tasks_total ? `${y.tasks_done} of ${y.tasks_total}` : "None planned" },
            { label: "Streak", value: plural(snapshot.streak, "day") },
          ]}
        />
        <PlannerButtons>
          <button type="button" className="dp-btn" disabled={busy} onClick={() => void notToday()}>
            Not today
          </button>
          <button type="button" className="dp-btn dp-primary" onClick={() => setStep(1)}>
            Plan my day with me · 2 min
          </button>
        </PlannerButtons>
      </>
    );
  } else if (step === 1) {
    body = (
      <>
        <PlannerHead
          pose="idle"
          talking
          title="When should social media be off today?"
          sub="I picked the times you usually choose. Change it if today is different."
        />
        <div className="dp-choices" role="radiogroup" aria-label="Suggested times">
          {suggestions.map((s) => (
            <label key={s.id} className={`dp-choice${s.id === chosen.id ? " is-chosen" : ""}`}>
              <input
                type="radio"
                name="dp-suggestion"
                value={s.id}
                checked={s.id === chosen.id}
                onChange={() => setChosenId(s.id)}
              />
              <span className="dp-choice-text">
                <span className="dp-choice-title">
                  {s.title}
                  {s.learned && <span className="dp-badge">Learned</span>}
                </span>
                <span className="dp-choice-blocks">{blocksText(s.blocks)}</span>
                <span className="dp-choice-why">{s.why}</span>
              </span>
            </label>
          ))}
        </div>
        {errorLine}
        <PlannerButtons>
          <button type="button" className="dp-btn" disabled={busy} onClick={() => setStep(0)}>
            Back
          </button>
          <button type="button" className="dp-btn dp-primary" disabled={busy} onClick={() => void blockTimes()}>
            {busy ? "Saving…" : "Block these times"}
          </button>
        </PlannerButtons>
      </>
    );
  } else if (step === 2) {
    body = (
      <PlannerTasks
        blocks={chosen.blocks}
        picks={picks}
        added={added}
        busy={busy}
        error={error}
        call={call}
        onPick={(id, fresh) => {
          setPicks((list) => (list.includes(id) ? list : [...list, id]));
          if (fresh) setAdded((list) => [...list, id]);
        }}
        onUnpick={(id) => {
          setPicks((list) => list.filter((p) => p !== id));
          setAdded((list) => list.filter((p) => p !== id));
        }}
        onBack={() => setStep(1)}
        onNext={() => void dayIsSet()}
      />
    );
  } else {
    const nudges = snapshot.settings.nudges;
    body = (
      <>
        <PlannerHead
          pose="celebrate"
          title="Your day is set. You’ve got this!"
          sub={nudges.enabled ? `I’ll check in every ${nudges.checkin_min} minutes.` : `I’ll be right here in the ${iconPlace()}.`}
        />
        <Facts
          facts={[
            { label: "Social media off", value: blocksText(chosen.blocks) },
            { label: "Tasks", value: tasksLine(picked) },
            { label: "Check-ins", value: nudges.enabled ? `every ${nudges.checkin_min} min` : "Off" },
          ]}
        />
        {errorLine}
        <PlannerButtons>
          {picked.length > 0 ? (
            <>
              <button type="button" className="dp-btn" disabled={busy} onClick={() => onDone()}>
                Later
              </button>
              <button type="button" className="dp-btn dp-primary" disabled={busy} onClick={() => void startFirst()}>
                {busy ? "Starting…" : "Start my first task"}
              </button>
            </>
          ) : (
            <button type="button" className="dp-btn dp-primary" onClick={() => onDone()}>
              Done
            </button>
          )}
        </PlannerButtons>
      </>
    );
  }

  return (
    <section className={`dp-planner dp-step-${step}`} aria-label="Plan your day">
      {body}
    </section>
  );
}
