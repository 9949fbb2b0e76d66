// Pure rules of the schedule editor and its half-day dial, as tables.
import { describe, expect, it } from "vitest";
import {
  dialHint,
  dialLabel,
  dragMinute,
  pressAt,
  shownEnds,
  spotAt,
  type DialSlot,
  type Half,
} from "../../src/panel/screens/dialRules";
import {
  addSlot,
  choosePreset,
  draftDays,
  draftSchedule,
  moveEnd,
  openDraft,
  removeSlot,
  slotsToSave,
  type DraftSlot,
} from "../../src/panel/screens/scheduleDraft";
import { overlapNote, todayLost, todayNote } from "../../src/panel/screens/scheduleNotes";
import type { Schedule } from "../../src/shared";

const MONDAY = "2026-03-02";

function slots(...ranges: [number, number, boolean?][]): DraftSlot[] {
  return ranges.map(([start, end, on = true], i) => ({ id: `s${i}`, start, end, on, stored: null }));
}

const spans = (list: readonly DialSlot[]) => list.map((s) => [s.start, s.end]);

function schedule(id: string, days: number[], times: [string, string, boolean?][], extra: Partial<Schedule> = {}): Schedule {
  return {
    id,
    name: null,
    days_preset: "custom",
    days,
    slots: times.map(([start, end, on = true], i) => ({ id: `${id}-${i}`, start, end, on })),
    today_keeps: null,
    removed: false,
    updated_at: "",
    ...extra,
  };
}

describe("moving an end", () => {
  const two = slots([540, 600], [720, 780]);
  it.each([
    ["start dragged to 09:50 stays 30 minutes before its end", two, 0, "start", 590, [570, 600]],
    ["start snaps to the nearest half hour", two, 0, "start", 500, [510, 600]],
    ["start not before midnight", two, 0, "start", -90, [0, 600]],
    ["end snaps and stays 30 minutes after its start", two, 0, "end", 545, [540, 570]],
    ["end stops at the next slot's start", two, 0, "end", 900, [540, 720]],
    ["the second slot's start cannot cross the first", two, 1, "start", 480, [600, 780]],
    ["the last end stops at 24:00", two, 1, "end", 1500, [720, 1440]],
  ] as const)("%s", (_name, list, index, which, value, expected) => {
    const moved = moveEnd(list, index, which, value);
    expect(spans(moved)[index]).toEqual(expected);
    expect(moved.filter((_, i) => i !== index)).toEqual(list.filter((_, i) => i !== index));
  });
});

describe("adding a time", () => {
  it.each([
    ["after the selected slot", slots([1200, 1260]), 0, [1260, 1320], 1],
    ["an hour gap later than a short one after the selection", slots([0, 600], [630, 1380]), 0, [1380, 1440], 2],
    ["anywhere when nothing fits after the selection", slots([300, 600], [600, 1440]), 1, [0, 60], 0],
    ["a half-hour gap when no hour is left", slots([0, 700], [745, 1440]), 0, [700, 745], 1],
    ["the first hour of the day without times", [], null, [0, 60], 0],
  ] as const)("%s", (_name, list, selected, span, index) => {
    const added = addSlot(list, selected);
    expect(added).not.toBeNull();
    expect(spans(added!.slots)[added!.selected]).toEqual(span);
    expect(added!.selected).toBe(index);
    expect(added!.slots[added!.selected].on).toBe(true);
  });

  it("refuses a fourth time and a day without a half-hour gap", () => {
    expect(addSlot(slots([0, 60], [120, 180], [240, 300]), 0)).toBeNull();
    expect(addSlot(slots([0, 700], [720, 1440]), 0)).toBeNull();
  });
});

