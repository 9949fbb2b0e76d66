// Sites blocked for good: the adult list, the user's own sites with their
// requests, and a field that blocks one more forever.
import { plural } from "../../format";
import { api } from "../../shared";
import { BackHeader, Row } from "../blocks";
import { usePanel } from "../screen";
import { DomainField } from "./DomainField";
import { GAMBLING_SITE_EXAMPLE, requestFor, requestLine } from "./listRules";
import "./day.css";
import "./lists.css";

export function Forever() {
  const panel = usePanel();
  const { lifetime, unblock_requests: requests } = panel.snapshot;
  const adultRequests = requests.filter((r) => r.kind === "adult").length;

  return (
    <div className="tm-forever">
      <BackHeader title="Blocked forever" />
      <section className="tm-card">
        <Row
          title="Adult sites"
          value={adultRequests ? `Always on · ${plural(adultRequests, "request")}` : "Always on"}
          onOpen={() => panel.go("adult")}
        />
        {lifetime.map((block) => {
          const request = requestFor(requests, "own", block.domain);
          return (
            <Row
              key={block.id}
              title={block.domain}
              sub={request ? requestLine(request) : undefined}
              onOpen={() => panel.go("unblock_request", { domain: block.domain, request_kind: "own" })}
            />
          );
        })}
      </section>
      <DomainField
        label="Add a site to block forever"
        placeholder="Add a site to block forever"
        example={GAMBLING_SITE_EXAMPLE}
        isListed={(domain) => lifetime.some((b) => b.domain === domain)}
        add={(domain) => api.addLifetime(domain)}
      />
    </div>
  );
}
