// Step 5: where the app lives. "Done" marks onboarding done, closes the window
// and shows the panel.
import { useState } from "react";
import { api, errorText, iconPlace } from "../../shared";
import type { StepProps } from "./stepProps";
import { LightIcon } from "../icons";
import { Button, ErrorLine, Footer, Row, StepTitle } from "../parts";

export function DoneStep({ back, scheduleText }: StepProps & { scheduleText: string | null }) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const finish = async () => {
    if (busy) return;
    setError(null);
    setBusy(true);
    try {
      await api.completeOnboarding();
      await api.finishOnboardingWindow();
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  const after = scheduleText
    ? `Your schedule starts ${scheduleText}.`
    : "Block social media for 30 min or 1 hour from there whenever you need it.";
  return (
    <>
      <StepTitle
        title="You're set. Tamsel lives up there."
        className="is-big"
        line={`Click the icon in your ${iconPlace()} any time. ${after}`}
      />
      <ul className="tm-ob-tips">
        <li>
          <Row index={1} className="tm-ob-tip">
            <LightIcon />
            <span>
              <strong>Add your first task.</strong> Up to 7 open tasks, one list.
            </span>
          </Row>
        </li>
        <li>
          <Row index={2} className="tm-ob-tip">
            <LightIcon />
            <span>
              <strong>Stuck?</strong> Click the icon and ask the help guide, e.g. “How do I block YouTube on weekends?”
            </span>
          </Row>
        </li>
      </ul>
      <ErrorLine text={error} />
      <Footer>
        <Button disabled={busy} onClick={back}>
          Back
        </Button>
        <Button look="primary" disabled={busy} onClick={() => void finish()}>
          {busy ? "One moment…" : "Done"}
        </Button>
      </Footer>
    </>
  );
}
