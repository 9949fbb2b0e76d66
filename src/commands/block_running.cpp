/*
 * Answers whether a block stretch is in force at the corrected clock time, and stops site-list
 * changes that would drop a blocked site while one is.
 */
#include "commands/block_running.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "commands/command_error.hpp"
#include "state/blocks.hpp"
#include "state/corrected_clock.hpp"
#include "state/data.hpp"

namespace tamsel::commands {

bool is_block_running(state::AppState& state)
{
    auto data = state.lock_data();
    return state::block_window_at(*data, state::clock_now()).has_value();
}

Result<void> check_blocked_sites_kept(const state::Data& data, state::Instant now,
                                      const std::vector<state::BlockedSite>& after)
{
    // With no stretch in force at now, every site-list change passes unchecked.
    if (!state::block_window_at(data, now)) return {};
    for (const auto& site : data.settings.sites) {
        // Sites already off may be removed or left off freely.
        if (!site.on) continue;
        const bool kept = std::any_of(after.begin(), after.end(), [&](const state::BlockedSite& s) {
            // A site counts as kept only when a site with the same domain is still on; its name
            // does not matter.
            return s.on && s.domain == site.domain;
        });
        if (!kept)
            return tl::unexpected(command_error(
                "block_running", fmt::format("{} stays blocked until the block ends.", site.name)));
    }
    return {};
}

}  // namespace tamsel::commands
