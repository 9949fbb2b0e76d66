// Today: the task list, its free places, a new task, and the way into blocking.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { clockOfTime, MAX_OPEN_TASKS, money, shortMinutes, whenText } from "../../format";
import { Quib } from "../../mascot/Quib";
import { api, type Snapshot } from "../../shared";
import { SegmentedTabs } from "../blocks";
import { usePanel } from "../screen";
import { useClock } from "../tickStore";
import { FOCUS_BLOCK_KEY, readFlag } from "../storage";
import { byOrder, isOpen, nextTask, socialLine } from "./dayRules";
import "./day.css";

const LENGTHS = [
  { id: "15", label: "15m" },
  { id: "25", label: "25m" },
  { id: "45", label: "45m" },
  { id: "60", label: "1h" },
] as const;
type Length = (typeof LENGTHS)[number]["id"];
const TITLE_MAX = 120;

export function Today() {
  const panel = usePanel();
  const { snapshot } = panel;
  const tasks = byOrder(snapshot.tasks);
  const openCount = tasks.filter(isOpen).length;
  const full = openCount >= MAX_OPEN_TASKS;
  const next = nextTask(snapshot);
  const [text, setText] = useState("");
  const [length, setLength] = useState<Length>("25");
  const field = useRef<HTMLInputElement>(null);

  const focus = snapshot.focus;
  useEffect(() => {
    if (focus) {
      panel.setAction({
        label: focus.kind === "break" ? "Back to break" : "Back to focus",
        icon: "play",
        onPress: () => panel.go("active"),
      });
    } else if (next) {
      const minutes = shortMinutes(next.est_minutes);
      panel.setAction({
        label: `Start “${next.title}” · ${minutes}`,
        keep: `” · ${minutes}`,
        ariaLabel: `Start ${next.title}, ${minutes}`,
        icon: "play",
        busy: panel.busy,
        onPress: () =>
          void panel.run(() => api.startFocus(next.id, next.est_minutes, readFlag(FOCUS_BLOCK_KEY))),
      });
    } else {
      // Its only use is to lead to the field, so it stays pressable.
      panel.setAction({ label: "Add a task to start", onPress: () => field.current?.focus() });
    }
  });

  const add = async () => {
    const title = text.trim();
    if (!title || full || panel.busy) return;
    await panel.run(() => api.addTask(title, Number(length)), { then: () => setText("") });
  };

  const onKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      void add();
    } else if (event.key === "Escape" && text) {
      // Emptying the field is all Escape does here; the panel stays open.
      event.preventDefault();
      event.stopPropagation();
      event.nativeEvent.stopImmediatePropagation();
      setText("");
    }
  };

  const done = tasks.filter((t) => !isOpen(t)).length;
  const stretch = snapshot.block_stretch;
  const left = MAX_OPEN_TASKS - openCount;
  return (
    <div className="tm-today">
      <header className="tm-screen-head">
        <h1>Today</h1>
        <p className="tm-muted">
          {done} of {tasks.length} done
        </p>
      </header>
      <div className="tm-today-grid">
        <div className="tm-today-main">
          {tasks.length === 0 ? (
            <div className="tm-empty">
              <Quib pose="idle" size={32} />
              <p>Nothing here yet. Add up to 7 tasks for today.</p>
            </div>
          ) : (
            <ul className="tm-tasks">
              {tasks.map((task) => {
                const isDone = !isOpen(task);
                return (
                  <li key={task.id} className={`tm-task${isDone ? " is-done" : ""}`}>
                    <button
                      type="button"
                      className="tm-tick tm-btn"
                      aria-pressed={isDone}
                      aria-label={isDone ? `Mark ${task.title} not done` : `Mark ${task.title} done`}
                      onClick={() => void panel.run(() => api.setTaskDone(task.id, !isDone))}
                    />
                    <button
                      type="button"
                      className="tm-task-open tm-btn"
                      aria-label={`Open ${task.title}`}
                      onClick={() => panel.go("task", { task_id: task.id })}
                    >
                      <span className="tm-task-title">{task.title}</span>
                      {next?.id === task.id && <span className="tm-badge">Next</span>}
                      <span className="tm-task-min">{shortMinutes(task.est_minutes)}</span>
                      <span aria-hidden="true">›</span>
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
          <div className="tm-places" aria-label={full ? "Today is full" : undefined}>
            <div className="tm-place-bars" aria-hidden="true">
              {Array.from({ length: MAX_OPEN_TASKS }, (_, i) => (
                <span key={i} className={i < openCount ? "is-lit" : ""} />
              ))}
            </div>
            <span className="tm-muted">
              {full ? "Today is full. Finish one to add another." : `${left} of ${MAX_OPEN_TASKS} spots left`}
            </span>
          </div>
          <div className="tm-new-task">
            <input
              id="tm-new-task"
              ref={field}
              type="text"
              maxLength={TITLE_MAX}
              value={text}
              disabled={full}
              placeholder={full ? "Full: finish one to add another" : "Add a task…"}
              onChange={(e) => setText(e.target.value)}
              onKeyDown={onKey}
            />
            {text && <span className="tm-hint">Enter adds</span>}
            {text.trim() && (
              <SegmentedTabs
                label="How long"
                options={LENGTHS}
                value={length}
                onChange={(id) => {
                  setLength(id);
                  field.current?.focus();
                }}
              />
            )}
          </div>
        </div>
        <aside className="tm-today-side">
          <section className="tm-card" aria-label="Blocks">
            <h2 className="tm-card-title">Blocks</h2>
            <button type="button" className="tm-link tm-btn" onClick={() => panel.go("block_now", { back: "today" })}>
              <span className="tm-link-title">Block social media</span>
              <span className="tm-link-sub">
                {stretch
                  ? `Blocked until ${clockOfTime(stretch.ending_at ?? stretch.ends_at)} · block longer`
                  : socialLine(snapshot.settings)}
              </span>
            </button>
            <button
              type="button"
              className="tm-link tm-btn"
              onClick={() => panel.go(stretch ? "blocked" : "blocker")}
            >
              <span className="tm-link-title">Blocker</span>
              <BlockerLine snapshot={snapshot} />
            </button>
          </section>
          <p className="tm-muted tm-today-foot">
            {[
              `Balance ${money(snapshot.account.balance_cents)}`,
              snapshot.streak > 0 ? `${snapshot.streak}-day streak` : null,
            ]
              .filter(Boolean)
              .join(" · ")}
          </p>
        </aside>
      </div>
    </div>
  );
}

/** The only text of Today that reads the clock; it draws again when its words change. */
function BlockerLine({ snapshot }: { snapshot: Snapshot }) {
  return <span className="tm-link-sub">{useClock((tick) => blockerLine(snapshot, tick.nowMs))}</span>;
}

function blockerLine(snapshot: Snapshot, nowMs: number): string {
  const stretch = snapshot.block_stretch;
  if (stretch) {
    if (stretch.ending_at) return `Ending at ${clockOfTime(stretch.ending_at)}`;
    const base = `Blocked until ${clockOfTime(stretch.ends_at)}`;
    return stretch.labels.length ? `${base} · ${stretch.labels.join(", ")}` : base;
  }
  if (snapshot.next_block) return `Open · next block ${whenText(snapshot.next_block.starts_at, nowMs)}`;
  return "Nothing scheduled";
}
