#pragma once

// The account commands: register, login and logout; the balance and its top-up
// through a web checkout; and sync_now. Requests to the account server run
// without the state lock; what they bring back is stored in a short transaction.

#include <string>
#include <string_view>

#include "base/json_value.hpp"
#include "base/result.hpp"
#include "commands/command.hpp"

namespace tamsel::commands {

// Allowed top-ups, in US dollars.
inline constexpr uint32_t TOP_UP_AMOUNTS[] = {5, 10, 20, 50};

// {name?, email, password} / {email, password}: sign in; answer the Snapshot
// after the first sync.
Reply register_account(CommandContext& context, const json::Value& args);
Reply login(CommandContext& context, const json::Value& args);
// Refused while a block runs; otherwise forgets the account locally.
Reply logout(CommandContext& context, const json::Value& args);
// The balance with its history; a changed balance is stored.
Reply get_balance(CommandContext& context, const json::Value& args);
// {amount_usd}: opens the server's checkout page; answers null.
Reply top_up(CommandContext& context, const json::Value& args);
// One sync pass; the Snapshot after it.
Reply sync_now(CommandContext& context, const json::Value& args);

// Whether a link from the account server may be opened: "https://" always;
// "http://" only while the server itself is reached over plain HTTP on this
// machine (a test server). Compared exactly, case-sensitive.
bool is_openable_link(std::string_view url, std::string_view api_base_url);

// Opens a checkout link in the browser: "invalid: Checkout returned a bad link."
// for a link that may not be opened, "invalid: Couldn't open the browser ({})."
// when the browser could not be started.
[[nodiscard]] Result<void> open_in_browser(CommandContext& context, const std::string& url);

}  // namespace tamsel::commands
