// Read with me: the read-along line during focus, and its label.
import { BackHeader, Card, Row, SegmentedTabs, Switch } from "../blocks";
import { withNudges } from "./settingsRules";
import { useSettingsSaver } from "./useSettingsSaver";
import "./day.css";
import "./settings.css";

const LABELS = [
  { id: "Read with me", label: "Read with me" },
  { id: "Say this out loud", label: "Say this out loud" },
];

export function ReadWithMeScreen() {
  const { settings, save } = useSettingsSaver();
  const nudges = settings.nudges;

  return (
    <div className="tm-settings">
      <BackHeader title="Read with me" />
      <p className="tm-muted">
        A line glides across the top of the screen for you to read aloud. It helps you start and stay with the task.
      </p>
      <Card>
        <Row
          title="Read with me"
          sub={nudges.read_with_me ? "On while you focus" : "Off"}
          right={
            <Switch
              on={nudges.read_with_me}
              label="Read with me"
              onChange={(on) => save((s, now) => withNudges(s, { read_with_me: on }, now))}
            />
          }
        />
        {nudges.read_with_me && (
          <div className="tm-field-row">
            <span className="tm-label">Label on the line</span>
            <SegmentedTabs
              label="Label on the line"
              options={LABELS}
              value={nudges.read_label}
              onChange={(label) => {
                if (label !== nudges.read_label) save((s, now) => withNudges(s, { read_label: label }, now));
              }}
            />
          </div>
        )}
      </Card>
    </div>
  );
}
