// Step 2: an optional account. Signing up or in is offered; going on without one
// is always possible.
import { useState, type FormEvent } from "react";
import { api, errorText } from "../../shared";
import type { StepProps } from "./stepProps";
import { GoogleMark, TickIcon } from "../icons";
import { Button, ErrorLine, Footer, Row, StepTitle } from "../parts";
import { accountProblem, type AccountMode } from "../rules";

const COMING_SOON = "Coming soon";

export function AccountStep({ snap, setSnap, next, back }: StepProps) {
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState<AccountMode | null>(null);
  const [error, setError] = useState<string | null>(null);
  const signedIn = snap?.account.signed_in === true;

  const submit = async (mode: AccountMode) => {
    if (busy) return;
    const problem = accountProblem(mode, email, password);
    if (problem) {
      setError(problem);
      return;
    }
    setError(null);
    setBusy(mode);
    try {
      const reply =
        mode === "register" ? await api.register("", email.trim(), password) : await api.login(email.trim(), password);
      setSnap(reply);
      setPassword("");
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(null);
    }
  };
  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    void submit("register");
  };

  return (
    <>
      <StepTitle title="Create your account" line="Your tasks and blocks follow you to your phone." />
      {signedIn ? (
        <Row index={1}>
          <p className="tm-ob-chip tm-chip is-ok" role="status">
            <TickIcon /> Signed in as {snap?.account.email ?? ""}
          </p>
        </Row>
      ) : (
        <>
          <Row index={1}>
            <button
              type="button"
              className="tm-ob-btn tm-ob-google is-plain"
              aria-disabled="true"
              aria-describedby="tm-ob-soon-tip"
              onClick={(event) => event.preventDefault()}
            >
              <GoogleMark /> Continue with Google
              <span className="tm-ob-soon" aria-hidden="true">
                {COMING_SOON}
              </span>
              <span className="tm-ob-tooltip" id="tm-ob-soon-tip" role="tooltip">
                {COMING_SOON}
              </span>
            </button>
          </Row>
          <Row index={2}>
            <form className="tm-ob-form" onSubmit={onSubmit} noValidate>
              <input
                className="tm-ob-field"
                type="email"
                aria-label="Email"
                placeholder="you@example.com"
                autoComplete="email"
                value={email}
                disabled={busy !== null}
                onChange={(e) => setEmail(e.target.value)}
              />
              <input
                className="tm-ob-field"
                type="password"
                aria-label="Password"
                placeholder="Password"
                autoComplete="current-password"
                value={password}
                disabled={busy !== null}
                onChange={(e) => setPassword(e.target.value)}
              />
              <div className="tm-ob-form-buttons">
                <button type="submit" className="tm-ob-btn tm-btn is-primary" disabled={busy !== null}>
                  {busy === "register" ? "Creating…" : "Create account"}
                </button>
                <Button disabled={busy !== null} onClick={() => void submit("login")}>
                  {busy === "login" ? "Signing in…" : "I have an account"}
                </Button>
              </div>
            </form>
          </Row>
        </>
      )}
      <ErrorLine text={error} />
      <Footer>
        <Button disabled={busy !== null} onClick={back}>
          Back
        </Button>
        <Button look="primary" disabled={busy !== null} onClick={next}>
          {signedIn ? "Continue" : "Continue offline"}
        </Button>
      </Footer>
    </>
  );
}
