// The route the panel opens on.
import type { Snapshot } from "../shared";
import type { RouteName } from "./routes";
import { PLANNER_SEEN_KEY, readStored, writeStored } from "./storage";

export interface PlannerSeen {
  read(): string | null;
  write(day: string): void;
}

export const storedPlannerSeen: PlannerSeen = {
  read: () => readStored(PLANNER_SEEN_KEY),
  write: (day) => writeStored(PLANNER_SEEN_KEY, day),
};

/**
 * The planner once a day while no day plan is set (when it may open), else the
 * running session, its recap, the running block or Today.
 */
export function startRoute(
  snapshot: Snapshot,
  plannerAllowed: boolean,
  seen: PlannerSeen = storedPlannerSeen,
): RouteName {
  if (plannerAllowed && !snapshot.day_plan_today && seen.read() !== snapshot.today) {
    seen.write(snapshot.today);
    return "planner";
  }
  if (snapshot.focus) return "active";
  if (snapshot.last_session) return "recap";
  if (snapshot.block_stretch) return "blocked";
  return "today";
}
