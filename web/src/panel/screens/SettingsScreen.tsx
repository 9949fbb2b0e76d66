// Settings: every setting's current value, each row opening its screen, and quitting.
import { clockOfTime, money, plural } from "../../format";
import { api } from "../../shared";
import { Card, Row } from "../blocks";
import type { RouteName } from "../routes";
import { usePanel } from "../screen";
import { hourText, permissionsValue } from "./settingsRules";
import { usePermissions } from "./usePermissions";
import "./day.css";
import "./settings.css";

export function SettingsScreen() {
  const panel = usePanel();
  const { snapshot } = panel;
  const [permissions] = usePermissions();
  const { nudges, chime } = snapshot.settings;
  const account = snapshot.account;
  const stretch = snapshot.block_stretch;
  const open = (route: RouteName) => () => panel.go(route, { back: "settings" });
  const alarmsOn = snapshot.alarms.filter((a) => a.enabled).length;

  return (
    <div className="tm-settings">
      <header className="tm-screen-head">
        <h1>Settings</h1>
      </header>
      <div className="tm-settings-grid">
        <div>
          <Card>
            <Row
              title="Stay-on-task nudges"
              value={nudges.enabled ? `Every ${nudges.checkin_min} min` : "Off"}
              onOpen={open("nudges")}
            />
            <Row
              title="Read with me"
              value={nudges.read_with_me ? "On" : "Reads a line aloud with you"}
              onOpen={open("read_with_me")}
            />
            <Row
              title="Hourly chime"
              value={chime.enabled ? `${hourText(chime.from)} – ${hourText(chime.to)}` : "Off"}
              onOpen={open("chime")}
            />
          </Card>
          <Card>
            <Row
              title="Account"
              value={account.signed_in ? account.email || "Signed in" : "Not signed in"}
              onOpen={open("account")}
            />
          </Card>
          <button
            type="button"
            className={`tm-plain-button tm-btn${stretch ? " is-off" : ""}`}
            aria-disabled={stretch ? true : undefined}
            onClick={() => {
              if (!stretch) void panel.run(() => api.quitApp());
            }}
          >
            {stretch ? `Quit is off until ${clockOfTime(stretch.ending_at ?? stretch.ends_at)}` : "Quit Tamsel"}
          </button>
          {snapshot.dry_run && (
            <p className="tm-muted">Test mode: blocks are logged, not written to the hosts file.</p>
          )}
        </div>
        <div>
          <Card>
            <Row
              title="Blocked forever"
              value={`${plural(snapshot.lifetime.length, "site")} · adult sites on`}
              onOpen={open("forever")}
            />
            <Row title="Alarms" value={alarmsOn ? `${alarmsOn} on` : "None set"} onOpen={open("alarms")} />
          </Card>
          <Card>
            <Row
              title="Balance"
              value={`${money(account.balance_cents)} · top up from $5`}
              onOpen={open("balance")}
            />
            <Row
              title="Ending early"
              value={`$1 · ${snapshot.settings.end_early_wait_min} min wait`}
              onOpen={open("ending_early")}
            />
            <Row title="Permissions" value={permissionsValue(permissions)} onOpen={open("permissions")} />
          </Card>
        </div>
      </div>
    </div>
  );
}
