// Subscriptions to the events the native side pushes. Each takes a callback that
// gets the event's payload and resolves with the unsubscribe function.
import { subscribe } from "./bridge";
import type { NavigatePayload, Nudge, NudgeHide, Snapshot, TickPayload } from "./types";

export type Unsubscribe = () => void;

export const events = {
  onState: (callback: (snapshot: Snapshot) => void): Promise<Unsubscribe> =>
    subscribe("state_changed", callback),
  onTick: (callback: (tick: TickPayload) => void): Promise<Unsubscribe> =>
    subscribe("tick", callback),
  onNudge: (callback: (nudge: Nudge) => void): Promise<Unsubscribe> =>
    subscribe("nudge", callback),
  onNudgeHide: (callback: (hide: NudgeHide) => void): Promise<Unsubscribe> =>
    subscribe("nudge_hide", callback),
  onNavigate: (callback: (navigate: NavigatePayload) => void): Promise<Unsubscribe> =>
    subscribe("navigate", callback),
};