describe("removing a time", () => {
  const three = slots([60, 120], [180, 240], [300, 360]);
  it.each([
    ["before the selected one keeps it selected", 1, 0, 0, "s1"],
    ["the selected one selects the one taking its place", 1, 1, 1, "s2"],
    ["the selected last one selects the new last", 2, 2, 1, "s1"],
    ["a later one changes nothing", 0, 2, 0, "s0"],
  ] as const)("%s", (_name, selected, index, expected, id) => {
    const out = removeSlot(three, selected, index);
    expect(out.slots).toHaveLength(2);
    expect(out.selected).toBe(expected);
    expect(out.slots[out.selected!].id).toBe(id);
  });

  it("leaves nothing selected without times", () => {
    expect(removeSlot(slots([60, 120]), 0, 0)).toEqual({ slots: [], selected: null });
  });
});

describe("slots as saved", () => {
  it.each([
    ["touching on slots merge", slots([540, 600], [600, 660]), [["09:00", "11:00", true]]],
    ["touching slots of other states stay apart", slots([540, 600], [600, 660, false]), [["09:00", "10:00", true], ["10:00", "11:00", false]]],
    ["sorted by start, 24:00 kept", slots([1380, 1440], [60, 120]), [["01:00", "02:00", true], ["23:00", "24:00", true]]],
    ["apart slots stay apart", slots([60, 120], [150, 210]), [["01:00", "02:00", true], ["02:30", "03:30", true]]],
  ] as const)("%s", (_name, list, expected) => {
    expect(slotsToSave(list).map((s) => [s.start, s.end, s.on])).toEqual(expected);
  });

  it("keeps the first slot's id in a merge", () => {
    expect(slotsToSave(slots([540, 600], [600, 660])).map((s) => s.id)).toEqual(["s0"]);
  });
});

describe("the working copy", () => {
  const stored = schedule("a", [0, 2], [["13:00", "14:00"], ["09:00", "10:00", false]], {
    name: "Study",
    today_keeps: { date: MONDAY, slots: [{ start: "08:00", end: "12:00" }] },
  });

  it("sorts the stored times and selects the pressed one by its stored index", () => {
    const draft = openDraft([stored], "a", 0);
    expect(spans(draft.slots)).toEqual([[540, 600], [780, 840]]);
    expect(draft.selected).toBe(1);
    expect(draft.slots[0].stored).toEqual({ start: 540, end: 600, on: false });
    expect(draftDays(draft.preset, draft.flags)).toEqual([0, 2]);
  });

  it("starts a new schedule for no id, an unknown one or a removed one", () => {
    for (const id of [undefined, "zzz", "gone"]) {
      const draft = openDraft([stored, schedule("gone", [0], [["09:00", "10:00"]], { removed: true })], id);
      expect(draft.stored).toBeNull();
      expect(spans(draft.slots)).toEqual([[1200, 1260]]);
      expect(draft.preset).toBe("every");
      expect(draftDays(draft.preset, draft.flags)).toEqual([0, 1, 2, 3, 4, 5, 6]);
    }
  });

  it("seeds Custom from the days of the preset it leaves", () => {
    const weekdays = { ...openDraft([stored], "a"), preset: "weekdays" as const };
    const custom = choosePreset(weekdays, "custom");
    expect(draftDays(custom.preset, custom.flags)).toEqual([0, 1, 2, 3, 4]);
  });

  it("saves the stored name and kept times with merged slots", () => {
    const draft = openDraft([stored], "a");
    const saved = draftSchedule({ ...draft, slots: slots([540, 600], [600, 660]) }, "2026-03-02T10:00:00.000Z");
    expect(saved).toMatchObject({
      id: "a",
      name: "Study",
      days_preset: "custom",
      days: [0, 2],
      today_keeps: stored.today_keeps,
      removed: false,
      updated_at: "2026-03-02T10:00:00.000Z",
    });
    expect(saved.slots).toHaveLength(1);
  });
});

