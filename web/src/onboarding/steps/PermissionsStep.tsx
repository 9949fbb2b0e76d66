// Step 4: the three system permissions, asked one at a time and polled every
// 2 s while the step is shown.
import { useEffect, useState } from "react";
import { api, errorText, type PermissionName, type Permissions } from "../../shared";
import type { StepProps } from "./stepProps";
import { Button, ErrorLine, Footer, Row, StepTitle } from "../parts";
import { PERMISSION_ROWS, systemName } from "../rules";

const POLL_MS = 2000;

function usePermissions(): [Permissions | null, (p: Permissions) => void, () => boolean] {
  const [permissions, setPermissions] = useState<Permissions | null>(null);
  const [live] = useState(() => ({ on: true }));
  useEffect(() => {
    live.on = true;
    const poll = () =>
      api.checkPermissions().then(
        (p) => live.on && setPermissions(p),
        () => undefined,
      );
    void poll();
    const timer = setInterval(poll, POLL_MS);
    return () => {
      live.on = false;
      clearInterval(timer);
    };
  }, [live]);
  return [permissions, setPermissions, () => live.on];
}

export function PermissionsStep({ next, back }: StepProps) {
  const [permissions, setPermissions, shown] = usePermissions();
  const [asking, setAsking] = useState<PermissionName | null>(null);
  const [error, setError] = useState<string | null>(null);
  const system = systemName(navigator.platform, navigator.userAgent);

  const ask = async (key: PermissionName) => {
    if (asking) return;
    setError(null);
    setAsking(key);
    try {
      const reply = await api.requestPermission(key);
      if (shown()) setPermissions(reply);
    } catch (e) {
      if (shown()) setError(errorText(e));
    } finally {
      if (shown()) setAsking(null);
    }
  };
  const skipping = permissions !== null && !permissions.hosts;

  return (
    <>
      <StepTitle title="Let Tamsel help" line={`${system} will ask you to confirm each one.`} />
      <ul className="tm-ob-perms">
        {PERMISSION_ROWS.map((row, i) => {
          const allowed = permissions?.[row.key] === true;
          return (
            <li key={row.key}>
              <Row index={i + 1} className="tm-ob-perm">
                <span className="tm-ob-perm-text">
                  <strong>{row.title}</strong>
                  <span className="tm-ob-point-line">{row.why}</span>
                </span>
                {allowed ? (
                  <button type="button" className="tm-ob-btn tm-ob-allow is-allowed" disabled aria-label={`${row.title}: allowed`}>
                    Allowed
                  </button>
                ) : (
                  <Button
                    className="tm-ob-allow"
                    disabled={asking !== null}
                    aria-label={`Allow ${row.title}`}
                    onClick={() => void ask(row.key)}
                  >
                    {asking === row.key ? "Asking…" : "Allow"}
                  </Button>
                )}
              </Row>
            </li>
          );
        })}
      </ul>
      <ErrorLine text={error} />
      <Footer>
        <Button disabled={asking !== null} onClick={back}>
          Back
        </Button>
        <Button look="primary" disabled={asking !== null} onClick={next}>
          {skipping ? "Skip for now" : "Continue"}
        </Button>
      </Footer>
    </>
  );
}
