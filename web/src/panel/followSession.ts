// Keeping the panel on the running session as sessions start and end.
import type { Snapshot } from "../shared";
import type { RouteName } from "./routes";

/**
 * Where the panel goes when the snapshot changes, or null to stay. `seenId` is
 * the session id the panel saw before this snapshot.
 */
export function followSession(
  seenId: string | null,
  snapshot: Snapshot,
  current: RouteName,
): RouteName | null {
  const id = snapshot.focus?.session_id ?? null;
  if (id) {
    if (id !== seenId && current !== "planner") return "active";
    return null;
  }
  if (snapshot.last_session) {
    if (seenId !== null || current === "active") return current === "recap" ? null : "recap";
    return null;
  }
  if (current === "active" || current === "recap") return "today";
  return null;
}