describe("the dial's pointer", () => {
  it.each([
    ["12 o'clock", 120, 20, 0, 0, 100],
    ["3 o'clock", 220, 120, 180, 180, 100],
    ["6 o'clock", 120, 230, 360, 360, 110],
    ["just past 12 rounds down", 120 + 100 * Math.sin(0.12), 120 - 100 * Math.cos(0.12), 13.75, 0, 100],
    ["just before 12 wraps to 0", 120 - 100 * Math.sin(0.1), 120 - 100 * Math.cos(0.1), 708.54, 0, 100],
  ])("%s", (_name, x, y, raw, snapped, distance) => {
    const spot = spotAt(x, y);
    expect(spot.raw).toBeCloseTo(raw, 1);
    expect(spot.snapped).toBe(snapped);
    expect(spot.distance).toBeCloseTo(distance, 5);
  });

  const pm = slots([1200, 1260], [840, 900]);
  const ring = (raw: number, snapped = Math.round(raw / 30) * 30) => ({ raw, snapped, distance: 100 });
  it.each([
    ["the other slot within 6 minutes selects it", ring(185), "PM", pm, 0, { select: 1 }],
    ["inside the other slot selects it", ring(150), "PM", pm, 0, { select: 1 }],
    ["7 minutes off the other slot grabs an end", ring(187), "PM", pm, 0, { grab: "start" }],
    ["off the ring grabs instead of selecting", { raw: 150, snapped: 150, distance: 50 }, "PM", pm, 0, { grab: "start" }],
    ["near the selected end wins over another slot", ring(295), "PM", slots([840, 1020], [1020, 1260]), 0, { grab: "end" }],
    ["the nearer end is grabbed", ring(530), "PM", pm, 0, { grab: "end" }],
    ["a tie grabs the start", ring(510), "PM", pm, 0, { grab: "start" }],
    ["no shown end and no slot hit does nothing", ring(300), "AM", pm, 0, null],
    ["no times does nothing", ring(300), "AM", [], null, null],
  ] as const)("%s", (_name, spot, half, list, selected, expected) => {
    expect(pressAt(spot, half as Half, list, selected)).toEqual(expected);
  });

  it.each([
    [570, 540, 570],
    [570, 1200, 1290],
    [0, 1410, 1440],
    [0, 30, 0],
    [690, 750, 690],
  ])("snapped %i near %i drags to %i", (snapped, current, expected) => {
    expect(dragMinute(snapped, current)).toBe(expected);
  });

  it.each([
    ["both ends in the half", [540, 600], "AM", ["start", "end"]],
    ["an end at noon belongs to the morning", [600, 720], "AM", ["start", "end"]],
    ["a start at noon belongs to the afternoon", [720, 780], "PM", ["start", "end"]],
    ["only the end of a time crossing noon", [660, 780], "PM", ["end"]],
    ["24:00 belongs to the afternoon", [1380, 1440], "PM", ["start", "end"]],
    ["none in the other half", [1380, 1440], "AM", []],
  ] as const)("%s", (_name, [start, end], half, expected) => {
    expect(shownEnds({ start, end, on: true }, half).map((e) => e.which)).toEqual(expected);
  });
});

describe("the dial's texts", () => {
  it("labels the half, the times and the selection", () => {
    expect(dialLabel("PM", slots([540, 600, false], [1200, 1260]), 1)).toBe(
      "PM clock, 12 PM to 12 AM. Times: 9:00 AM – 10:00 AM (off), 8:00 PM – 9:00 PM. Selected: 8:00 PM – 9:00 PM.",
    );
    expect(dialLabel("AM", [], null)).toBe("AM clock, 12 AM to 12 PM. Times: none. Selected: none.");
  });

  it.each([
    ["no times", [], null, "AM", "No times yet. Add one to block."],
    ["all in the other half", slots([1200, 1260]), 0, "AM", "The selected time is in the PM half."],
    ["carrying on past noon", slots([660, 780]), 0, "AM", "This time carries on in the PM half."],
    ["carrying on before noon", slots([660, 780]), 0, "PM", "This time carries on in the AM half."],
    ["wholly shown", slots([540, 600]), 0, "AM", null],
  ] as const)("%s", (_name, list, selected, half, expected) => {
    expect(dialHint(half, list, selected)).toBe(expected);
  });
});

