// Hourly chime: on or off, and the hours it plays.
import { BackHeader, Card, Row, Switch } from "../blocks";
import { CHIME_HOURS, hourText, wholeHour, withChime } from "./settingsRules";
import { useSettingsSaver } from "./useSettingsSaver";
import "./day.css";
import "./settings.css";

export function ChimeScreen() {
  const { settings, save } = useSettingsSaver();
  const chime = settings.chime;

  const hourList = (label: string, value: string, onPick: (hhmm: string) => void) => (
    <select
      className="tm-select"
      aria-label={label}
      disabled={!chime.enabled}
      value={wholeHour(value)}
      onChange={(e) => onPick(e.target.value)}
    >
      {CHIME_HOURS.map((hhmm) => (
        <option key={hhmm} value={hhmm}>
          {hourText(hhmm)}
        </option>
      ))}
    </select>
  );

  return (
    <div className="tm-settings">
      <BackHeader title="Hourly chime" />
      <p className="tm-muted">A soft chime on the hour, so you notice time passing. It stays quiet while you present.</p>
      <Card>
        <Row
          title="Hourly chime"
          sub={chime.enabled ? `On the hour · ${chime.sound}` : "Off"}
          right={
            <Switch
              on={chime.enabled}
              label="Hourly chime"
              onChange={(on) => save((s, now) => withChime(s, { enabled: on }, now))}
            />
          }
        />
        <div className={`tm-field-row${chime.enabled ? "" : " is-faded"}`}>
          <span className="tm-label">From</span>
          {hourList("Chime from", chime.from, (from) => save((s, now) => withChime(s, { from }, now)))}
          <span className="tm-label">to</span>
          {hourList("Chime until", chime.to, (to) => save((s, now) => withChime(s, { to }, now)))}
        </div>
      </Card>
    </div>
  );
}
