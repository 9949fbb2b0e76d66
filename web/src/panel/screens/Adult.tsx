// The adult-site list: what it is, the user's requests, and a search of the
// list that offers to ask about a site.
import { useEffect, useRef, useState } from "react";
import { UNBLOCK_WAIT_DAYS } from "../../format";
import { api } from "../../shared";
import { BackHeader, Card, Row } from "../blocks";
import { usePanel } from "../screen";
import { adultEnterTarget, adultListing, adultQuery, PLAIN_EXAMPLE, requestLine } from "./listRules";
import "./day.css";
import "./lists.css";

const SEARCH_DELAY_MS = 150;
const QUERY_MAX = 80;

interface Answer {
  query: string;
  results: string[];
  failed: boolean;
}

/**
 * The answer of the list search for the latest query: asked 150 ms after the
 * query last changed; an answer to an older query is dropped.
 */
function useAdultSearch(query: string): Answer | null {
  const [answer, setAnswer] = useState<Answer | null>(null);
  const latest = useRef(0);
  useEffect(() => {
    const asked = ++latest.current;
    if (!query) {
      setAnswer(null);
      return;
    }
    const keep = (results: string[], failed: boolean) => {
      if (asked === latest.current) setAnswer({ query, results, failed });
    };
    const timer = setTimeout(() => {
      api.searchAdultList(query).then(
        (results) => keep(Array.isArray(results) ? results : [], false),
        () => keep([], true),
      );
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [query]);
  return answer;
}

export function Adult() {
  const panel = usePanel();
  const requests = panel.snapshot.unblock_requests.filter((r) => r.kind === "adult");
  const [text, setText] = useState("");
  const query = adultQuery(text);
  const answer = useAdultSearch(query);
  const settled = answer !== null && answer.query === query;
  const failed = settled && answer.failed;
  const listing = adultListing(query, answer && !answer.failed ? answer.results : [], requests);
  // Until the answer to this query is in, only what already matches is listed.
  const ask = settled ? listing.ask : null;
  const noMatch = settled && !failed && listing.noMatch;

  const open = (domain: string) => panel.go("unblock_request", { domain, request_kind: "adult" });

  return (
    <div className="tm-adult">
      <BackHeader title="Adult sites" />
      <p className="tm-muted">
        Tamsel blocks thousands of adult sites for everyone. If a site is blocked by mistake, ask to allow it. We
        check it, and it opens after {UNBLOCK_WAIT_DAYS} days.
      </p>
      {requests.length > 0 && (
        <Card title="Your requests">
          {requests.map((r) => (
            <Row key={r.id} title={r.domain} sub={requestLine(r)} onOpen={() => open(r.domain)} />
          ))}
        </Card>
      )}
      <input
        className="tm-wide-field"
        type="search"
        maxLength={QUERY_MAX}
        aria-label="Find a site"
        placeholder="Find a site"
        autoComplete="off"
        spellCheck={false}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key !== "Enter") return;
          e.preventDefault();
          const target = adultEnterTarget({ ...listing, ask });
          if (target) open(target);
        }}
      />
      {!failed && (
        <div className="tm-adult-results" aria-label="Matches" role="group">
          {listing.rows.map((domain) => (
            <Row key={domain} title={domain} onOpen={() => open(domain)} />
          ))}
          {ask && <Row title={`Ask about ${ask}`} onOpen={() => open(ask)} />}
          {noMatch && <p className="tm-muted">No match. Type the full address, like {PLAIN_EXAMPLE}.</p>}
        </div>
      )}
    </div>
  );
}
