// What every block blocks: the sites of one group, each switched on or off, and
// a field that adds one.
import { useState } from "react";
import { SITE_GROUPS } from "../../format";
import { api, type BlockedSite } from "../../shared";
import { BackHeader, SegmentedTabs, Switch } from "../blocks";
import { usePanel } from "../screen";
import { siteName } from "./dayRules";
import { DomainField } from "./DomainField";
import { siteAvatar, VIDEO_SITE_EXAMPLE } from "./listRules";
import "./day.css";
import "./lists.css";

type GroupId = (typeof SITE_GROUPS)[number]["id"];

export function Sites() {
  const panel = usePanel();
  const sites = panel.snapshot.settings.sites;
  // Ending early is the one way out of a running block: the sites it holds stay on.
  const blockRunning = panel.snapshot.block_stretch !== null;
  const [group, setGroup] = useState<GroupId>("social");
  const shown = sites.filter((s) => s.group === group);

  return (
    <div className="tm-sites">
      <BackHeader
        title="What's blocked"
        right={<SegmentedTabs label="Groups" options={SITE_GROUPS} value={group} onChange={setGroup} />}
      />
      <section className="tm-card">
        {shown.length === 0 && <p className="tm-muted">No sites in this group yet.</p>}
        {shown.map((site) => (
          <SiteRow key={site.domain} site={site} locked={blockRunning && site.on} />
        ))}
      </section>
      <DomainField
        label="Add a site"
        placeholder={`Add a site, e.g. ${VIDEO_SITE_EXAMPLE}`}
        example={VIDEO_SITE_EXAMPLE}
        isListed={(domain) => sites.some((s) => s.domain === domain)}
        add={(domain) => api.addSite(domain, group)}
      />
    </div>
  );
}

function SiteRow({ site, locked }: { site: BlockedSite; locked: boolean }) {
  const panel = usePanel();
  const name = siteName(site);
  const avatar = siteAvatar(name, site.domain);
  const reason = `${name} stays blocked until the block ends.`;
  return (
    <div className={`tm-row tm-site${locked ? " is-locked" : ""}`}>
      <span className="tm-avatar" style={{ background: avatar.colour }} aria-hidden="true">
        {avatar.letter}
      </span>
      <span className="tm-row-text">
        <span className="tm-row-title">{name}</span>
        <span className="tm-row-sub">{site.domain}</span>
        {locked && <span className="tm-row-sub tm-site-reason">{reason}</span>}
      </span>
      <Switch
        on={site.on}
        label={locked ? `${name} is blocked until the block ends` : `Block ${name}`}
        disabled={locked}
        onChange={(on) => void panel.run(() => api.setSiteOn(site.domain, on))}
      />
    </div>
  );
}
