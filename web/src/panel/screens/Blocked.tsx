// The running block: its countdown, what it holds closed, and ending it early.
import { useEffect, useRef, useState } from "react";
import { clockOfTime, END_EARLY_COST_CENTS, money, namesList, SITE_GROUPS, whenText } from "../../format";
import { api, type Snapshot } from "../../shared";
import { BackHeader, ReasonField, ShieldIcon } from "../blocks";
import { usePanel } from "../screen";
import { useTick } from "../tickStore";
import { useShake } from "../shake";
import { blockSecondsLeft, timerText } from "./blockRules";
import "./day.css";

const SHAKE_MS = 420;
const CHIPS = 8;

/** The labels of the groups holding a blocked domain; "Your sites" when none. */
function sitesText(snapshot: Snapshot): { text: string; many: boolean } {
  const domains = new Set(snapshot.block_stretch?.domains ?? []);
  const groups = SITE_GROUPS.filter((g) =>
    snapshot.settings.sites.some((s) => s.group === g.id && domains.has(s.domain)),
  ).map((g) => g.label);
  if (!groups.length) return { text: "Your sites", many: true };
  return { text: namesList(groups), many: groups.length >= 2 };
}

export function Blocked() {
  const panel = usePanel();
  const { snapshot } = panel;
  const tick = useTick();
  const stretch = snapshot.block_stretch;
  const [ending, setEnding] = useState(false);
  const sawEarlyEnd = useRef(false);
  if (stretch?.ending_at) sawEarlyEnd.current = true;
  const left = blockSecondsLeft(snapshot, tick.nowMs, tick.blockRemaining);
  const timer = timerText(left);
  const balance = snapshot.account.balance_cents;
  const sites = sitesText(snapshot);

  // Only the end step has an action; it sets its own.
  useEffect(() => {
    if (!ending || !stretch || stretch.ending_at) panel.setAction(null);
  });

  if (!stretch) {
    return (
      <div className="tm-blocked">
        {sawEarlyEnd.current ? <Padlock /> : null}
        <h1>{sawEarlyEnd.current ? "Block ended" : "Nothing is blocked right now"}</h1>
        <p className="tm-muted">
          {snapshot.next_block
            ? `Next block ${whenText(snapshot.next_block.starts_at, tick.nowMs)}.`
            : "Your sites are open."}
        </p>
        <button type="button" className="tm-link tm-link-row tm-btn" onClick={() => panel.go("blocker")}>
          Open Blocker <span aria-hidden="true">›</span>
        </button>
      </div>
    );
  }

  if (stretch.ending_at) {
    return (
      <div className="tm-blocked">
        <Padlock />
        <h1>{left > 0 ? "Block ending soon" : "Block ended"}</h1>
        <p className="tm-timer" aria-label={`${timer} until the block ends`}>
          {timer}
        </p>
        <p className="tm-muted">
          {`$1 came from your balance. You have ${money(balance)} left. ${sites.text} ${sites.many ? "open" : "opens"} on all your devices at ${clockOfTime(stretch.ending_at)}.`}
        </p>
      </div>
    );
  }

  if (ending) return <EndStep onDone={() => setEnding(false)} />;

  const starts = Date.parse(stretch.starts_at);
  const length = Math.max(1, (Date.parse(stretch.ends_at) - starts) / 1000);
  const past = Math.min(1, Math.max(0, 1 - left / length));
  const extra = stretch.domains.length - CHIPS;
  return (
    <div className="tm-blocked">
      <section className="tm-card">
        <div className="tm-field-row">
          <strong>{stretch.labels.length ? stretch.labels.join(", ") : "Block"}</strong>
          <span className="tm-badge">
            <ShieldIcon size={11} />
            Blocked
          </span>
        </div>
        <p className="tm-timer" aria-label={`${timer} left`}>
          {timer}
        </p>
        <div className="tm-bar" aria-hidden="true">
          <span style={{ width: `${past * 100}%` }} />
        </div>
        <p className="tm-muted">
          {sites.text} {sites.many ? "are off" : "is off"}
        </p>
        <div className="tm-chips">
          {stretch.domains.slice(0, CHIPS).map((d) => (
            <span key={d} className="tm-chip">
              {d}
            </span>
          ))}
          {extra > 0 && <span className="tm-chip">+{extra} more</span>}
        </div>
      </section>
      <section className="tm-card">
        <p>
          <strong>Ends at {clockOfTime(stretch.ends_at)}</strong> <span className="tm-muted">Quit is off until then</span>
        </p>
        {snapshot.streak > 0 ? (
          <p>
            <strong>{snapshot.streak}-day streak</strong>{" "}
            <span className="tm-muted">Keep this block to make it {snapshot.streak + 1}</span>
          </p>
        ) : (
          <p>
            <strong>No streak yet</strong> <span className="tm-muted">Keep this block to start one</span>
          </p>
        )}
        <button type="button" className="tm-link tm-btn" aria-label="End early" onClick={() => setEnding(true)}>
          <span className="tm-link-title">End early</span>
          <span className="tm-link-sub">Costs $1. Your balance is {money(balance)}.</span>
        </button>
      </section>
    </div>
  );
}

