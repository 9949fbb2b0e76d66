// One task: rename it, pick its length, start it, tick it off or delete it.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { MAX_TASK_MINUTES, MIN_TASK_MINUTES, shortMinutes } from "../../format";
import { api } from "../../shared";
import { SegmentedTabs, Switch } from "../blocks";
import { usePanel } from "../screen";
import { FOCUS_BLOCK_KEY, readFlag, writeFlag } from "../storage";
import { customFieldStart, customTaskMinutes, isOpen } from "./dayRules";
import { MinutesField } from "./MinutesField";
import "./day.css";

type Choice = "25" | "60" | "custom";
const CHOICES = [
  { id: "25", label: "25m" },
  { id: "60", label: "1h" },
  { id: "custom", label: "Custom" },
] as const;
const TITLE_MAX = 120;

export function TaskScreen() {
  const panel = usePanel();
  const id = panel.route.params.task_id;
  const task = panel.snapshot.tasks.find((t) => t.id === id);

  useEffect(() => {
    if (!task) panel.go("today");
  }, [task, panel]);
  if (!task) return null;
  return <TaskDetails key={task.id} />;
}

function TaskDetails() {
  const panel = usePanel();
  const task = panel.snapshot.tasks.find((t) => t.id === panel.route.params.task_id)!;
  const standard = task.est_minutes === 25 || task.est_minutes === 60;
  const [picked, setPicked] = useState<Choice | null>(null);
  const choice: Choice = picked ?? (standard ? (String(task.est_minutes) as Choice) : "custom");
  const [custom, setCustom] = useState(() => String(customFieldStart(task.est_minutes)));
  const [editing, setEditing] = useState(false);
  const [title, setTitle] = useState(task.title);
  const [block, setBlock] = useState(readFlag(FOCUS_BLOCK_KEY));
  const cancelled = useRef(false);
  const done = !isOpen(task);

  useEffect(() => {
    if (panel.snapshot.focus) {
      panel.setAction({ label: "Back to focus", icon: "play", onPress: () => panel.go("active") });
    } else {
      panel.setAction({
        label: `Start ${shortMinutes(task.est_minutes)}`,
        icon: "play",
        busy: panel.busy,
        onPress: () => void panel.run(() => api.startFocus(task.id, task.est_minutes, block)),
      });
    }
  });

  const finishRename = () => {
    setEditing(false);
    if (cancelled.current) {
      cancelled.current = false;
      setTitle(task.title);
      return;
    }
    const trimmed = title.trim();
    if (trimmed && trimmed !== task.title) void panel.run(() => api.renameTask(task.id, trimmed));
    else setTitle(task.title);
  };

  const onTitleKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      event.currentTarget.blur();
    } else if (event.key === "Escape") {
      // Escape ends the edit without a call and does not close the panel.
      event.preventDefault();
      event.stopPropagation();
      cancelled.current = true;
      event.currentTarget.blur();
    }
  };

  const pick = (next: Choice) => {
    setPicked(next);
    if (next === "custom") {
      setCustom(String(customFieldStart(task.est_minutes)));
    } else {
      const minutes = Number(next);
      if (minutes !== task.est_minutes) void panel.run(() => api.setTaskMinutes(task.id, minutes));
    }
  };

  const commitCustom = () => {
    const minutes = customTaskMinutes(custom);
    if (minutes === null) {
      setCustom(String(task.est_minutes));
      return;
    }
    setCustom(String(minutes));
    if (minutes !== task.est_minutes) void panel.run(() => api.setTaskMinutes(task.id, minutes));
  };

  return (
    <div className="tm-task-screen">
      <header className="tm-task-head">
        <button type="button" className="tm-back tm-btn" aria-label="Back to Today" onClick={() => panel.go("today")}>
          ‹
        </button>
        {editing ? (
          <input
            className="tm-title-field"
            aria-label="Task name"
            maxLength={TITLE_MAX}
            autoFocus
            value={title}
            onChange={(e) => setTitle(e.target.value)}
            onKeyDown={onTitleKey}
            onBlur={finishRename}
          />
        ) : (
          <button
            type="button"
            className="tm-title-button tm-btn"
            aria-label={`Rename task: ${task.title}`}
            title="Rename"
            onClick={() => {
              setTitle(task.title);
              setEditing(true);
            }}
          >
            <h1>{task.title}</h1>
            <svg viewBox="0 0 24 24" width={14} height={14} aria-hidden="true">
              <path d="M4 20h4L19 9l-4-4L4 16z" fill="none" stroke="currentColor" strokeWidth={2} />
            </svg>
          </button>
        )}
      </header>
      <section className="tm-card" aria-label="Task details">
        <div className="tm-field-row">
          <span className="tm-label">How long</span>
          <SegmentedTabs label="How long" options={CHOICES} value={choice} onChange={pick} />
        </div>
        {choice === "custom" && (
          <MinutesField
            id="tm-custom-min"
            label="Your time"
            min={MIN_TASK_MINUTES}
            max={MAX_TASK_MINUTES}
            value={custom}
            onChange={setCustom}
            onEnter={commitCustom}
            onBlur={commitCustom}
          />
        )}
        <p className="tm-muted">One timer for the whole task. Pause any time.</p>
        <div className="tm-field-row">
          <span className="tm-label">Block distractions while I focus</span>
          <Switch
            on={block}
            label="Block distractions while I focus"
            onChange={(on) => {
              setBlock(on);
              writeFlag(FOCUS_BLOCK_KEY, on);
            }}
          />
        </div>
        <div className="tm-field-row">
          <button
            type="button"
            className="tm-tick tm-btn"
            aria-pressed={done}
            aria-label="Mark done"
            onClick={() => void panel.run(() => api.setTaskDone(task.id, !done))}
          />
          <span>{done ? "Done" : "Mark as done"}</span>
        </div>
      </section>
      <button
        type="button"
        className="tm-danger tm-btn"
        onClick={() => void panel.run(() => api.deleteTask(task.id), { then: () => panel.go("today") })}
      >
        <svg viewBox="0 0 24 24" width={14} height={14} aria-hidden="true">
          <path d="M5 7h14M9 7V4h6v3M7 7l1 13h8l1-13" fill="none" stroke="currentColor" strokeWidth={2} />
        </svg>
        Delete task
      </button>
    </div>
  );
}
