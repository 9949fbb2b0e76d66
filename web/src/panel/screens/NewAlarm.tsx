// The form of a new alarm: its time on a 12-hour clock, a label, the days it
// repeats on, and whether it starts a block when it rings.
import { useEffect, useState } from "react";
import { DAY_NAMES } from "../../format";
import { api, newId, nowIso } from "../../shared";
import { BackHeader, SegmentedTabs } from "../blocks";
import { usePanel } from "../screen";
import { alarmTime, repeatLabel, type Half } from "./listRules";

const LABEL_MAX = 40;
const HOURS = Array.from({ length: 12 }, (_, i) => i + 1);
const MINUTES = Array.from({ length: 12 }, (_, i) => i * 5);
const WEEKDAYS = [0, 1, 2, 3, 4];
const BLOCK_CHOICES = [
  { id: "0", label: "Just ring" },
  { id: "30", label: "Block 30 min" },
  { id: "60", label: "Block 1 hour" },
] as const;
type BlockChoice = (typeof BLOCK_CHOICES)[number]["id"];

const two = (n: number) => String(n).padStart(2, "0");

export function NewAlarm({ onClose }: { onClose: () => void }) {
  const panel = usePanel();
  const [hour, setHour] = useState(7);
  const [minute, setMinute] = useState(0);
  const [half, setHalf] = useState<Half>("AM");
  const [label, setLabel] = useState("");
  const [days, setDays] = useState<number[]>(WEEKDAYS);
  const [block, setBlock] = useState<BlockChoice>("0");

  // Escape closes the form before the frame would leave the screen.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        onClose();
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [onClose]);

  const save = () =>
    void panel.run(
      () =>
        api.upsertAlarm({
          id: newId(),
          label: label.trim() || "Alarm",
          time: alarmTime(hour, minute, half),
          days,
          sound: "Glass",
          block_minutes: block === "0" ? null : Number(block),
          enabled: true,
          updated_at: nowIso(),
        }),
      { then: onClose },
    );

  useEffect(() => {
    panel.setAction({ label: "Save", icon: "check", busy: panel.busy, onPress: save });
  });

  const toggleDay = (day: number) =>
    setDays((current) =>
      current.includes(day) ? current.filter((d) => d !== day) : [...current, day].sort((a, b) => a - b),
    );

  return (
    <div className="tm-new-alarm">
      <BackHeader title="New alarm" onBack={onClose} />
      <p className="tm-label">Time</p>
      <div className="tm-field-row tm-alarm-time">
        <select aria-label="Hour" value={hour} onChange={(e) => setHour(Number(e.target.value))}>
          {HOURS.map((h) => (
            <option key={h} value={h}>
              {h}
            </option>
          ))}
        </select>
        <span aria-hidden="true">:</span>
        <select aria-label="Minute" value={minute} onChange={(e) => setMinute(Number(e.target.value))}>
          {MINUTES.map((m) => (
            <option key={m} value={m}>
              {two(m)}
            </option>
          ))}
        </select>
        <SegmentedTabs
          label="AM or PM"
          options={[
            { id: "AM", label: "AM" },
            { id: "PM", label: "PM" },
          ]}
          value={half}
          onChange={setHalf}
        />
      </div>
      <label className="tm-label" htmlFor="tm-alarm-label">
        Label
      </label>
      <input
        id="tm-alarm-label"
        className="tm-wide-field"
        maxLength={LABEL_MAX}
        placeholder="Wake up"
        value={label}
        onChange={(e) => setLabel(e.target.value)}
      />
      <p className="tm-label">Repeat · {repeatLabel(days)}</p>
      <div className="tm-days" role="group" aria-label="Repeat on">
        {DAY_NAMES.map((name, day) => (
          <button
            key={name}
            type="button"
            className={`tm-day tm-btn${days.includes(day) ? " is-on" : ""}`}
            aria-label={name}
            aria-pressed={days.includes(day)}
            onClick={() => toggleDay(day)}
          >
            {name.charAt(0)}
          </button>
        ))}
      </div>
      <p className="tm-label">When it rings</p>
      <SegmentedTabs label="Start a block when it rings" options={BLOCK_CHOICES} value={block} onChange={setBlock} />
    </div>
  );
}
