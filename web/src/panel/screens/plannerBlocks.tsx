// The day planner's own building blocks: the mascot with the step's words, a
// card of facts and a task chip.
import type { ReactNode } from "react";
import { shortMinutes } from "../../format";
import { Quib, type QuibPose } from "../../mascot/Quib";
import type { Task } from "../../shared";

const QUIB_SIZE = 92;

export function PlannerHead({
  pose,
  talking = false,
  title,
  sub,
}: {
  pose: QuibPose;
  talking?: boolean;
  title: string;
  sub: string;
}) {
  return (
    <header className="dp-head">
      <Quib pose={pose} size={QUIB_SIZE} talking={talking} className="dp-quib" />
      <div className="dp-words">
        <h1 className="dp-title">{title}</h1>
        <p className="dp-sub">{sub}</p>
      </div>
    </header>
  );
}

export interface Fact {
  label: string;
  value: string;
}

/** A card of labelled values. */
export function Facts({ title, facts }: { title?: string; facts: readonly Fact[] }) {
  return (
    <section className="dp-card" aria-label={title}>
      {title && <h2 className="dp-card-title">{title}</h2>}
      <dl className="dp-facts">
        {facts.map((fact) => (
          <div className="dp-fact" key={fact.label}>
            <dt>{fact.label}</dt>
            <dd>{fact.value}</dd>
          </div>
        ))}
      </dl>
    </section>
  );
}

/** A task as a chip with its length, and what may follow it (a remove button). */
export function TaskChip({ task, children }: { task: Task; children?: ReactNode }) {
  return (
    <li className="dp-chip">
      <span className="dp-chip-title" title={task.title}>
        {task.title}
      </span>
      <span className="dp-chip-min">{shortMinutes(task.est_minutes)}</span>
      {children}
    </li>
  );
}

/** The step's buttons: the quiet one first, the main one last. */
export function PlannerButtons({ children }: { children: ReactNode }) {
  return <div className="dp-buttons">{children}</div>;
}
