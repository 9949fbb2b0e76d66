/*
 * Edits the blocked-site list and the lifetime blocks, and searches the adult-site list. Typed
 * domains are normalised by require_domain before the transaction. Inside it, the *_at helpers
 * change Data: settings edits call touch_settings, and a new lifetime block queues a lifetime
 * change. Switching a site goes through check_blocked_sites_kept first, so a refused switch
 * changes nothing. The search only reads Data under its lock and answers with a JSON array instead
 * of a Snapshot.
 */
#include "commands/site_commands.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/json_writer.hpp"
#include "base/try.hpp"
#include "base/uuid.hpp"
#include "commands/adult_search.hpp"
#include "commands/block_running.hpp"
#include "commands/command_args.hpp"
#include "commands/command_error.hpp"
#include "commands/frame.hpp"
#include "state/change_queue.hpp"
#include "state/settings_ops.hpp"
#include "state/site_domain.hpp"

namespace tamsel::commands {
namespace {

using state::BlockedSite;
using state::Data;
using state::Instant;

// Matches the stored domain exactly, so callers pass a normalised domain. The pointer points into
// the list and is valid only until the list changes.
BlockedSite* find_site(Data& data, std::string_view domain)
{
    auto& sites = data.settings.sites;
    auto found = std::find_if(sites.begin(), sites.end(),
                              [&](const BlockedSite& site) { return site.domain == domain; });
    return found == sites.end() ? nullptr : &*found;
}

Result<void> set_site_on_at(Data& data, Instant now, std::string_view key, bool on)
{
    BlockedSite* site = find_site(data, key);
    if (site == nullptr) return tl::unexpected(err_invalid("That site isn't on the list."));
    // Setting the value a site already has changes nothing and calls no touch_settings.
    if (site->on == on) return {};
    // The check needs the whole list as it would be after the switch, so a copy is changed first.
    // The same index works because the copy keeps the order.
    std::vector<BlockedSite> after = data.settings.sites;
    after[static_cast<size_t>(site - data.settings.sites.data())].on = on;
    if (auto kept = check_blocked_sites_kept(data, now, after); !kept) return kept;
    // The site is switched only after the check passes, so a refusal leaves it as it was.
    site->on = on;
    state::touch_settings(data);
    return {};
}

// Adding a domain already on the list switches it on and keeps its old group and name; a new
// domain is appended, switched on.
void add_site_at(Data& data, Instant, const std::string& domain, const std::string& group)
{
    if (BlockedSite* site = find_site(data, domain))
        site->on = true;
    else
        data.settings.sites.push_back(state::new_blocked_site(domain, group, true));
    state::touch_settings(data);
}

void add_lifetime_at(Data& data, Instant now, const std::string& domain)
{
    bool blocked = std::any_of(data.lifetime.begin(), data.lifetime.end(),
                               [&](const state::LifetimeBlock& b) { return b.domain == domain; });
    // A domain already blocked forever is left alone, so repeating the command queues nothing.
    if (blocked) return;
    // The block is confirmed at `now`, and that stamp is also the queued change's stamp.
    state::LifetimeBlock block{new_uuid_v4(), domain, state::to_rfc3339(now)};
    state::queue_change(data, "lifetime", block.id, state::lifetime_block_to_value(block),
                        block.confirmed_at, false);
    data.lifetime.push_back(std::move(block));
}

std::string texts_to_json(const std::vector<std::string>& texts)
{
    json::Value::Array items(texts.begin(), texts.end());
    return json::to_compact(json::Value(std::move(items)));
}

}  // namespace

Result<std::string> require_domain(std::string_view typed)
{
    // The normalised form is what gets stored; when normalising gives nothing, the error shows an
    // example site.
    if (auto domain = state::normalize_domain(typed)) return std::move(*domain);
    return tl::unexpected(
        err_invalid(fmt::format("Enter a site like {}.", state::EXAMPLE_SITE_DOMAIN)));
}

Result<void> check_site_group(std::string_view group)
{
    // Only these three group keys are accepted.
    if (group == "social" || group == "news" || group == "shopping") return {};
    return tl::unexpected(err_invalid("Sites go in Social media, News or Shopping."));
}

Reply set_site_on(CommandContext& context, const json::Value& args)
{
    Args read("set_site_on", args);
    std::string typed = TAMSEL_TRY(read.text("domain"));
    bool on = TAMSEL_TRY(read.yes_no("on"));
    // A text that does not normalise is looked up as given.
    std::string key = state::normalize_domain(typed).value_or(typed);
    // Fails with invalid when the key is not on the list, because set_site_on_at never adds a
    // site.
    return run_in_transaction(
        context, [&](Data& data, Instant now) { return set_site_on_at(data, now, key, on); });
}

Reply add_site(CommandContext& context, const json::Value& args)
{
    Args read("add_site", args);
    std::string typed = TAMSEL_TRY(read.text("domain"));
    std::string group = TAMSEL_TRY(read.text("group"));
    std::string domain = TAMSEL_TRY(require_domain(typed));
    // Domain and group are both checked before the transaction, so a bad group fails before the
    // state lock is taken.
    if (auto checked = check_site_group(group); !checked) return tl::unexpected(checked.error());
    return run_in_transaction(context, [&](Data& data, Instant now) -> Result<void> {
        add_site_at(data, now, domain, group);
        return {};
    });
}

Reply add_lifetime(CommandContext& context, const json::Value& args)
{
    std::string typed = TAMSEL_TRY(Args("add_lifetime", args).text("domain"));
    std::string domain = TAMSEL_TRY(require_domain(typed));
    return run_in_transaction(context, [&](Data& data, Instant now) -> Result<void> {
        add_lifetime_at(data, now, domain);
        return {};
    });
}

Reply search_adult_list(CommandContext& context, const json::Value& args)
{
    std::string query = TAMSEL_TRY(Args("search_adult_list", args).text("query"));
    std::vector<std::string> found;
    {
        // Data stays locked only while searching; the JSON is written after the lock is released.
        auto data = context.state.lock_data();
        found = search_adult_domains(data->adult_domains, query);
    }
    // Answers a JSON array of domain strings, not a Snapshot, and emits no event.
    return texts_to_json(found);
}

}  // namespace tamsel::commands
