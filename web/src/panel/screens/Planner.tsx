// The day planner: the morning walk-through, or the summary of a plan made
// earlier. When it is done the panel goes on to the running session or Today.
import { useCallback, useRef, useState } from "react";
import type { Snapshot } from "../../shared";
import { usePanel } from "../screen";
import { hasMadePlan } from "./plannerRules";
import { PlannerSummary } from "./PlannerSummary";
import { PlannerWalk } from "./PlannerWalk";
import "./planner.css";

export function Planner() {
  const panel = usePanel();
  // Decided once, as the screen opens: making the plan below does not turn the walk into the summary.
  const [summary] = useState(() => hasMadePlan(panel.snapshot));
  const latest = useRef(panel.snapshot);
  latest.current = panel.snapshot;
  const { go } = panel;

  const done = useCallback(
    (reply?: Snapshot) => {
      const snapshot = reply ?? latest.current;
      go(snapshot.focus ? "active" : "today");
    },
    [go],
  );

  return summary ? <PlannerSummary onDone={done} /> : <PlannerWalk onDone={done} />;
}