describe("the note on today", () => {
  const stored = schedule("a", [0, 1, 2, 3, 4], [["09:00", "12:00"], ["13:00", "14:00"]]);
  it.each([
    ["shortened", slots([600, 720], [780, 840]), [0], [[540, 720]]],
    ["lengthened", slots([480, 720], [780, 900]), [0], []],
    ["one covers both", slots([480, 900]), [0], []],
    ["switched off", slots([540, 720, false], [780, 840]), [0], [[540, 720]]],
    ["today no longer among the days", slots([540, 720], [780, 840]), [1], [[540, 720], [780, 840]]],
    ["every time removed", [], [0], [[540, 720], [780, 840]]],
  ] as const)("%s", (_name, list, days, expected) => {
    expect(todayLost(stored, list, days, MONDAY).map((w) => [w.start, w.end])).toEqual(expected);
  });

  it("is silent for a new schedule and on a day the stored one does not block", () => {
    expect(todayLost(null, [], [0], MONDAY)).toEqual([]);
    expect(todayLost(stored, [], [0], "2026-03-07")).toEqual([]);
  });

  it("names the lost windows, or the kept times already stored for today", () => {
    const lost = todayLost(stored, [], [0], MONDAY);
    expect(todayNote(stored, lost, MONDAY)).toBe(
      "Shorter times start tomorrow. Today keeps 9:00 AM – 12:00 PM, 1:00 PM – 2:00 PM, so you can't cut it short.",
    );
    const keeping = { ...stored, today_keeps: { date: MONDAY, slots: [{ start: "15:00", end: "24:00" }, { start: "08:00", end: "12:00" }] } };
    expect(todayNote(keeping, lost, MONDAY)).toBe(
      "Shorter times start tomorrow. Today keeps 8:00 AM – 12:00 PM, 3:00 PM – 12:00 AM, so you can't cut it short.",
    );
    expect(todayNote(stored, [], MONDAY)).toBeNull();
  });
});

describe("the note on overlaps", () => {
  const weekdays = schedule("w", [0, 1, 2, 3, 4], [["09:00", "17:00"], ["20:00", "21:00", false]]);
  const evenings = schedule("e", [0, 1, 2, 3, 4, 5, 6], [["17:00", "19:00"]], { name: "Evenings" });
  const weekend = schedule("we", [5, 6], [["08:00", "10:00"]]);

  it.each([
    ["none when no on time meets", [weekdays], [0, 1, 2, 3, 4], slots([1200, 1260]), null],
    ["none without a shared day", [weekend], [0, 1, 2, 3, 4], slots([480, 600]), null],
    ["none with a removed schedule", [{ ...weekdays, removed: true }], [0], slots([480, 600]), null],
    [
      "touching ends count",
      [weekdays],
      [0, 1, 2, 3, 4],
      slots([420, 540]),
      "Overlaps Weekdays 9 AM–5 PM. On weekdays you're blocked 7 AM – 5 PM.",
    ],
    [
      "two schedules, days reading the same grouped",
      [weekdays, evenings],
      [0, 1, 2, 3, 4, 5, 6],
      slots([960, 1080]),
      "Overlaps Weekdays 9 AM–5 PM and Overlaps Evenings 5–7 PM. On weekdays you're blocked 9 AM – 7 PM.",
    ],
    [
      "the days are those of the first shared day",
      [weekdays, weekend],
      [3, 5],
      slots([360, 540]),
      "Overlaps Weekdays 9 AM–5 PM and Overlaps Weekends 8–10 AM. On Thu you're blocked 6 AM – 5 PM.",
    ],
    [
      "a whole day reads all day",
      [schedule("x", [2], [["00:00", "12:00"]])],
      [2],
      slots([720, 1440]),
      "Overlaps Wed 12 AM–12 PM. On Wed you're blocked all day.",
    ],
  ] as const)("%s", (_name, others, days, list, expected) => {
    expect(overlapNote(others, "me", days, list)).toBe(expected);
  });

  it("skips the edited schedule itself", () => {
    expect(overlapNote([weekdays], "w", [0], slots([480, 600]))).toBeNull();
  });
});
