// The blocker: a clock of the next twelve hours, the schedule, and what is blocked.
import { useEffect } from "react";
import { clockOfTime, hoursMinutes, plural, whenText } from "../../format";
import { usePanel } from "../screen";
import { useClock, useTick } from "../tickStore";
import { runningQuickBlock } from "./blockRules";
import { ClockFace, cutArc } from "./ClockFace";
import { groupLabelsOn } from "./dayRules";
import { useHandedMessage } from "./handover";
import { ScheduleRowList } from "./ScheduleRowList";
import { lockTimes, minuteOfNow, scheduleTimes } from "./scheduleTimes";
import "./day.css";
import "./schedule.css";

export function Blocker() {
  const panel = usePanel();
  const { snapshot } = panel;
  const quick = useClock((tick) => runningQuickBlock(snapshot, tick.nowMs));
  const handed = useHandedMessage();

  useEffect(() => {
    panel.setAction({
      label: quick ? "Block longer" : "Quick block",
      ariaLabel: quick ? undefined : "Quick block, outside your schedule",
      icon: "block",
      onPress: () => panel.go("block_now", { back: "blocker" }),
    });
  });

  const sitesOn = snapshot.settings.sites.filter((s) => s.on);
  const groups = groupLabelsOn(snapshot.settings);

  return (
    <div className="tm-blocker">
      <BlockerClock />
      <section className="tm-card">
        <h2 className="tm-card-title">Your schedule</h2>
        <p className="tm-muted">Runs on its own, every day</p>
        {handed && (
          <p className="tm-handed" role="status">
            {handed}
          </p>
        )}
        <ScheduleRowList back="blocker" />
        <button type="button" className="tm-link tm-link-row tm-btn" onClick={() => panel.go("schedules")}>
          Manage schedule <span aria-hidden="true">›</span>
        </button>
      </section>
      <section className="tm-card">
        <button type="button" className="tm-row is-link tm-btn" onClick={() => panel.go("sites", { back: "blocker" })}>
          <span className="tm-row-text">
            <span className="tm-row-title">What's blocked</span>
          </span>
          <span className="tm-row-value">
            {sitesOn.length ? `${groups.join(", ")}, ${plural(sitesOn.length, "site")}` : "Nothing picked"}
          </span>
          <span className="tm-row-chevron" aria-hidden="true">
            ›
          </span>
        </button>
        <button type="button" className="tm-row is-link tm-btn" onClick={() => panel.go("forever")}>
          <span className="tm-row-text">
            <span className="tm-row-title">Blocked forever</span>
          </span>
          <span className="tm-row-value">{plural(snapshot.lifetime.length, "site")}</span>
          <span className="tm-row-chevron" aria-hidden="true">
            ›
          </span>
        </button>
      </section>
    </div>
  );
}

/** The clock of the next twelve hours and the blocker's state; its hands move every second. */
function BlockerClock() {
  const panel = usePanel();
  const { snapshot } = panel;
  const tick = useTick();
  const now = minuteOfNow(tick.nowMs);
  const stretch = snapshot.block_stretch;
  const quick = runningQuickBlock(snapshot, tick.nowMs);
  const schedules = scheduleTimes(snapshot).filter((t) => cutArc(t.start, t.end, now));
  const locks = lockTimes(snapshot, tick.nowMs).filter((t) => cutArc(t.start, t.end, now));
  const arcs = [
    ...schedules.map((t) => ({
      start: t.start,
      end: t.end,
      opacity: 0.5,
      label: t.label,
      onPress: t.scheduleId
        ? () => panel.go("schedule_edit", { schedule_id: t.scheduleId, slot_index: t.slotIndex ?? 0, back: "blocker" })
        : undefined,
    })),
    ...locks.map((t) => ({ start: t.start, end: t.end, label: t.label, onPress: () => panel.go("blocked") })),
  ];

  let status: string;
  if (stretch) {
    status = stretch.ending_at
      ? `Blocked until ${clockOfTime(stretch.ending_at)} · ending early`
      : `Blocked until ${clockOfTime(stretch.ends_at)} · ${stretch.labels.length ? stretch.labels.join(", ") : "Schedule"}`;
  } else if (snapshot.next_block) {
    status = `Open · next block ${whenText(snapshot.next_block.starts_at, tick.nowMs)}`;
  } else {
    status = "Open · nothing blocked soon";
  }
  const clockNow = clockOfTime(new Date(tick.nowMs));
  const labels = arcs.map((a) => a.label).join(", ") || "nothing blocked";

  return (
    <div className="tm-blocker-top">
      <ClockFace
        size={200}
        nowMinute={now}
        arcs={arcs}
        ariaLabel={`Clock, now ${clockNow}. Next 12 hours: ${labels}. ${status}.`}
      />
      <div>
        {stretch ? (
          <button
            type="button"
            className="tm-link tm-btn"
            aria-label={`${status}. Open the running block`}
            onClick={() => panel.go("blocked")}
          >
            <span className="tm-link-title">
              <span className="tm-pulse" aria-hidden="true" /> {status}
            </span>
          </button>
        ) : (
          <p className="tm-link-title">{status}</p>
        )}
        <p className="tm-muted">The clock shows the next 12 hours</p>
        {quick && (
          <button type="button" className="tm-card tm-link tm-btn" onClick={() => panel.go("blocked")}>
            <span className="tm-link-title">Quick block</span>
            <span className="tm-link-sub">
              until {clockOfTime(quick.ends_at)} · {hoursMinutes((Date.parse(quick.ends_at) - tick.nowMs) / 60000)} left
            </span>
          </button>
        )}
      </div>
    </div>
  );
}
