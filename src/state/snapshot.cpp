/*
 * Builds the Snapshot the pages read. It copies Data's lists, puts them in display order, keeps
 * only what is current at now, and adds views worked out from the block windows, the focus run and
 * the planner. build_snapshot depends on the caller holding the state lock and takes the timer
 * lock only to read the online flag. current_snapshot wraps it with the state lock and the
 * corrected clock. Both writers go through the Record field tables, so the text and the value
 * share one key order.
 */
#include "state/snapshot.hpp"

#include <algorithm>

#include "state/app_state.hpp"
#include "state/focus.hpp"
#include "state/forever.hpp"

namespace tamsel::state {

namespace {

// Locks that ended longer ago than this are no longer shown.
constexpr auto LOCKS_SHOWN_FOR = std::chrono::hours{24 * 7};

// A copy of the list in a stable order. Sorting pointers and copying once costs
// less than moving whole records around while sorting.
template <typename T, typename Less>
std::vector<T> sorted_copy(const std::vector<T>& list, Less less)
{
    // Pointers into the const list stay valid because nothing changes the list while it is sorted.
    // The stable sort keeps equal items in stored order.
    std::vector<const T*> order;
    order.reserve(list.size());
    for (const auto& item : list) order.push_back(&item);
    std::stable_sort(order.begin(), order.end(),
                     [&](const T* a, const T* b) { return less(*a, *b); });
    std::vector<T> out;
    out.reserve(list.size());
    for (const T* item : order) out.push_back(*item);
    return out;
}

bool task_before(const Task& a, const Task& b)
{
    // Tasks are ordered by sort_order, then by title. For example, (2,"b"), (1,"z"), (1,"a")
    // become (1,"a"), (1,"z"), (2,"b").
    if (a.sort_order != b.sort_order) return a.sort_order < b.sort_order;
    return a.title < b.title;
}

// Tasks are added at the end of the order, so the stored list is nearly always in
// page order already and is shared rather than copied.
SharedList<Task> in_page_order(const SharedList<Task>& tasks)
{
    // When the list is already in order, the same shared list is returned. Otherwise a sorted copy
    // becomes a new list.
    if (std::is_sorted(tasks.begin(), tasks.end(), task_before)) return tasks;
    return sorted_copy(tasks.list(), task_before);
}

Account account_of(const Data& data, bool online)
{
    const AccountData& a = data.account;
    // A signed-in user sees the account's balance; anyone else sees the local balance.
    return Account{a.signed_in,    a.email,
                   a.name,         a.signed_in ? a.balance_cents : data.local_balance_cents,
                   a.last_sync_at, online};
}

const std::string& first_slot_start(const Schedule& schedule)
{
    // The static empty string keeps the returned reference valid. Because it compares below any
    // non-empty text, schedules with no slots sort first.
    static const std::string none;
    return schedule.slots.empty() ? none : schedule.slots.front().start;
}

BlockStretch stretch_of(const BlockWindow& window, const Data& data)
{
    BlockStretch stretch;
    stretch.starts_at = to_rfc3339(window.start);
    stretch.ends_at = to_rfc3339(window.end);
    stretch.labels = block_labels(window.entries);
    stretch.source_ids.reserve(window.entries.size());
    for (const auto& entry : window.entries) stretch.source_ids.push_back(entry.source_id);
    stretch.domains = enabled_site_domains(data.settings.sites);
    // ending_at stays unset unless stretch_release_at gives an instant.
    if (auto release = stretch_release_at(window.entries)) stretch.ending_at = to_rfc3339(*release);
    return stretch;
}

FocusState focus_state_of(const FocusRun& run, Instant now)
{
    FocusState focus;
    focus.session_id = run.session_id;
    focus.kind = run.kind;
    focus.task_id = run.task_id;
    focus.task_title = run.task_title;
    focus.started_at = run.started_at;
    // A paused run's end is recomputed as now plus the paused seconds, so it moves as now
    // advances. A running run keeps its stored end.
    focus.ends_at = run.paused_remaining
                        ? to_rfc3339(instant_after_seconds(now, *run.paused_remaining))
                        : run.ends_at;
    focus.total_sec = run.total_sec;
    focus.remaining_sec = focus_seconds_left(run, now);
    focus.paused = run.paused_remaining.has_value();
    focus.lock_id = run.lock_id;
    focus.on_task_apps = run.on_task_apps;
    return focus;
}

}  // namespace

Snapshot build_snapshot(AppState& state, const Data& data, Instant now)
{
    return build_snapshot(state, data, now, block_windows(data, now));
}

Snapshot build_snapshot(AppState& state, const Data& data, Instant now,
                        const std::vector<BlockWindow>& windows)
{
    Snapshot s;
    // The returned guard is a temporary, so the timer lock is released at the end of this
    // statement.
    bool online = state.lock_sync_timers()->online;
    s.dry_run = state.dry_run();

    Day today = local_day(now);
    s.today = format_day(today);
    Instant week_ago = now - LOCKS_SHOWN_FOR;

    s.tasks = in_page_order(data.tasks);
    // The next task is the first one in page order whose status is not "done". It is none when
    // every task is done or there are no tasks.
    for (const auto& task : s.tasks) {
        if (task.status != "done") {
            s.next_task_id = task.id;
            break;
        }
    }

    s.now = to_rfc3339(now);
    s.account = account_of(data, online);
    s.onboarding_done = data.onboarding_done;
    s.settings = data.settings;
    s.lists = data.lists;

    s.schedules = data.schedules;
    // Schedules are ordered by the start text of their first slot, compared as text, then by id.
    std::stable_sort(s.schedules.begin(), s.schedules.end(),
                     [](const Schedule& a, const Schedule& b) {
                         const auto& sa = first_slot_start(a);
                         const auto& sb = first_slot_start(b);
                         if (sa != sb) return sa < sb;
                         return a.id < b.id;
                     });
    for (const auto& lock : data.locks) {
        auto ends = parse_instant(lock.ends_at);
        // A lock whose ends_at cannot be parsed is kept. Otherwise a lock that ended 8 days before
        // now is dropped, and one that ended 6 days before is kept.
        if (!ends || *ends > week_ago) s.locks.push_back(lock);
    }

    // active_blocks and block_stretch are filled only while a window covers now. next_block is
    // looked up either way.
    if (auto window = block_window_at(windows, now)) {
        s.active_blocks = active_blocks_at(window->entries, now);
        s.block_stretch = stretch_of(*window, data);
    }
    s.next_block = next_block(windows, now);

    s.lifetime = data.lifetime;
    // Only waiting requests are kept. They are shown newest first by created_at text, and ties
    // keep their stored order.
    for (const auto& request : data.unblock_requests)
        if (is_request_waiting(request, now)) s.unblock_requests.push_back(request);
    std::stable_sort(s.unblock_requests.begin(), s.unblock_requests.end(),
                     [](const UnblockRequest& a, const UnblockRequest& b) {
                         return a.created_at > b.created_at;
                     });
    s.alarms = sorted_copy(data.alarms, [](const Alarm& a, const Alarm& b) {
        if (a.time != b.time) return a.time < b.time;
        return a.id < b.id;
    });

    if (data.focus) s.focus = focus_state_of(*data.focus, now);
    s.last_session = data.last_session;
    // Today's plan is found by the formatted day text, while the suggestions take the Day value.
    s.day_plan_today = day_plan_for(data, s.today);

    s.planner_suggestions = plan_suggestions(data, today);

    s.yesterday = data.yesterday;
    s.streak = data.streak;
    s.presenting = data.presenting;
    s.adult_list_on = true;
    return s;
}

std::string write_snapshot(const Snapshot& snapshot)
{
    return record::to_compact_text(snapshot);
}

json::Value snapshot_to_value(const Snapshot& snapshot)
{
    return record::to_value(snapshot);
}

json::Value string_list_to_value(const std::vector<std::string>& list)
{
    return record::to_value(list);
}

Snapshot current_snapshot(AppState& state)
{
    // The guard holds the state lock until the function returns, so the clock read and the build
    // both happen under it.
    auto data = state.lock_data();
    return build_snapshot(state, *data, clock_now());
}

}  // namespace tamsel::state
