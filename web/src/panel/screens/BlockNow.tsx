// Start a quick block, or lengthen the one that runs.
import { useEffect, useState } from "react";
import { clockOfTime, hoursMinutes, MAX_BLOCK_MINUTES, MIN_BLOCK_MINUTES, namesList, plural } from "../../format";
import { api } from "../../shared";
import { BackHeader, SegmentedTabs } from "../blocks";
import { usePanel } from "../screen";
import { useClock, useTick } from "../tickStore";
import { blockMinutes, newBlockEnd, runningQuickBlock, type LengthChoice } from "./blockRules";
import { ClockFace } from "./ClockFace";
import { MinutesField } from "./MinutesField";
import { lockTimes, minuteOfNow, scheduleTimes } from "./scheduleTimes";
import { groupLabelsOn, siteName } from "./dayRules";
import "./day.css";

export function BlockNow() {
  const panel = usePanel();
  const { snapshot } = panel;
  const stretch = snapshot.block_stretch;
  const fromBlocker = panel.route.params.back === "blocker";
  const [choice, setChoice] = useState<LengthChoice>("60");
  const [custom, setCustom] = useState("90");
  const minutes = blockMinutes(choice, custom);
  const title = stretch ? "Block longer" : fromBlocker ? "Quick block" : "Block now";
  const endClock = useClock((tick) =>
    minutes === null ? null : clockOfTime(new Date(newBlockEnd(snapshot, tick.nowMs, minutes))),
  );
  const sitesOn = snapshot.settings.sites.filter((s) => s.on);
  const names = namesList(sitesOn.map(siteName));
  const quick = useClock((tick) => runningQuickBlock(snapshot, tick.nowMs));

  const submit = () => {
    if (minutes === null) return;
    void panel.run(() => (stretch ? api.extendBlock(minutes) : api.startQuickBlock(minutes)), {
      then: () => (fromBlocker ? panel.back() : panel.go("blocked")),
    });
  };

  useEffect(() => {
    panel.setAction({
      label:
        endClock === null ? title : stretch ? `Block until ${endClock}` : `Block for ${hoursMinutes(minutes!)}`,
      icon: "block",
      disabled: endClock === null,
      busy: panel.busy,
      onPress: submit,
    });
  });

  let line: string;
  if (endClock === null) {
    line = `Pick a length from ${MIN_BLOCK_MINUTES} to ${MAX_BLOCK_MINUTES} minutes.`;
  } else {
    const verb = sitesOn.length === 1 ? "stays" : "stay";
    const tail = stretch ? ` instead of ${clockOfTime(stretch.ends_at)}.` : ".";
    line = `${names} ${verb} closed until ${endClock}${tail}`;
  }
  const explain =
    stretch || fromBlocker
      ? quick
        ? "Adds time to your quick block. Your schedule keeps running."
        : stretch
          ? "Adds a quick block where this one ends. Your schedule keeps running."
          : "Blocks your sites now, outside your schedule. Your schedule keeps running."
      : null;
  const groups = groupLabelsOn(snapshot.settings);

  const clock = fromBlocker ? <BlockNowClock minutes={minutes} /> : null;

  return (
    <div className="tm-block-now">
      <BackHeader title={title} />
      {explain && <p className="tm-muted">{explain}</p>}
      {clock}
      <SegmentedTabs
        label="How long"
        options={[
          { id: "30", label: stretch ? "+30 min" : "30 min" },
          { id: "60", label: stretch ? "+1 hour" : "1 hour" },
          { id: "custom", label: "Custom" },
        ]}
        value={choice}
        onChange={setChoice}
      />
      {choice === "custom" && (
        <MinutesField
          id="tm-lock-min"
          label={stretch ? "Add" : "Block for"}
          min={MIN_BLOCK_MINUTES}
          max={MAX_BLOCK_MINUTES}
          value={custom}
          onChange={setCustom}
          asText
          onEnter={submit}
        />
      )}
      <p className="tm-block-line">{line}</p>
      <button type="button" className="tm-link tm-btn" onClick={() => panel.go("sites", { back: "block_now" })}>
        <span className="tm-link-title">What's blocked</span>
        <span className="tm-link-sub">
          {sitesOn.length ? `${groups.join(", ")} · ${plural(sitesOn.length, "site")}` : "Nothing picked yet"}
        </span>
      </button>
    </div>
  );
}

/** The next twelve hours as on the blocker, with the new block drawn faintly; it moves every second. */
function BlockNowClock({ minutes }: { minutes: number | null }) {
  const { snapshot } = usePanel();
  const tick = useTick();
  const end = minutes === null ? null : newBlockEnd(snapshot, tick.nowMs, minutes);
  const quick = runningQuickBlock(snapshot, tick.nowMs);
  const from = quick ? Math.max(tick.nowMs, Date.parse(quick.ends_at)) : tick.nowMs;
  const now = minuteOfNow(tick.nowMs);
  const toMinute = (ms: number) => now + (ms - tick.nowMs) / 60000;
  const arcs = [
    ...scheduleTimes(snapshot).map((t) => ({ start: t.start, end: t.end, opacity: 0.5 })),
    ...lockTimes(snapshot, tick.nowMs).map((t) => ({ start: t.start, end: t.end })),
    ...(end === null ? [] : [{ start: toMinute(from), end: toMinute(end), opacity: 0.42 }]),
  ];
  return (
    <div className="tm-block-now-clock">
      <ClockFace
        size={176}
        nowMinute={now}
        arcs={arcs}
        ariaLabel={end === null ? "Pick a length" : `Next 12 hours. New block until ${clockOfTime(new Date(end))}`}
      />
    </div>
  );
}
