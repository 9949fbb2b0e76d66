// The weekly schedule: every schedule as a row, and the way to add a time.
import { useEffect } from "react";
import { BackHeader, Card } from "../blocks";
import { usePanel } from "../screen";
import { useHandedMessage } from "./handover";
import { ScheduleRowList } from "./ScheduleRowList";
import "./day.css";
import "./schedule.css";

export function Schedules() {
  const panel = usePanel();
  const handed = useHandedMessage();

  useEffect(() => {
    panel.setAction(null);
  });

  return (
    <div className="tm-schedules">
      <BackHeader
        title="Your schedule"
        right={handed ? <span className="tm-handed" role="status">{handed}</span> : undefined}
      />
      <p className="tm-muted">
        These times run on their own, every week. A quick block is separate and does not change them.
      </p>
      <Card>
        <ScheduleRowList back="schedules" />
        <button
          type="button"
          className="tm-row is-link tm-btn"
          onClick={() => panel.go("schedule_edit", { back: "schedules" })}
        >
          <span aria-hidden="true">+</span>
          <span className="tm-row-text">
            <span className="tm-row-title">Add a time</span>
          </span>
        </button>
      </Card>
    </div>
  );
}
