// Balance: what is left, topping up through the browser's checkout, and the history.
import { useEffect, useState } from "react";
import { money, TOP_UP_CHOICES_USD } from "../../format";
import { api, type BalanceEntry } from "../../shared";
import { BackHeader, Card, SegmentedTabs } from "../blocks";
import { panelErrorText } from "../errorText";
import { usePanel } from "../screen";
import { useClock } from "../tickStore";
import { entryAmount, entryText, entryWhen } from "./settingsRules";
import "./day.css";
import "./settings.css";

const AMOUNTS = TOP_UP_CHOICES_USD.map((usd) => ({ id: String(usd), label: `$${usd}` }));
const HISTORY_LENGTH = 20;

type History = { state: "loading" } | { state: "failed"; text: string } | { state: "ready"; ledger: BalanceEntry[] };

export function BalanceScreen() {
  const panel = usePanel();
  const { account } = panel.snapshot;
  const [amount, setAmount] = useState("5");
  const dollars = Number(amount);

  useEffect(() => {
    if (account.signed_in) {
      panel.setAction({
        label: `Top up ${money(dollars * 100)}`,
        busy: panel.busy,
        onPress: () =>
          void panel.run(() => api.topUp(dollars), {
            success: "Checkout opened in your browser.",
            errorAction: (code) =>
              code === "not_signed_in"
                ? { label: "Sign in", onPress: () => panel.go("account", { back: "balance" }) }
                : null,
          }),
      });
    } else {
      panel.setAction({ label: "Sign in to top up", onPress: () => panel.go("account", { back: "balance" }) });
    }
  });

  return (
    <div className="tm-settings">
      <BackHeader title="Balance" />
      <div className="tm-settings-grid">
        <Card>
          <p className="tm-label">Your balance</p>
          <p className="tm-balance">{money(account.balance_cents)}</p>
          <p className="tm-muted">Ending early costs $1 from your balance.</p>
          <div className="tm-field-row">
            <span className="tm-label">Top up</span>
            <SegmentedTabs label="Top-up amount" options={AMOUNTS} value={amount} onChange={setAmount} />
          </div>
          {!account.signed_in && (
            <p className="tm-muted">
              Your balance belongs to your account, so every device sees it. Sign in to top up.
            </p>
          )}
        </Card>
        <Card title="History">
          {account.signed_in ? (
            <BalanceHistory balanceCents={account.balance_cents} />
          ) : (
            <p className="tm-muted">Sign in to see your top-ups and early ends.</p>
          )}
        </Card>
      </div>
    </div>
  );
}

function BalanceHistory({ balanceCents }: { balanceCents: number }) {
  const [history, setHistory] = useState<History>({ state: "loading" });

  // Asked when the screen opens and again whenever the balance changes.
  useEffect(() => {
    let live = true;
    setHistory({ state: "loading" });
    api.getBalance().then(
      (answer) => live && setHistory({ state: "ready", ledger: answer.ledger }),
      (error) => live && setHistory({ state: "failed", text: panelErrorText(error) }),
    );
    return () => {
      live = false;
    };
  }, [balanceCents]);

  if (history.state === "loading") return <p className="tm-muted">Loading…</p>;
  if (history.state === "failed") return <p className="tm-hint is-error">{history.text}</p>;
  if (!history.ledger.length) return <p className="tm-muted">Nothing yet. Top-ups and early ends show up here.</p>;
  return (
    <ul className="tm-ledger" aria-label="Balance history">
      {history.ledger.slice(0, HISTORY_LENGTH).map((entry) => (
        <li key={entry.id}>
          <span className="tm-ledger-text">
            <span>{entryText(entry)}</span>
            <EntryWhen createdAt={entry.created_at} />
          </span>
          <span className={`tm-ledger-amount${entry.amount_cents > 0 ? " is-plus" : ""}`}>
            {entryAmount(entry.amount_cents)}
          </span>
        </li>
      ))}
    </ul>
  );
}

/** When an entry was made, drawn again only when its words change. */
function EntryWhen({ createdAt }: { createdAt: string }) {
  return <span className="tm-muted">{useClock((tick) => entryWhen(createdAt, tick.nowMs))}</span>;
}
