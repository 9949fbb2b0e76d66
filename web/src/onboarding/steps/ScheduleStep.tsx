// Step 3: a weekly schedule for social media, from one of three time presets
// and the days of the week.
import { useState } from "react";
import { DAY_NAMES } from "../../format";
import { api, errorText, newId, nowIso } from "../../shared";
import type { StepProps } from "./stepProps";
import { Button, ErrorLine, Footer, Row, StepTitle } from "../parts";
import { SCHEDULE_PRESETS, daysOn, onboardingSchedule, scheduleTextOf, socialDomains } from "../rules";

interface ScheduleStepProps extends StepProps {
  onScheduled: (scheduleText: string) => void;
  onSkip: () => void;
}

const WEEKDAYS_ON = [true, true, true, true, true, false, false];

export function ScheduleStep({ snap, setSnap, back, onScheduled, onSkip }: ScheduleStepProps) {
  const [presetId, setPresetId] = useState(SCHEDULE_PRESETS[0].id);
  const [days, setDays] = useState<boolean[]>(WEEKDAYS_ON);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const choice = SCHEDULE_PRESETS.find((p) => p.id === presetId) ?? SCHEDULE_PRESETS[0];

  const save = async () => {
    if (busy) return;
    const picked = daysOn(days);
    if (!picked.length) {
      setError("Pick at least one day.");
      return;
    }
    setError(null);
    setBusy(true);
    try {
      setSnap(await api.upsertSchedule(onboardingSchedule(choice, picked, newId, nowIso())));
      setBusy(false);
      onScheduled(scheduleTextOf(choice));
    } catch (e) {
      setBusy(false);
      setError(errorText(e));
    }
  };

  return (
    <>
      <StepTitle title="When should social media be off?" line="Pick the times and days once. It repeats every week." />
      <Row index={1} className="tm-ob-presets">
        {SCHEDULE_PRESETS.map((p) => (
          <button
            key={p.id}
            type="button"
            className={`tm-ob-preset tm-btn${p.id === presetId ? " is-chosen" : ""}`}
            aria-pressed={p.id === presetId}
            disabled={busy}
            onClick={() => setPresetId(p.id)}
          >
            {p.label}
          </button>
        ))}
      </Row>
      <Row index={2} className="tm-ob-days">
        {DAY_NAMES.map((name, day) => (
          <button
            key={name}
            type="button"
            className={`tm-ob-day tm-btn${days[day] ? " is-on" : ""}`}
            aria-label={name}
            aria-pressed={days[day]}
            disabled={busy}
            onClick={() => setDays((d) => d.map((on, i) => (i === day ? !on : on)))}
          >
            {name[0]}
          </button>
        ))}
      </Row>
      <Row index={3}>
        <p className="tm-ob-chip tm-chip tm-ob-sites">
          <span className="tm-ob-sites-title">Blocked during this time</span>
          <span className="tm-ob-sites-list">{socialDomains(snap).join(" · ")}</span>
        </p>
      </Row>
      <ErrorLine text={error} />
      <Footer>
        <Button disabled={busy} onClick={back}>
          Back
        </Button>
        {error && (
          <Button disabled={busy} onClick={onSkip}>
            Skip for now
          </Button>
        )}
        <Button look="accent" disabled={busy} onClick={() => void save()}>
          {busy ? "Saving…" : "Set my schedule"}
        </Button>
      </Footer>
    </>
  );
}
