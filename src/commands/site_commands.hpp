#pragma once

// The page commands that change which sites are blocked: the sites timed blocks
// cover (the settings' site list), the sites blocked forever, and the lookup of
// the adult-site list. Also the checks of a typed site and of a site group that
// the request and settings commands share.

#include <string>
#include <string_view>

#include "base/json_value.hpp"
#include "base/result.hpp"
#include "commands/command.hpp"

namespace tamsel::commands {

// The bare domain of what the user typed (state::normalize_domain), else `invalid`
// "Enter a site like youtube.com.".
[[nodiscard]] Result<std::string> require_domain(std::string_view typed);

// "social", "news" or "shopping" exactly, else `invalid`
// "Sites go in Social media, News or Shopping.".
[[nodiscard]] Result<void> check_site_group(std::string_view group);

// {domain, on}: switches a listed site on or off.
Reply set_site_on(CommandContext& context, const json::Value& args);
// {domain, group}: adds a site that blocks cover, or switches a listed one on.
Reply add_site(CommandContext& context, const json::Value& args);
// {domain}: blocks a site forever.
Reply add_lifetime(CommandContext& context, const json::Value& args);
// {query}: up to 20 domains of the adult-site list holding the query, as a JSON
// array of texts. Reads under the state lock; changes, saves and emits nothing.
Reply search_adult_list(CommandContext& context, const json::Value& args);

}  // namespace tamsel::commands
