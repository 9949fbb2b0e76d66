#pragma once

// The page command that replaces the user's settings.

#include <vector>

#include "base/json_value.hpp"
#include "base/result.hpp"
#include "commands/command.hpp"
#include "state/settings.hpp"

namespace tamsel::commands {

// Checks the values the rest of the program relies on, in order: check-in
// interval, chime hours, end-early wait, block warning, site groups. The first
// failure is the error (`invalid` with its message).
[[nodiscard]] Result<void> check_settings(const state::Settings& settings);

// The site list as stored: every domain normalised (a site whose domain does not
// normalise is dropped), a blank name replaced by the domain's display name, and
// a later site with the domain of an earlier one dropped. Order is kept.
std::vector<state::BlockedSite> clean_sites(std::vector<state::BlockedSite> sites);

// {settings: Settings}: replaces the whole settings record.
Reply update_settings(CommandContext& context, const json::Value& args);

}  // namespace tamsel::commands
