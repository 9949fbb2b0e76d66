// Edits one schedule (or makes one) on a working copy and saves it as a whole:
// times on a half-day dial, days, and the notes on today and on overlaps.
import { useEffect, useState } from "react";
import { DAY_NAMES, DAY_PRESETS, daysLabel, hoursMinutes, MAX_SLOTS } from "../../format";
import { api, type Snapshot } from "../../shared";
import { BackHeader, Card, SegmentedTabs, Switch } from "../blocks";
import { usePanel } from "../screen";
import { useClock, useTickReader } from "../tickStore";
import { dialHint, halfOf, slotRange, type Half } from "./dialRules";
import { handOver } from "./handover";
import {
  addSlot,
  choosePreset,
  draftDays,
  draftSchedule,
  hasFreeGap,
  moveEnd,
  openDraft,
  removeSlot,
  type Draft,
  type DraftSlot,
  type Preset,
  type SlotEnd,
} from "./scheduleDraft";
import { ScheduleDial } from "./ScheduleDial";
import { overlapNote, todayLost, todayNote } from "./scheduleNotes";
import { minuteOfNow } from "./scheduleTimes";
import "./day.css";
import "./schedule.css";

function openingHalf(draft: Draft, nowMinute: number): Half {
  const slot = draft.selected === null ? undefined : draft.slots[draft.selected];
  return halfOf(slot ? slot.start : nowMinute);
}

/** Former extents of stored times that were on and lost time, while today would lose some. */
function formerExtents(slots: readonly DraftSlot[], todayLoses: boolean): { start: number; end: number }[] {
  if (!todayLoses) return [];
  return slots.flatMap((slot) => {
    const was = slot.stored;
    if (!was?.on) return [];
    const shortened = !slot.on || slot.start > was.start || slot.end < was.end;
    return shortened ? [{ start: was.start, end: was.end }] : [];
  });
}

