/*
 * Handles the account commands. Register and login build a JSON body and post it through sign_in,
 * which calls the account server and passes the reply to the after-sign-in step. Balance and
 * top-up first get a session token through signed_in_token. get_balance writes the server's
 * balance in a transaction only when it differs from the stored one. top_up checks the amount
 * before any request and passes the checkout link to open_in_browser, which opens only the links
 * that is_openable_link allows.
 */
#include "commands/account_commands.hpp"

#include <algorithm>

#include "base/record.hpp"
#include "base/text_case.hpp"
#include "base/try.hpp"
#include "commands/block_running.hpp"
#include "commands/command_args.hpp"
#include "commands/command_error.hpp"
#include "commands/frame.hpp"
#include "state/transaction.hpp"
#include "sync/session.hpp"
#include "sync/sign_in.hpp"
#include "sync/sync_pass.hpp"

namespace tamsel::commands {

namespace {

// Wraps an API failure as the command's error, so a handler can return it straight away as a
// failed Reply.
Result<std::string> api_error(sync::ApiError error)
{
    return tl::unexpected(error.to_error());
}

// Signs in through `path` with the body and runs the after-sign-in step.
Reply sign_in(CommandContext& context, std::string_view path, const json::Value& body)
{
    // The token is left empty because a sign-in request is made before there is a session.
    sync::ApiRequest request{
        .body = &body, .method = sync::Method::Post, .path = path, .token = {}};
    auto auth = sync::api_call<sync::AuthResp>(context.api, request);
    if (!auth) return api_error(std::move(auth).error());
    return sync::after_sign_in(sync_context(context), *auth);
}

std::string email_of(const std::string& typed)
{
    return to_lower(trim_space(typed));
}

// The token of a signed-in account, or "Sign in to do this.".
Result<std::string> signed_in_token(CommandContext& context)
{
    // Needs both the signed-in flag (read under the state lock) and a token read from the data
    // directory; if either is missing, the answer is the same not-signed-in error.
    if (!context.state.lock_data()->account.signed_in) return tl::unexpected(err_not_signed_in());
    auto token = sync::read_session_token(context.state.data_dir());
    if (!token) return tl::unexpected(err_not_signed_in());
    return *token;
}

bool is_loopback_http(std::string_view base)
{
    for (std::string_view host : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
        if (base.starts_with(host)) {
            std::string_view rest = base.substr(host.size());
            if (rest.empty() || rest.front() == ':' || rest.front() == '/') return true;
        }
    }
    return false;
}

}  // namespace

Reply register_account(CommandContext& context, const json::Value& args)
{
    Args in("register", args);
    auto name = TAMSEL_TRY(in.optional_text("name"));
    std::string email = email_of(TAMSEL_TRY(in.text("email")));
    std::string password = TAMSEL_TRY(in.text("password"));
    // Register only needs an '@' and a non-empty password; login below only needs both fields
    // non-empty. Both checks run before any request.
    if (email.find('@') == std::string::npos || password.empty())
        return tl::unexpected(err_invalid("Enter your email and a password."));
    json::Value body = json::Value::object();
    body.push("email", email);
    // A missing name is sent as an empty string; a given one is trimmed.
    body.push("name", std::string(trim_space(name.value_or(""))));
    body.push("password", password);
    return sign_in(context, "/v1/auth/register", body);
}

Reply login(CommandContext& context, const json::Value& args)
{
    Args in("login", args);
    std::string email = email_of(TAMSEL_TRY(in.text("email")));
    std::string password = TAMSEL_TRY(in.text("password"));
    if (email.empty() || password.empty())
        return tl::unexpected(err_invalid("Enter your email and password."));
    json::Value body = json::Value::object();
    body.push("email", email);
    body.push("password", password);
    return sign_in(context, "/v1/auth/login", body);
}

Reply logout(CommandContext& context, const json::Value&)
{
    // Checked before anything is forgotten, so signing out never happens while a block runs.
    if (is_block_running(context.state))
        return tl::unexpected(
            command_error("block_running", "You can sign out when the block ends."));
    sync::sign_out(context.state);
    return sync::refresh_pages(context.state, context.events);
}

Reply get_balance(CommandContext& context, const json::Value&)
{
    std::string token = TAMSEL_TRY(signed_in_token(context));
    sync::ApiRequest request{
        .body = nullptr, .method = sync::Method::Get, .path = "/v1/balance", .token = token};
    auto ledger = sync::api_call<sync::BalanceLedger>(context.api, request);
    if (!ledger) return api_error(std::move(ledger).error());
    // The stored balance is compared under the lock, and a transaction is opened only when it
    // differs. The balance is copied out so the lambda reads a plain value.
    if (context.state.lock_data()->account.balance_cents != ledger->balance_cents) {
        int64_t balance = ledger->balance_cents;
        Reply stored = run_in_transaction(context, [&](state::Data& data, state::Instant) {
            data.account.balance_cents = balance;
            return Result<void>();
        });
        if (!stored) return stored;
    }
    // The answer is the whole ledger from the server, whether or not anything was stored.
    return record::to_compact_text(*ledger);
}

Reply top_up(CommandContext& context, const json::Value& args)
{
    // The amount is checked against TOP_UP_AMOUNTS before the token is read or the server is
    // asked; 15, for example, is refused without any request.
    uint32_t amount = TAMSEL_TRY(Args("top_up", args).whole_number("amount_usd"));
    if (std::find(std::begin(TOP_UP_AMOUNTS), std::end(TOP_UP_AMOUNTS), amount) ==
        std::end(TOP_UP_AMOUNTS))
        return tl::unexpected(err_invalid("Top up $5, $10, $20 or $50."));
    std::string token = TAMSEL_TRY(signed_in_token(context));
    json::Value body = json::Value::object();
    body.push("amount_usd", amount);
    sync::ApiRequest request{.body = &body,
                             .method = sync::Method::Post,
                             .path = "/v1/balance/checkout",
                             .token = token};
    auto checkout = sync::api_call<sync::UrlResp>(context.api, request);
    if (!checkout) return api_error(std::move(checkout).error());
    TAMSEL_TRY(open_in_browser(context, checkout->url));
    // The text "null" is the JSON answer for a command that returns no value.
    return std::string("null");
}

Reply sync_now(CommandContext& context, const json::Value&)
{
    TAMSEL_TRY(sync::sync_once(sync_context(context)));
    return current_snapshot_text(context.state);
}

bool is_openable_link(std::string_view url, std::string_view api_base_url)
{
    if (url.starts_with("https://")) return true;
    return url.starts_with("http://") && is_loopback_http(api_base_url);
}

Result<void> open_in_browser(CommandContext& context, const std::string& url)
{
    // A link from the server reaches the desktop's opener, which would start
    // whatever its scheme names: only web links go there.
    if (!is_openable_link(url, context.api.base_url()))
        return tl::unexpected(err_invalid("Checkout returned a bad link."));
    // A context without a link opener gets an error rather than a silent success.
    if (context.links == nullptr)
        return tl::unexpected(err_invalid("Couldn't open the browser (no browser here)."));
    auto opened = context.links->open_link(url);
    if (!opened)
        return tl::unexpected(
            err_invalid(fmt::format("Couldn't open the browser ({}).", opened.error().message)));
    return {};
}

}  // namespace tamsel::commands
