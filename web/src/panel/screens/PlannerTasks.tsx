// The planner's task step: today's picks, the leftovers of earlier days and a
// field for new tasks, up to seven in all.
import { useRef, useState, type KeyboardEvent } from "react";
import { shortMinutes } from "../../format";
import { api, type Snapshot, type SuggestionBlock } from "../../shared";
import { usePanel } from "../screen";
import { PlannerButtons, PlannerHead, TaskChip } from "./plannerBlocks";
import {
  DEFAULT_ESTIMATE,
  PICK_LIMIT,
  addedTaskId,
  betweenPhrase,
  leftovers,
  nextEstimate,
  pickedTasks,
} from "./plannerRules";

const TITLE_MAX = 120;

export interface PlannerTasksProps {
  blocks: readonly SuggestionBlock[];
  picks: readonly string[];
  /** The picks added as new tasks during this walk-through. */
  added: readonly string[];
  busy: boolean;
  error: string | null;
  call: (work: () => Promise<Snapshot>) => Promise<Snapshot | null>;
  onPick: (id: string, fresh: boolean) => void;
  onUnpick: (id: string) => void;
  onBack: () => void;
  onNext: () => void;
}

export function PlannerTasks(props: PlannerTasksProps) {
  const { snapshot } = usePanel();
  const { picks, busy, call } = props;
  const [text, setText] = useState("");
  const [minutes, setMinutes] = useState(DEFAULT_ESTIMATE);
  const field = useRef<HTMLInputElement>(null);
  const picked = pickedTasks(snapshot, picks);
  const full = picked.length >= PICK_LIMIT;
  const earlier = full ? [] : leftovers(snapshot, picks);

  const add = async () => {
    const title = text.trim();
    if (!title || busy) return;
    const before = snapshot.tasks;
    const next = await call(() => api.addTask(title, minutes));
    if (!next) return;
    const id = addedTaskId(before, next.tasks);
    if (id) props.onPick(id, true);
    setText("");
    field.current?.focus();
  };

  const remove = async (id: string) => {
    if (busy) return;
    if (props.added.includes(id)) {
      if (!(await call(() => api.deleteTask(id)))) return;
    }
    props.onUnpick(id);
  };

  const onKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      void add();
    }
  };

  return (
    <>
      <PlannerHead
        pose="idle"
        talking
        title={`What will you get done ${betweenPhrase(props.blocks)}?`}
        sub="Keep it short. Seven things at most."
      />
      {picked.length > 0 && (
        <ul className="dp-chips" aria-label="Picked for today">
          {picked.map((task) => (
            <TaskChip key={task.id} task={task}>
              <button
                type="button"
                className="dp-chip-remove"
                aria-label={`Remove ${task.title}`}
                disabled={busy}
                onClick={() => void remove(task.id)}
              >
                ×
              </button>
            </TaskChip>
          ))}
        </ul>
      )}
      <div className="dp-count">
        <div className="dp-bars" aria-hidden="true">
          {Array.from({ length: PICK_LIMIT }, (_, i) => (
            <span key={i} className={i < picked.length ? "is-lit" : ""} />
          ))}
        </div>
        <span className="dp-count-text">
          {full ? "Full. That’s plenty for one day." : `${picked.length} of ${PICK_LIMIT}`}
        </span>
      </div>
      {!full && earlier.length > 0 && (
        <section className="dp-leftovers" aria-label="Left over from yesterday">
          <h2 className="dp-card-title">Left over from yesterday</h2>
          <div className="dp-leftover-list">
            {earlier.map((task) => (
              <button
                key={task.id}
                type="button"
                className="dp-leftover"
                disabled={busy}
                onClick={() => props.onPick(task.id, false)}
              >
                {`+ ${task.title} · ${shortMinutes(task.est_minutes)}`}
              </button>
            ))}
          </div>
        </section>
      )}
      {!full && (
        <div className="dp-new">
          <input
            id="dp-new"
            ref={field}
            type="text"
            autoFocus
            maxLength={TITLE_MAX}
            value={text}
            placeholder="Add a task…"
            onChange={(e) => setText(e.target.value)}
            onKeyDown={onKey}
          />
          <button
            type="button"
            className="dp-minutes"
            aria-label={`Estimate ${minutes} minutes, change`}
            onClick={() => setMinutes(nextEstimate(minutes))}
          >
            {shortMinutes(minutes)}
          </button>
          <button type="button" className="dp-add" aria-label="Add task" disabled={busy} onClick={() => void add()}>
            +
          </button>
        </div>
      )}
      {props.error ? (
        <p className="dp-error" role="alert">
          {props.error}
        </p>
      ) : (
        <p className="dp-note">These show on your phone too.</p>
      )}
      <PlannerButtons>
        <button type="button" className="dp-btn" disabled={busy} onClick={props.onBack}>
          Back
        </button>
        <button type="button" className="dp-btn dp-primary" disabled={busy} onClick={props.onNext}>
          That's my day
        </button>
      </PlannerButtons>
    </>
  );
}
