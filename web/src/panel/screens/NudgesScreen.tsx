// Stay-on-task nudges: check-ins and their interval, switch-away nudges, quiet
// while sharing, and "I'm presenting".
import { api } from "../../shared";
import { BackHeader, Card, Row, SegmentedTabs, Switch } from "../blocks";
import { usePanel } from "../screen";
import { withNudges } from "./settingsRules";
import { useSettingsSaver } from "./useSettingsSaver";
import "./day.css";
import "./settings.css";

const INTERVALS = [10, 15, 20, 30].map((n) => ({ id: String(n), label: `${n} min` }));

export function NudgesScreen() {
  const panel = usePanel();
  const { settings, save } = useSettingsSaver();
  const nudges = settings.nudges;
  const setNudges = (part: Parameters<typeof withNudges>[1]) => save((s, now) => withNudges(s, part, now));

  return (
    <div className="tm-settings">
      <BackHeader title="Stay-on-task nudges" />
      <Card>
        <Row
          title="Nudges"
          sub={nudges.enabled ? "On while you focus" : "Off"}
          right={<Switch on={nudges.enabled} label="Stay-on-task nudges" onChange={(on) => setNudges({ enabled: on })} />}
        />
        <div className={`tm-field-row${nudges.enabled ? "" : " is-faded"}`} aria-disabled={!nudges.enabled || undefined}>
          <span className="tm-label">Check in every</span>
          <SegmentedTabs
            label="Check-in interval"
            options={INTERVALS}
            value={String(nudges.checkin_min)}
            onChange={(id) => {
              const minutes = Number(id);
              if (nudges.enabled && minutes !== nudges.checkin_min) setNudges({ checkin_min: minutes });
            }}
          />
        </div>
      </Card>
      <Card>
        <Row
          title="Nudge me when I switch away"
          sub="After 1 minute on an app or site that is not part of the task"
          right={
            <Switch
              on={nudges.drift_enabled}
              label="Nudge me when I switch away"
              onChange={(on) => setNudges({ drift_enabled: on })}
            />
          }
        />
        <Row
          title="Pause while I share my screen"
          sub="Also during calls and Do Not Disturb"
          right={
            <Switch
              on={nudges.pause_when_sharing}
              label="Pause while I share my screen"
              onChange={(on) => setNudges({ pause_when_sharing: on })}
            />
          }
        />
        <Row
          title="I'm presenting"
          sub="Pause every nudge and the chime until you turn this off"
          right={
            <Switch
              on={panel.snapshot.presenting}
              label="I'm presenting"
              onChange={(on) => void panel.run(() => api.setPresenting(on))}
            />
          }
        />
      </Card>
    </div>
  );
}
