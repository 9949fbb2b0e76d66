// The onboarding window's page: five steps from what the app does to where it
// lives. It keeps the latest state, the step shown and the text the schedule step
// hands to the last step; every step keeps its own fields and forgets them when
// it is left.
import { useEffect, useState } from "react";
import { api, events, previewParam, useSubscriptions, type Snapshot } from "../shared";
import { ProgressRow } from "./ProgressRow";
import { clampStep, firstStep } from "./rules";
import { AccountStep } from "./steps/AccountStep";
import { DoneStep } from "./steps/DoneStep";
import { PermissionsStep } from "./steps/PermissionsStep";
import { ScheduleStep } from "./steps/ScheduleStep";
import type { StepProps } from "./steps/stepProps";
import { WelcomeStep } from "./steps/WelcomeStep";
import { useWindowDrag } from "./windowDrag";

function useSnapshot(): [Snapshot | null, (snap: Snapshot) => void] {
  const [snap, setSnap] = useState<Snapshot | null>(null);
  useEffect(() => {
    let live = true;
    api.getState().then(
      (state) => live && setSnap(state),
      () => undefined,
    );
    return () => void (live = false);
  }, []);
  useSubscriptions(() => [events.onState(setSnap)]);
  return [snap, setSnap];
}

export function Onboarding() {
  const [snap, setSnap] = useSnapshot();
  const [step, setStep] = useState(() => firstStep(previewParam("step")));
  const [scheduleText, setScheduleText] = useState<string | null>(null);
  const drag = useWindowDrag();

  const next = () => setStep((s) => clampStep(s + 1));
  const back = () => setStep((s) => clampStep(s - 1));
  const props: StepProps = { snap, setSnap, next, back };

  let body;
  switch (step) {
    case 0:
      body = <WelcomeStep {...props} />;
      break;
    case 1:
      body = <AccountStep {...props} />;
      break;
    case 2:
      body = (
        <ScheduleStep
          {...props}
          onScheduled={(text) => {
            setScheduleText(text);
            next();
          }}
          onSkip={() => {
            setScheduleText(null);
            next();
          }}
        />
      );
      break;
    case 3:
      body = <PermissionsStep {...props} />;
      break;
    default:
      body = <DoneStep {...props} scheduleText={scheduleText} />;
  }

  return (
    <main className="tm-onboarding" aria-label="Set up Tamsel">
      <div className="tm-ob-topstrip" onMouseDown={drag} aria-hidden="true" />
      <ProgressRow step={step} onMouseDown={drag} />
      <div className="tm-ob-step" key={step} data-step={step}>
        {body}
      </div>
    </main>
  );
}
