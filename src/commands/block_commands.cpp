#include "commands/block_commands.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/try.hpp"
#include "base/uuid.hpp"
#include "commands/command_args.hpp"
#include "commands/frame.hpp"
#include "commands/unblock_reason.hpp"
#include "state/blocks.hpp"
#include "state/lock_ops.hpp"
#include "state/store.hpp"
#include "sync/api_client.hpp"
#include "sync/session.hpp"

namespace tamsel::commands {
namespace {

using state::Data;
using state::Instant;

Instant plus_minutes(Instant at, uint32_t minutes)
{
    return at + std::chrono::minutes(minutes);
}

// What phase 2 of ending early reads under the lock.
struct EndEarlyPlan {
    Instant now;
    std::vector<std::string> source_ids;
    // When the stretch began and the sources in force: what an end-early key belongs to.
    std::string block;
    bool signed_in = false;
    int64_t local_balance_cents = 0;
    uint32_t wait_minutes = 5;
};

// Nothing when the block in force is already ending.
Result<std::optional<EndEarlyPlan>> end_early_plan(const Data& data, Instant now)
{
    EndEarlyPlan plan;
    plan.now = now;
    auto window = state::block_window_at(data, plan.now);
    if (!window) return tl::unexpected(err_invalid("Nothing is blocked right now."));
    if (state::stretch_release_at(window->entries)) return std::optional<EndEarlyPlan>();
    plan.block = state::to_rfc3339(window->start);
    for (const auto& entry : window->entries) {
        plan.source_ids.push_back(entry.source_id);
        plan.block += ' ' + entry.source_id;
    }
    plan.signed_in = data.account.signed_in;
    plan.local_balance_cents = data.local_balance_cents;
    plan.wait_minutes = end_early_wait_minutes(data);
    return std::optional<EndEarlyPlan>(std::move(plan));
}

Result<std::optional<EndEarlyPlan>> read_end_early_plan(state::AppState& app)
{
    auto data = app.lock_data();
    return end_early_plan(*data, state::clock_now());
}

struct Charge {
    Instant wait_until;
    std::optional<int64_t> account_balance_cents;  // the server's balance when signed in
};

Error insufficient_balance()
{
    return command_error("insufficient_balance",
                         "Ending early costs $1. Top up your balance first.");
}

// The key of this block's early end, saved before the request goes out: every
// attempt for the block, after a lost reply or a restart too, sends the same key
// and is charged once; the next block gets a key of its own.
Result<std::string> end_early_key(state::AppState& app, const EndEarlyPlan& plan)
{
    auto data = app.lock_data();
    if (data->end_early_key && data->end_early_key->block == plan.block)
        return data->end_early_key->key;
    auto before = std::move(data->end_early_key);
    data->end_early_key = state::EndEarlyKey{new_uuid_v4(), plan.block};
    if (auto saved = state::write_state(app.data_dir(), *data); !saved) {
        data->end_early_key = std::move(before);
        return tl::unexpected(state::save_failed(saved.error()));
    }
    return data->end_early_key->key;
}

Result<Charge> charge_on_server(CommandContext& context, const EndEarlyPlan& plan,
                                const std::string& reason)
{
    auto token =
        TAMSEL_TRY(sync::require_token(sync::read_session_token(context.state.data_dir())));
    const std::string key = TAMSEL_TRY(end_early_key(context.state, plan));
    json::Value::Array ids;
    for (const auto& id : plan.source_ids) ids.emplace_back(id);
    json::Value body = json::Value::object();
    body.push("reason", reason);
    body.push("source_ids", json::Value(std::move(ids)));
    sync::ApiRequest request{.body = &body,
                             .method = sync::Method::Post,
                             .path = "/v1/blocks/end-early",
                             .token = token,
                             .idempotency_key = key};
    auto reply = sync::api_call<sync::EndEarlyResp>(context.api, request);
    if (!reply) return tl::unexpected(reply.error().to_error());
    // A wait the server wrote unreadably still ends the block, after the local wait.
    Instant wait_until =
        state::parse_instant(reply->wait_until).value_or(plus_minutes(plan.now, plan.wait_minutes));
    return Charge{wait_until, reply->balance_cents};
}

// Records the early end of every source not ended yet; the first record appended
// carries the cost. The server learns of it through the request itself, so nothing
// is queued.
void apply_end_early(Data& data, Instant then, const EndEarlyPlan& plan, const Charge& paid,
                     const std::string& reason)
{
    std::string then_text = state::to_rfc3339(then);
    std::string wait_text = state::to_rfc3339(paid.wait_until);
    bool appended = false;
    for (const auto& source_id : plan.source_ids) {
        bool ended =
            std::any_of(data.block_ends.begin(), data.block_ends.end(),
                        [&](const state::BlockEnd& end) { return end.source_id == source_id; });
        if (ended) continue;
        data.block_ends.push_back(state::BlockEnd{
            .id = new_uuid_v4(),
            .source_id = source_id,
            .reason = reason,
            .cost_cents = appended ? 0 : END_EARLY_COST_CENTS,
            .ended_at = then_text,
            .wait_until = wait_text,
            .updated_at = then_text,
        });
        appended = true;
    }
    if (paid.account_balance_cents) {
        data.account.balance_cents = *paid.account_balance_cents;
    } else if (appended) {
        data.local_balance_cents -= END_EARLY_COST_CENTS;
    }
    data.streak = 0;
    data.end_early_key.reset();
}

// Marks a transaction that found the block already ending: nothing is kept.
constexpr std::string_view ALREADY_ENDING = "already_ending";

// Signed out there is no request to wait for: the balance is read and spent under
// one lock, so two calls can never both spend the same dollar. A call that finds
// the block already ending (another call ended it meanwhile) saves, emits and
// requests nothing, and answers the current Snapshot.
Reply end_early_locally(CommandContext& context, const std::string& reason)
{
    Reply ended = run_in_transaction(context, [&](Data& data, Instant then) -> Result<void> {
        auto local = TAMSEL_TRY(end_early_plan(data, then));
        if (!local) return tl::unexpected(command_error(std::string(ALREADY_ENDING), ""));
        if (local->local_balance_cents < END_EARLY_COST_CENTS)
            return tl::unexpected(insufficient_balance());
        apply_end_early(data, then, *local, Charge{plus_minutes(then, local->wait_minutes), {}},
                        reason);
        return {};
    });
    if (!ended && ended.error().code == ALREADY_ENDING) return current_snapshot_text(context.state);
    return ended;
}

}  // namespace

uint32_t end_early_wait_minutes(const Data& data)
{
    uint32_t wait = data.settings.end_early_wait_min;
    return wait == 5 || wait == 10 || wait == 20 ? wait : 5;
}

Reply start_quick_block(CommandContext& context, const json::Value& args)
{
    uint32_t minutes = TAMSEL_TRY(Args("start_quick_block", args).whole_number("minutes"));
    // The block windows after the change follow from those the change looked at,
    // and the Snapshot takes them rather than working them out again.
    std::vector<state::BlockWindow> block_windows;
    return run_in_transaction(
        context,
        [&](Data& data, Instant now) -> Result<void> {
            block_windows = TAMSEL_TRY(state::start_quick_block_with_windows(data, now, minutes));
            return {};
        },
        [&](state::AppState& app, const Data& data, Instant now) {
            return state::build_snapshot(app, data, now, block_windows);
        });
}

Reply extend_block(CommandContext& context, const json::Value& args)
{
    uint32_t minutes = TAMSEL_TRY(Args("extend_block", args).whole_number("minutes"));
    return run_in_transaction(context, [&](Data& data, Instant now) {
        return state::extend_quick_block(data, now, minutes);
    });
}

Reply end_block_early(CommandContext& context, const json::Value& args)
{
    std::string reason = TAMSEL_TRY(Args("end_block_early", args).text("reason"));
    reason = TAMSEL_TRY(check_reason(reason));
    auto plan = TAMSEL_TRY(read_end_early_plan(context.state));
    if (!plan) return current_snapshot_text(context.state);
    if (!plan->signed_in) return end_early_locally(context, reason);

    // One charge per block: a second call waits for the request in flight and then
    // finds the block ending, as if it had come after.
    std::lock_guard one_request(context.state.end_early_request);
    plan = TAMSEL_TRY(read_end_early_plan(context.state));
    if (!plan) return current_snapshot_text(context.state);
    if (!plan->signed_in) return end_early_locally(context, reason);
    Charge paid = TAMSEL_TRY(charge_on_server(context, *plan, reason));
    return run_in_transaction(context, [&](Data& data, Instant then) -> Result<void> {
        apply_end_early(data, then, *plan, paid, reason);
        return {};
    });
}

}  // namespace tamsel::commands
