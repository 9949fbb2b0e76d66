// Account: signing in or creating one, the sync line, and signing out.
import { useEffect, useState, type FormEvent } from "react";
import { clockOfTime, relativeTime } from "../../format";
import { api } from "../../shared";
import { BackHeader, Card, Row, SegmentedTabs } from "../blocks";
import { usePanel } from "../screen";
import { useClock } from "../tickStore";
import { useShake } from "../shake";
import { accountFormValid, type AccountMode } from "./settingsRules";
import "./day.css";
import "./settings.css";

const MODES = [
  { id: "signin", label: "Sign in" },
  { id: "create", label: "Create account" },
] as const;
const SHAKE_MS = 400;

export function AccountScreen() {
  const { snapshot } = usePanel();
  return (
    <div className="tm-settings">
      <BackHeader title="Account" />
      {snapshot.account.signed_in ? <SignedIn /> : <SignInForm />}
    </div>
  );
}

function SignInForm() {
  const panel = usePanel();
  const [mode, setMode] = useState<AccountMode>("signin");
  const [name, setName] = useState("");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [shake, startShake] = useShake(SHAKE_MS);

  const submit = () => {
    if (panel.busy) return;
    if (!accountFormValid(mode, name, email, password)) {
      startShake();
      return;
    }
    const call =
      mode === "create"
        ? () => api.register(name.trim(), email.trim(), password)
        : () => api.login(email.trim(), password);
    void panel.run(call, { then: () => setPassword("") });
  };

  useEffect(() => {
    panel.setAction({
      label: mode === "create" ? "Create account" : "Sign in",
      busy: panel.busy,
      shake,
      onPress: submit,
    });
  });

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    submit();
  };

  return (
    <>
      <p className="tm-muted">
        An account keeps your tasks, blocks and balance in sync across devices. Tamsel works fully without one.
      </p>
      <SegmentedTabs label="Account" options={MODES} value={mode} onChange={setMode} />
      <form className="tm-account-form" onSubmit={onSubmit}>
        {mode === "create" && (
          <label className="tm-form-field">
            <span className="tm-label">Name</span>
            <input className="tm-wide-field" autoComplete="name" value={name} onChange={(e) => setName(e.target.value)} />
          </label>
        )}
        <label className="tm-form-field">
          <span className="tm-label">Email</span>
          <input
            className="tm-wide-field"
            type="email"
            autoComplete="email"
            value={email}
            onChange={(e) => setEmail(e.target.value)}
          />
        </label>
        <label className="tm-form-field">
          <span className="tm-label">Password</span>
          <input
            className="tm-wide-field"
            type="password"
            autoComplete={mode === "create" ? "new-password" : "current-password"}
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
        </label>
        {mode === "create" && <p className="tm-muted">At least 8 characters.</p>}
        {/* Enter in any field submits the form. */}
        <button type="submit" hidden tabIndex={-1} aria-hidden="true" />
      </form>
    </>
  );
}

function SignedIn() {
  const panel = usePanel();
  const { account, block_stretch: stretch } = panel.snapshot;
  const [syncing, setSyncing] = useState(false);
  const lastSynced = useClock((tick) => relativeTime(account.last_sync_at, tick.nowMs));
  // The sign-in form's action goes with the form.
  const { setAction } = panel;
  useEffect(() => setAction(null), [setAction]);

  const syncNow = async () => {
    if (syncing) return;
    setSyncing(true);
    await panel.run(() => api.syncNow(), { success: "All synced." });
    setSyncing(false);
  };

  return (
    <>
      <Card>
        <Row title={account.name || account.email || "Signed in"} sub={account.name ? account.email ?? undefined : undefined} />
        <Row
          title="Sync"
          sub={`${account.online ? "Online" : "Offline"} · last synced ${lastSynced}`}
          right={
            <button type="button" className="tm-secondary tm-btn" aria-busy={syncing || undefined} onClick={() => void syncNow()}>
              {syncing ? "Syncing…" : "Sync now"}
            </button>
          }
        />
      </Card>
      <button
        type="button"
        className={`tm-plain-button tm-btn${stretch ? " is-off" : ""}`}
        aria-disabled={stretch ? true : undefined}
        onClick={() => {
          if (!stretch) void panel.run(() => api.logout());
        }}
      >
        {stretch ? `Sign out is off until ${clockOfTime(stretch.ending_at ?? stretch.ends_at)}` : "Sign out"}
      </button>
    </>
  );
}
