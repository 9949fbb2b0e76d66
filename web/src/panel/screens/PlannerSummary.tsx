// Today's plan, made earlier: the blocked times, the tasks and the streak, shown
// for a few seconds.
import { useEffect } from "react";
import { plural } from "../../format";
import { usePanel } from "../screen";
import { byOrder, isOpen } from "./dayRules";
import { Facts, PlannerButtons, PlannerHead, TaskChip } from "./plannerBlocks";
import { PICK_LIMIT, tasksLine, todayWindows, windowsText } from "./plannerRules";

const SHOWN_MS = 5000;

export function PlannerSummary({ onDone }: { onDone: () => void }) {
  const { snapshot } = usePanel();
  const windows = todayWindows(snapshot);
  const open = byOrder(snapshot.tasks).filter(isOpen);

  useEffect(() => {
    const timer = setTimeout(onDone, SHOWN_MS);
    return () => clearTimeout(timer);
  }, [onDone]);

  return (
    <section className="dp-planner dp-summary" aria-label="Your plan for today">
      <PlannerHead pose="wave" title="Here's your plan for today." sub="You planned it last night. Nice one." />
      <Facts
        facts={[
          { label: "Social media off", value: windows.length ? windowsText(windows) : "No blocks" },
          { label: "Tasks", value: tasksLine(open) },
          { label: "Streak", value: plural(snapshot.streak, "day") },
        ]}
      />
      {open.length > 0 && (
        <ul className="dp-chips" aria-label="Today's tasks">
          {open.slice(0, PICK_LIMIT).map((task) => (
            <TaskChip key={task.id} task={task} />
          ))}
        </ul>
      )}
      <PlannerButtons>
        <button type="button" className="dp-btn dp-primary" onClick={onDone}>
          Got it
        </button>
      </PlannerButtons>
    </section>
  );
}
