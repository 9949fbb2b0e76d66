// Saving the settings from a switch or a choice: the whole stored record with one
// part changed, sent at once with `update_settings`.
import { useReducer, useRef } from "react";
import { api, nowIso, type Settings } from "../../shared";
import { usePanel } from "../screen";

export interface SettingsSaver {
  /** The settings to show: the last ones sent while a save is under way, else the stored ones. */
  settings: Settings;
  save(change: (settings: Settings, now: string) => Settings): void;
}

export function useSettingsSaver(): SettingsSaver {
  const panel = usePanel();
  // Two changes in quick succession: the second builds on the first, not on the
  // snapshot from before it, so it does not undo the first.
  const pending = useRef<Settings | null>(null);
  const inFlight = useRef(0);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const settings = pending.current ?? panel.snapshot.settings;

  const save = (change: (settings: Settings, now: string) => Settings) => {
    const next = change(pending.current ?? panel.snapshot.settings, nowIso());
    pending.current = next;
    inFlight.current += 1;
    redraw();
    void panel.run(() => api.updateSettings(next)).finally(() => {
      inFlight.current -= 1;
      if (inFlight.current === 0) {
        pending.current = null;
        redraw();
      }
    });
  };
  return { settings, save };
}
