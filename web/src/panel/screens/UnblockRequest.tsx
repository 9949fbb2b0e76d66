// Asking to open a site blocked forever or a site of the adult list; with a
// request filed, when it opens and a way to cancel it.
import { useEffect, useState } from "react";
import { shortDate, UNBLOCK_WAIT_DAYS } from "../../format";
import { api, type UnblockKind, type UnblockRequest as Request } from "../../shared";
import { BackHeader, ReasonField, Row } from "../blocks";
import { usePanel } from "../screen";
import { useClock } from "../tickStore";
import { useShake } from "../shake";
import { requestFor } from "./listRules";
import "./day.css";
import "./lists.css";

const SHAKE_MS = 420;
const DAY_MS = 86400000;

export function UnblockRequest() {
  const panel = usePanel();
  const domain = panel.route.params.domain ?? "";
  const kind: UnblockKind = panel.route.params.request_kind === "adult" ? "adult" : "own";
  const request = requestFor(panel.snapshot.unblock_requests, kind, domain);

  return (
    <div className="tm-unblock">
      <BackHeader title={domain} />
      {request ? <Filed request={request} /> : <Ask kind={kind} domain={domain} />}
    </div>
  );
}

function Filed({ request }: { request: Request }) {
  const panel = usePanel();
  useEffect(() => panel.setAction(null));
  return (
    <>
      <p className="tm-opens">
        <ClockIcon /> Opens {shortDate(request.opens_at)}
      </p>
      <section className="tm-card">
        <p className="tm-label">Your reason</p>
        <p className="tm-reason">{request.reason}</p>
      </section>
      <Row
        title="Cancel request"
        onOpen={() => void panel.run(() => api.cancelRequest(request.id), { then: () => panel.back() })}
      />
    </>
  );
}

function Ask({ kind, domain }: { kind: UnblockKind; domain: string }) {
  const panel = usePanel();
  const [reason, setReason] = useState("");
  const [tried, setTried] = useState(false);
  const [shake, startShake] = useShake(SHAKE_MS);
  const adult = kind === "adult";
  const label = adult ? "Ask to allow" : "Ask to unblock";
  const hasReason = reason.trim() !== "";
  const opens = useClock((tick) => shortDate(new Date(tick.nowMs + UNBLOCK_WAIT_DAYS * DAY_MS)));

  const submit = () => {
    if (!hasReason) {
      setTried(true);
      startShake();
      return;
    }
    void panel.run(() => api.requestUnblock(kind, domain, reason.trim()), { then: () => panel.back() });
  };

  useEffect(() => {
    panel.setAction({ label, ariaLabel: `${label} ${domain}`, icon: "check", shake, busy: panel.busy, onPress: submit });
  });

  const hintIsError = tried && !hasReason;
  const hint = hasReason ? "Saved with the request." : tried ? "Add a reason first" : "Required.";
  return (
    <>
      <h1 className="tm-unblock-title">{adult ? `Allow ${domain}?` : `Unblock ${domain}?`}</h1>
      <p className="tm-muted">
        {adult
          ? `It opens on ${opens}, ${UNBLOCK_WAIT_DAYS} days from now, after we check it. Your reason is saved with the request.`
          : `It opens on ${opens}, ${UNBLOCK_WAIT_DAYS} days from now. Your reason is saved with the request.`}
      </p>
      <ReasonField
        id="tm-req-why"
        label="Why do you need it?"
        placeholder="One line, e.g. a work site"
        value={reason}
        hint={hint}
        isError={hintIsError}
        onChange={setReason}
        onSubmit={submit}
      />
    </>
  );
}

function ClockIcon() {
  return (
    <svg viewBox="0 0 24 24" width={16} height={16} aria-hidden="true" className="tm-opens-icon">
      <circle cx={12} cy={12} r={9} fill="none" stroke="currentColor" strokeWidth={2} />
      <path d="M12 7v5l3 2" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" />
    </svg>
  );
}
