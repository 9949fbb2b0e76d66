// How long ending a block early makes the user wait after paying.
import { useEffect, useState } from "react";
import { END_EARLY_WAIT_CHOICES } from "../../format";
import { Quib } from "../../mascot/Quib";
import { api, nowIso } from "../../shared";
import { BackHeader, SegmentedTabs } from "../blocks";
import { usePanel } from "../screen";
import "./day.css";

export function EndingEarly() {
  const panel = usePanel();
  const settings = panel.snapshot.settings;
  const [wait, setWait] = useState(String(settings.end_early_wait_min));

  useEffect(() => {
    panel.setAction({
      label: "Save",
      icon: "check",
      ariaLabel: "Save ending early settings",
      busy: panel.busy,
      onPress: () =>
        void panel.run(
          () => api.updateSettings({ ...settings, end_early_wait_min: Number(wait), updated_at: nowIso() }),
          { then: () => panel.back() },
        ),
    });
  });

  return (
    <div className="tm-ending-early">
      <BackHeader title="Ending early" />
      <div className="tm-recap-hero">
        <Quib pose="sad" size={44} />
        <p>Ending early costs $1 from your balance. Then you wait {wait} minutes.</p>
      </div>
      <SegmentedTabs
        label="Wait after paying"
        options={END_EARLY_WAIT_CHOICES.map((n) => ({ id: String(n), label: `${n} min` }))}
        value={wait}
        onChange={setWait}
      />
    </div>
  );
}
