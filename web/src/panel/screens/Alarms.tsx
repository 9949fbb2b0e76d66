// Alarms that ring at a time of day and may start a block: the list, and the
// form of a new one.
import { useEffect, useState } from "react";
import { clockOfHhmm } from "../../format";
import { api, nowIso, type Alarm } from "../../shared";
import { BackHeader, Switch } from "../blocks";
import { usePanel } from "../screen";
import { NewAlarm } from "./NewAlarm";
import { alarmLine, alarmName, sortedAlarms } from "./listRules";
import "./day.css";
import "./lists.css";

export function Alarms() {
  const panel = usePanel();
  const [adding, setAdding] = useState(false);

  useEffect(() => {
    if (!adding) panel.setAction({ label: "Add alarm", onPress: () => setAdding(true) });
  });

  if (adding) return <NewAlarm onClose={() => setAdding(false)} />;

  const alarms = sortedAlarms(panel.snapshot.alarms);
  return (
    <div className="tm-alarms">
      <BackHeader title="Alarms" />
      {alarms.length === 0 ? (
        <p className="tm-muted">No alarms yet. An alarm rings with a sound and can start a block at its time.</p>
      ) : (
        <section className="tm-card">
          {alarms.map((alarm) => (
            <AlarmRow key={alarm.id} alarm={alarm} />
          ))}
        </section>
      )}
    </div>
  );
}

function AlarmRow({ alarm }: { alarm: Alarm }) {
  const panel = usePanel();
  const clock = clockOfHhmm(alarm.time);
  const name = alarmName(alarm);
  return (
    <div className="tm-row tm-alarm">
      <span className="tm-row-text">
        <span className={`tm-alarm-clock${alarm.enabled ? "" : " is-off"}`}>{clock}</span>
        <span className="tm-row-sub">{alarmLine(alarm)}</span>
      </span>
      <button
        type="button"
        className="tm-remove tm-btn"
        aria-label={`Remove ${name} at ${clock}`}
        onClick={() => void panel.run(() => api.deleteAlarm(alarm.id))}
      >
        ×
      </button>
      <Switch
        on={alarm.enabled}
        label={`${name} at ${clock}`}
        onChange={(enabled) => void panel.run(() => api.upsertAlarm({ ...alarm, enabled, updated_at: nowIso() }))}
      />
    </div>
  );
}
