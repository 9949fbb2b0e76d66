// The schedule rows of the blocker and the schedule list: each opens the editor
// at its first time; a removed schedule shows without opening.
import type { RouteName } from "../routes";
import { usePanel } from "../screen";
import { scheduleRows } from "./scheduleTimes";

export function ScheduleRowList({ back }: { back: RouteName }) {
  const panel = usePanel();
  const rows = scheduleRows(panel.snapshot);
  if (!rows.length) return <p className="tm-muted">Nothing scheduled yet.</p>;
  return (
    <>
      {rows.map((row) => {
        const body = (
          <>
            <span className={`tm-row-dot${row.lit ? " is-lit" : ""}`} aria-hidden="true" />
            <span className="tm-row-text">
              <span className="tm-row-title">{row.slots}</span>
              <span className="tm-row-sub">{row.meta}</span>
            </span>
          </>
        );
        return row.schedule.removed ? (
          <div key={row.schedule.id} className="tm-row">
            {body}
          </div>
        ) : (
          <button
            key={row.schedule.id}
            type="button"
            className="tm-row is-link tm-btn"
            onClick={() => panel.go("schedule_edit", { schedule_id: row.schedule.id, slot_index: 0, back })}
          >
            {body}
            <span className="tm-row-chevron" aria-hidden="true">
              ›
            </span>
          </button>
        );
      })}
    </>
  );
}
