/*
 * Replaces the settings record in three stages. Values are checked and the site list cleaned
 * outside the transaction. Under the lock, check_blocked_sites_kept tests the new sites against
 * the stored Data. Only then are the settings swapped and touch_settings called. A refusal before
 * the transaction leaves state untouched, and a refusal inside it discards the change.
 */
#include "commands/settings_commands.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "base/text_case.hpp"
#include "base/try.hpp"
#include "commands/block_running.hpp"
#include "commands/command_args.hpp"
#include "commands/command_error.hpp"
#include "commands/frame.hpp"
#include "commands/site_commands.hpp"
#include "state/settings_ops.hpp"
#include "state/site_domain.hpp"
#include "state/time_of_day.hpp"

namespace tamsel::commands {

Result<void> check_settings(const state::Settings& settings)
{
    // Only the listed intervals are accepted; 25, for example, fails even though it lies between
    // 10 and 30.
    const uint32_t checkin = settings.nudges.checkin_min;
    if (checkin != 10 && checkin != 15 && checkin != 20 && checkin != 30)
        return tl::unexpected(err_invalid("Check-ins run every 10, 15, 20 or 30 minutes."));
    // Only the form of the chime hours is checked here; no order between from and to is required.
    if (!state::parse_time(settings.chime.from) || !state::parse_time(settings.chime.to))
        return tl::unexpected(err_invalid("Chime hours must look like 08:00."));
    const uint32_t wait = settings.end_early_wait_min;
    if (wait != 5 && wait != 10 && wait != 20)
        return tl::unexpected(err_invalid("The wait is 5, 10 or 20 minutes."));
    if (settings.block_warning_min > 120)
        return tl::unexpected(err_invalid("Warn at most 2 hours before a block."));
    // Groups are checked before the sites are cleaned, so a site that cleaning would drop for its
    // domain can still fail the whole update with a bad group.
    for (const auto& site : settings.sites)
        if (auto group = check_site_group(site.group); !group) return group;
    return {};
}

std::vector<state::BlockedSite> clean_sites(std::vector<state::BlockedSite> sites)
{
    std::vector<state::BlockedSite> kept;
    kept.reserve(sites.size());
    std::unordered_set<std::string> seen;
    for (auto& site : sites) {
        auto domain = state::normalize_domain(site.domain);
        // A domain that does not normalise, or one equal after normalising to an earlier site's
        // domain, is skipped; of two entries with the same domain, only the first keeps its name
        // and group.
        if (!domain || !seen.insert(*domain).second) continue;
        site.domain = std::move(*domain);
        if (trim_space(site.name).empty()) site.name = state::site_label(site.domain);
        kept.push_back(std::move(site));
    }
    return kept;
}

Reply update_settings(CommandContext& context, const json::Value& args)
{
    auto settings = TAMSEL_TRY(Args("update_settings", args).record<state::Settings>("settings"));
    if (auto checked = check_settings(settings); !checked) return tl::unexpected(checked.error());
    settings.sites = clean_sites(std::move(settings.sites));
    return run_in_transaction(context, [&](state::Data& data, state::Instant now) -> Result<void> {
        // Checked under the lock against the stored Data at `now`; a refusal returns before the
        // settings are replaced.
        if (auto kept = check_blocked_sites_kept(data, now, settings.sites); !kept) return kept;
        data.settings = settings;
        state::touch_settings(data);
        return {};
    });
}

}  // namespace tamsel::commands