function EndStep({ onDone }: { onDone: () => void }) {
  const panel = usePanel();
  const { snapshot } = panel;
  const [reason, setReason] = useState("");
  const [tried, setTried] = useState(false);
  const [shake, startShake] = useShake(SHAKE_MS);
  const balance = snapshot.account.balance_cents;
  const enough = balance >= END_EARLY_COST_CENTS;
  const hasReason = reason.trim() !== "";

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        onDone();
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [onDone]);

  const spend = () => {
    if (!hasReason || !enough) {
      setTried(true);
      startShake();
      return;
    }
    void panel.run(() => api.endBlockEarly(reason.trim()), {
      then: () => {
        setReason("");
        onDone();
      },
      errorAction: (code) =>
        code === "insufficient_balance"
          ? { label: "Top up", onPress: () => panel.go("balance", { back: "blocked" }) }
          : null,
    });
  };

  useEffect(() => {
    panel.setAction({ label: "Spend $1", ariaLabel: "Spend $1 and end early", shake, busy: panel.busy, onPress: spend });
  });

  const hint =
    tried && !enough
      ? "Top up your balance first."
      : hasReason
        ? "Thanks for being honest."
        : tried
          ? "Add a reason first."
          : "Required. Saved to your journal.";
  const hintIsError = tried && (!hasReason || !enough);
  return (
    <div className="tm-blocked-end">
      <BackHeader title="End early" onBack={onDone} />
      <p>Ending early costs $1 from your balance. Then you wait {snapshot.settings.end_early_wait_min} minutes.</p>
      <ReasonField
        id="tm-why"
        label="Why are you ending it?"
        placeholder="One line, saved to your journal"
        autoFocus
        value={reason}
        hint={hint}
        isError={hintIsError}
        onChange={setReason}
        onSubmit={spend}
      />
      <section className="tm-card">
        {enough ? (
          <p>
            Balance: {money(balance)} now, {money(balance - END_EARLY_COST_CENTS)} after
          </p>
        ) : (
          <>
            <button
              type="button"
              className="tm-secondary tm-btn"
              aria-label="Top up from $5"
              onClick={() => panel.go("balance", { back: "blocked" })}
            >
              Top up from $5
            </button>
            <p className="tm-muted">Your balance is {money(balance)}. You need $1 to end early.</p>
          </>
        )}
        <p className="tm-muted">
          {snapshot.streak > 0 ? `Your ${snapshot.streak}-day streak resets.` : "Your streak starts over."}
        </p>
      </section>
    </div>
  );
}

function Padlock() {
  return (
    <svg className="tm-padlock" viewBox="0 0 48 48" width={44} height={44} aria-hidden="true">
      <rect x={10} y={22} width={28} height={20} rx={5} fill="var(--tm-accent)" />
      <path d="M16 22v-6a8 8 0 0116 0" fill="none" stroke="var(--tm-accent)" strokeWidth={4} />
    </svg>
  );
}

