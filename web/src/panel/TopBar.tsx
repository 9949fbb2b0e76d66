// The top bar: the Today and Blocker tabs and the settings gear.
import { forwardRef } from "react";
import type { Tab } from "./routes";

interface TopBarProps {
  tab: Tab;
  settingsShown: boolean;
  onToday: () => void;
  onBlocker: () => void;
  onSettings: () => void;
}

export const TopBar = forwardRef<HTMLDivElement, TopBarProps>(function TopBar(
  { tab, settingsShown, onToday, onBlocker, onSettings },
  ref,
) {
  const tabButton = (id: Exclude<Tab, null>, label: string, onPress: () => void) => (
    <button
      type="button"
      role="tab"
      aria-selected={tab === id}
      className={`tm-tab tm-btn${tab === id ? " is-lit" : ""}`}
      onClick={onPress}
    >
      {label}
    </button>
  );
  return (
    <div className="tm-topbar" ref={ref}>
      <div className="tm-tabs" role="tablist" aria-label="Tamsel">
        {tabButton("today", "Today", onToday)}
        {tabButton("blocker", "Blocker", onBlocker)}
      </div>
      <button
        type="button"
        className={`tm-gear tm-btn${settingsShown ? " is-marked" : ""}`}
        aria-label="Settings"
        aria-pressed={settingsShown}
        onClick={onSettings}
      >
        <svg viewBox="0 0 24 24" width={18} height={18} aria-hidden="true">
          <circle cx={12} cy={12} r={3.2} fill="none" stroke="currentColor" strokeWidth={1.8} />
          <path
            d="M12 2.8v2.4M12 18.8v2.4M2.8 12h2.4M18.8 12h2.4M5.5 5.5l1.7 1.7M16.8 16.8l1.7 1.7M5.5 18.5l1.7-1.7M16.8 7.2l1.7-1.7"
            stroke="currentColor"
            strokeWidth={1.8}
            strokeLinecap="round"
          />
        </svg>
      </button>
    </div>
  );
});
