import type { Snapshot } from "../../shared";

/** What every onboarding step gets from the page. */
export interface StepProps {
  snap: Snapshot | null;
  setSnap: (snap: Snapshot) => void;
  next: () => void;
  back: () => void;
}
