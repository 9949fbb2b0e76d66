/*
 * Carries out what follows a successful sign-in. queue_everything feeds every record collection
 * through Uploads. Uploads notes the kind and id of each change already queued and appends changes
 * only for the other records. after_sign_in stores the session and updates the account under the
 * state lock, then syncs and refreshes outside it.
 */
#include "sync/sign_in.hpp"

#include <set>
#include <utility>

#include "base/log.hpp"
#include "base/record.hpp"
#include "state/store.hpp"
#include "sync/apply_reply.hpp"
#include "sync/session.hpp"
#include "sync/sync_pass.hpp"

namespace tamsel::sync {

namespace {

// Appends to the queue, leaving alone the records that already had a change queued.
class Uploads {
public:
    explicit Uploads(state::Data& data) : data_(data)
    {
        // The set is built once from the queue as it stands, so a change already pending for a
        // record keeps its place and content.
        for (const auto& c : data.pending) queued_.emplace(c.kind, c.id);
    }

    template <typename R>
    void add(std::string_view kind, const std::string& id, const R& record,
             const std::string& updated_at)
    {
        if (queued_.count({std::string(kind), id}) != 0) return;
        data_.pending.push_back(
            state::Change{std::string(kind), id, record::to_value(record), updated_at, false});
    }

    template <typename R>
    void add_all(std::string_view kind, const std::vector<R>& records)
    {
        for (const auto& r : records) add(kind, r.id, r, r.updated_at);
    }

private:
    state::Data& data_;
    std::set<std::pair<std::string, std::string>> queued_;
};

}  // namespace

void queue_everything(state::Data& data)
{
    Uploads uploads(data);
    uploads.add_all("list", data.lists);
    uploads.add_all("task", data.tasks.list());
    uploads.add_all("schedule", data.schedules.list());
    uploads.add_all("lock", data.locks.list());
    for (const auto& block : data.lifetime)
        uploads.add("lifetime", block.id, block, block.confirmed_at);
    uploads.add_all("unblock_request", data.unblock_requests);
    uploads.add_all("alarm", data.alarms);
    uploads.add("settings", "settings", data.settings, data.settings.updated_at);
    uploads.add_all("focus_session", data.focus_history.list());
    for (const auto& plan : data.day_plans)
        uploads.add("day_plan", plan.date, plan, state::stamp_or_now(plan.planned_at));
}

Result<std::string> after_sign_in(const SyncContext& context, const AuthResp& auth)
{
    // The session is stored before any state is touched, so a failed write leaves the account as
    // it was.
    if (auto stored = Session(context.state.data_dir()).store(auth.token); !stored)
        return fail("invalid",
                    fmt::format("Couldn't save your session ({}).", stored.error().message));
    {
        auto data = context.state.lock_data();
        // Signing in as a different user drops the cursor, which makes the line below queue every
        // local record for the new user.
        if (data->account.user_id && *data->account.user_id != auth.user.id)
            data->account.sync_since.reset();
        data->account.signed_in = true;
        apply_user(*data, auth.user);
        if (!data->account.sync_since) queue_everything(*data);
        state::save_state(context.state.data_dir(), *data);
    }
    // Runs after the lock is released, because set_online, sync_once and refresh_pages take state
    // locks themselves.
    set_online(context.state, true);
    if (auto synced = sync_once(context); !synced)
        log::warn(log::TARGET_SYNC, "first sync after sign-in failed: {}", synced.error().text());
    return refresh_pages(context.state, context.events);
}

}  // namespace tamsel::sync
