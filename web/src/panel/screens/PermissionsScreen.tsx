// Permissions: what Tamsel may do on this computer, and asking for what is missing.
import { api } from "../../shared";
import { BackHeader, Card, Row } from "../blocks";
import { usePanel } from "../screen";
import { PERMISSION_ROWS } from "./settingsRules";
import { usePermissions } from "./usePermissions";
import "./day.css";
import "./settings.css";

export function PermissionsScreen() {
  const panel = usePanel();
  const [permissions, setPermissions] = usePermissions();

  return (
    <div className="tm-settings">
      <BackHeader title="Permissions" />
      {permissions ? (
        <Card>
          {PERMISSION_ROWS.map((row) => (
            <Row
              key={row.key}
              title={row.title}
              sub={row.sub}
              right={
                permissions[row.key] ? (
                  <span className="tm-row-value">On</span>
                ) : (
                  <button
                    type="button"
                    className="tm-secondary tm-btn"
                    aria-label={`Allow ${row.title}`}
                    onClick={() =>
                      void panel.run(() => api.requestPermission(row.key), { then: (answer) => setPermissions(answer) })
                    }
                  >
                    Allow
                  </button>
                )
              }
            />
          ))}
        </Card>
      ) : (
        <p className="tm-muted">Checking…</p>
      )}
    </div>
  );
}
