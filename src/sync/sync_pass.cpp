/*
 * Runs one sync pass against the account server. sync_once takes a single-flight flag on AppState,
 * copies the device id, pending queue and cursor under the state lock, and posts them to /v1/sync.
 * It commits the reply through state::commit_change, and PassGuard then clears the flag and stamps
 * the sync timers. After a good reply the user is refreshed, a heartbeat is sent and the pages get
 * a new snapshot. on_sync_failure sorts failures into offline, unauthorized and the rest.
 */
#include "sync/sync_pass.hpp"

#include "base/log.hpp"
#include "base/record.hpp"
#include "state/clock_sleep.hpp"
#include "state/snapshot.hpp"
#include "state/store.hpp"
#include "state/transaction.hpp"
#include "sync/apply_reply.hpp"
#include "sync/session.hpp"

namespace tamsel::sync {

namespace {

using namespace std::chrono_literals;

// With the default busy_limit of 30 seconds, a waiting pass checks the flag about 300 times before
// it gives up.
constexpr auto BUSY_POLL = 100ms;

Error sign_in_to_sync()
{
    return Error{"not_signed_in", "Sign in to sync."};
}

// Takes the single-flight flag, waiting for a running pass up to the limit on
// the program's clock.
Result<void> begin_pass(const SyncContext& context)
{
    auto began = state::monotonic_now();
    for (;;) {
        bool expected = false;
        // The exchange succeeds only while the flag is false, so of two passes that start together
        // exactly one proceeds and the other polls.
        if (context.state.sync_running.compare_exchange_strong(expected, true,
                                                               std::memory_order_acq_rel))
            return {};
        const auto now = state::monotonic_now();
        if (now - began > context.busy_limit) return fail("offline", "Sync is taking too long.");
        state::sleep_until(now + BUSY_POLL);
    }
}

// The closing step of every pass that began, whatever its outcome.
class PassGuard {
public:
    explicit PassGuard(state::AppState& state) : state_(state) {}
    // Clears the flag first, then records when the pass ended and resets wanted_since.
    ~PassGuard()
    {
        state_.sync_running.store(false, std::memory_order_release);
        auto timers = state_.lock_sync_timers();
        timers->last_sync = state::monotonic_now();
        timers->wanted_since.reset();
    }
    PassGuard(const PassGuard&) = delete;
    PassGuard& operator=(const PassGuard&) = delete;

private:
    state::AppState& state_;
};

// What the request needs, copied under the state lock.
struct Outgoing {
    std::string device_id;
    std::vector<state::Change> sent;
    std::optional<std::string> since;
};

Result<Outgoing> read_outgoing(state::AppState& state)
{
    auto data = state.lock_data();
    if (!data->account.signed_in) return fail(sign_in_to_sync());
    // The copy in sent is what apply_sync_reply later receives as this pass's changes; anything
    // queued while the request is out is not part of it.
    return Outgoing{data->device_id, data->pending, data->account.sync_since};
}

json::Value sync_body(const Outgoing& out)
{
    json::Value::Array changes;
    changes.reserve(out.sent.size());
    for (const auto& change : out.sent) changes.push_back(record::to_value(change));
    json::Value body = json::Value::object();
    body.push("changes", json::Value(std::move(changes)));
    body.push("device_id", out.device_id);
    body.push("since", out.since ? json::Value(*out.since) : json::Value());
    body.push("today", state::format_day(state::local_day(state::clock_now())));
    return body;
}

// Changes from other devices are committed like a command's: a block that arrives
// reaches the hosts file at once, not at the engine's next tick.
Result<void> apply_reply(const SyncContext& context, const Outgoing& out, const SyncResp& reply)
{
    set_online(context.state, true);
    // The clock correction changes only when server_time parses; the cursor below stores the raw
    // text either way.
    if (auto server_time = state::parse_instant(reply.server_time))
        state::set_clock_correction(context.state, *server_time);
    std::vector<std::string> notices;
    auto applied = state::commit_change(
        context.state, [&](state::Data& data, state::Instant now) -> Result<void> {
            notices = apply_sync_reply(data, out.sent, reply.changes, reply.rejected);
            data.account.sync_since = reply.server_time;
            data.account.last_sync_at = state::to_rfc3339(now);
            return {};
        });
    if (!applied) return applied;
    // Notifications go out only after commit_change has succeeded.
    for (const auto& notice : notices) context.notifier.notify("A change didn't sync", notice, {});
    return {};
}

void refresh_user(const SyncContext& context, std::string_view token)
{
    ApiRequest request{.body = nullptr, .method = Method::Get, .path = "/v1/me", .token = token};
    // A failed profile fetch is only logged; the pass still succeeds.
    auto user = api_call<User>(context.api, request);
    if (!user) {
        log::debug(log::TARGET_SYNC, "/v1/me failed: {}", user.error().text());
        return;
    }
    auto data = context.state.lock_data();
    apply_user(*data, *user);
    state::save_state(context.state.data_dir(), *data);
}

void send_heartbeat(const SyncContext& context, std::string_view token,
                    const std::string& device_id)
{
    json::Value body = json::Value::object();
    body.push("app_version", APP_VERSION);
    body.push("device_id", device_id);
    body.push("name", context.device_name ? context.device_name() : host_device_name());
    body.push("platform", HEARTBEAT_PLATFORM);
    // A dry run reports protection as fine, whatever hosts_ok says.
    body.push("protection_ok", context.state.dry_run() || context.state.hosts_ok.load());
    ApiRequest request{.body = &body,
                       .method = Method::Post,
                       .path = "/v1/devices/heartbeat",
                       .token = token};
    auto reply = api_call<json::Value>(context.api, request);
    if (!reply) log::debug(log::TARGET_SYNC, "heartbeat failed: {}", reply.error().text());
}

Error on_sync_failure(const SyncContext& context, const ApiError& error)
{
    if (error.code == "offline") {
        // Pages are refreshed only when the reachability flag actually flips, so repeated offline
        // passes emit nothing.
        if (set_online(context.state, false)) refresh_pages(context.state, context.events);
    } else if (error.status == 401) {
        // sign_out takes the state lock itself, so it runs before lock_data here; the error is
        // recorded on the account it has just reset.
        sign_out(context.state);
        context.state.lock_data()->last_error = error.text();
        refresh_pages(context.state, context.events);
    } else {
        // Reaches state.json with the next save.
        context.state.lock_data()->last_error = error.text();
    }
    return error.to_error();
}

}  // namespace

bool set_online(state::AppState& state, bool online)
{
    auto timers = state.lock_sync_timers();
    // Returns true only when the value changes: false to true gives true, true to true gives
    // false.
    bool changed = timers->online != online;
    timers->online = online;
    return changed;
}

std::string refresh_pages(state::AppState& state, platform::EventSink& events)
{
    std::string text = state::write_snapshot(state::current_snapshot(state));
    events.emit("state_changed", text);
    return text;
}

Result<void> sync_once(const SyncContext& context)
{
    if (auto began = begin_pass(context); !began) return began;
    // The guard is built only after the flag was taken, so a pass that gave up waiting never
    // clears another pass's flag.
    PassGuard guard(context.state);

    // The token is read from the session file on each pass, so a sign-out between passes takes
    // effect at once.
    auto token = read_session_token(context.state.data_dir());
    if (!token) return fail(sign_in_to_sync());
    auto outgoing = read_outgoing(context.state);
    if (!outgoing) return tl::unexpected(outgoing.error());

    json::Value body = sync_body(*outgoing);
    ApiRequest request{
        .body = &body, .method = Method::Post, .path = "/v1/sync", .token = *token};
    auto reply = api_call<SyncResp>(context.api, request);
    if (!reply) return tl::unexpected(on_sync_failure(context, reply.error()));

    if (auto applied = apply_reply(context, *outgoing, *reply); !applied) return applied;
    // Profile refresh and heartbeat run only after the reply is committed, and their failures do
    // not fail the pass.
    refresh_user(context, *token);
    send_heartbeat(context, *token, outgoing->device_id);
    refresh_pages(context.state, context.events);
    return {};
}

}  // namespace tamsel::sync
