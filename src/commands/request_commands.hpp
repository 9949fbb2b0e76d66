#pragma once

// The page commands that file and withdraw unblock requests. A request opens 3
// days after it is filed; what an open request lifts is the engine's business
// (state/forever.hpp). These commands only make and cancel the records.

#include <chrono>

#include "base/json_value.hpp"
#include "commands/command.hpp"

namespace tamsel::commands {

inline constexpr std::chrono::seconds UNBLOCK_WAIT{3 * 86400};

// {kind, domain, reason}: files a request for a site blocked forever ("own") or
// a site of the adult-site list ("adult").
Reply request_unblock(CommandContext& context, const json::Value& args);
// {id}: withdraws a request; an unknown or already cancelled one changes nothing.
Reply cancel_request(CommandContext& context, const json::Value& args);

}  // namespace tamsel::commands