export function ScheduleEdit() {
  const panel = usePanel();
  const { snapshot, route } = panel;
  const nowMinute = useClock((tick) => minuteOfNow(tick.nowMs));
  const readTick = useTickReader();
  const [draft, setDraft] = useState(() =>
    openDraft(snapshot.schedules, route.params.schedule_id, route.params.slot_index),
  );
  const [half, setHalf] = useState<Half>(() => openingHalf(draft, nowMinute));

  const days = draftDays(draft.preset, draft.flags);
  const title = draft.stored ? daysLabel(days) : "New time";
  const lost = todayLost(draft.stored, draft.slots, days, snapshot.today);
  const today = todayNote(draft.stored, lost, snapshot.today);
  const overlap = overlapNote(snapshot.schedules, draft.id, days, draft.slots);
  const hint = dialHint(half, draft.slots, draft.selected);

  const select = (index: number) => {
    const slot = draft.slots[index];
    if (!slot) return;
    setDraft((d) => ({ ...d, selected: index }));
    setHalf(halfOf(slot.start));
  };
  const move = (which: SlotEnd, minute: number) =>
    setDraft((d) => (d.selected === null ? d : { ...d, slots: moveEnd(d.slots, d.selected, which, minute) }));
  const setOn = (index: number, on: boolean) =>
    setDraft((d) => ({ ...d, slots: d.slots.map((s, i) => (i === index ? { ...s, on } : s)) }));
  const remove = (index: number) => setDraft((d) => ({ ...d, ...removeSlot(d.slots, d.selected, index) }));
  const add = () => {
    const added = addSlot(draft.slots, draft.selected);
    if (!added) return;
    setDraft((d) => ({ ...d, ...added }));
    setHalf(halfOf(added.slots[added.selected].start));
  };
  const toggleDay = (day: number) =>
    setDraft((d) => ({ ...d, flags: d.flags.map((on, i) => (i === day ? !on : on)) }));

  const save = () => {
    const finish = (message: (answer: Snapshot) => string) => (answer: Snapshot) => {
      handOver(message(answer));
      panel.back();
    };
    if (!draft.slots.length) {
      void panel.run(() => api.deleteSchedule(draft.id), {
        then: finish((answer) =>
          answer.schedules.some((s) => s.id === draft.id && s.removed) ? "Removed from tomorrow." : "Removed.",
        ),
      });
      return;
    }
    const schedule = draftSchedule(draft, new Date(readTick().nowMs).toISOString());
    void panel.run(() => api.upsertSchedule(schedule), {
      then: finish((answer) =>
        answer.schedules.some((s) => s.id === draft.id && s.today_keeps?.date === answer.today)
          ? "Saved. Today stays."
          : "Saved.",
      ),
    });
  };

  useEffect(() => {
    panel.setAction({
      label: "Save",
      icon: "check",
      ariaLabel: `Save ${title}`,
      disabled: days.length === 0 || (!draft.stored && draft.slots.length === 0),
      busy: panel.busy,
      onPress: save,
    });
  });

  return (
    <div className="tm-schedule-edit">
      <BackHeader title={title} />
      <div className="tm-edit-top">
        <div>
          <ScheduleDial
            half={half}
            slots={draft.slots}
            selected={draft.selected}
            nowMinute={nowMinute}
            ghosts={formerExtents(draft.slots, lost.length > 0)}
            onSelect={select}
            onMove={move}
          />
          {hint && <p className="tm-muted">{hint}</p>}
        </div>
        <div className="tm-edit-side">
          <SegmentedTabs
            label="Half of the day"
            options={[
              { id: "AM", label: "AM" },
              { id: "PM", label: "PM" },
            ]}
            value={half}
            onChange={setHalf}
          />
          <SegmentedTabs
            label="Days"
            options={DAY_PRESETS}
            value={draft.preset}
            onChange={(preset: Preset) => setDraft((d) => choosePreset(d, preset))}
          />
          {draft.preset === "custom" && (
            <div className="tm-days" role="group" aria-label="Pick days">
              {DAY_NAMES.map((name, day) => (
                <button
                  key={name}
                  type="button"
                  className="tm-day tm-btn"
                  aria-label={name}
                  aria-pressed={draft.flags[day]}
                  onClick={() => toggleDay(day)}
                >
                  {name[0]}
                </button>
              ))}
            </div>
          )}
          {days.length === 0 && (
            <p className="tm-hint is-error" role="alert">
              Pick at least one day.
            </p>
          )}
        </div>
      </div>
      <Card>
        {draft.slots.map((slot, index) => {
          const range = slotRange(slot);
          const length = hoursMinutes(slot.end - slot.start);
          return (
            <div key={slot.id} className="tm-slot-row">
              <button
                type="button"
                className={`tm-slot-pick tm-btn${index === draft.selected ? " is-selected" : ""}`}
                aria-label={`${range}, ${length}${slot.on ? "" : ", off"}`}
                onClick={() => select(index)}
              >
                {range} <span className="tm-slot-len">· {length}{slot.on ? "" : " · off"}</span>
              </button>
              <Switch on={slot.on} label={`Block ${range}`} onChange={(on) => setOn(index, on)} />
              <button
                type="button"
                className="tm-slot-remove tm-btn"
                aria-label={`Remove ${range}`}
                onClick={() => remove(index)}
              >
                ×
              </button>
            </div>
          );
        })}
        {draft.slots.length >= MAX_SLOTS ? (
          <p className="tm-muted">3 times is the most. Need more? Use Quick block.</p>
        ) : hasFreeGap(draft.slots) ? (
          <button type="button" className="tm-add-slot tm-btn" onClick={add}>
            <span aria-hidden="true">+</span> Add another time
          </button>
        ) : (
          <p className="tm-muted">No free gap left in the day.</p>
        )}
        {draft.slots.length > 0 && <p className="tm-muted">Drag the ends on the clock.</p>}
      </Card>
      {overlap && <p className="tm-note">{overlap}</p>}
      {today && <p className="tm-note">{today}</p>}
    </div>
  );
}
