#pragma once

// The Snapshot: the one view of the state that the pages get. Derived, never
// stored: built from AppState, Data and the corrected `now` while the state lock
// is held, then written as JSON after the lock is released.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_value.hpp"
#include "base/record.hpp"
#include "state/blocks.hpp"
#include "state/corrected_clock.hpp"
#include "state/data.hpp"
#include "state/planner.hpp"

namespace tamsel::state {

class AppState;

struct Account {
    bool signed_in = false;
    std::optional<std::string> email;
    std::optional<std::string> name;
    // The account's balance when signed in, else the local balance.
    int64_t balance_cents = 0;
    std::optional<std::string> last_sync_at;
    bool online = false;

    bool operator==(const Account&) const = default;
};

// The block window in force at now.
struct BlockStretch {
    std::string starts_at;
    std::string ends_at;
    std::vector<std::string> labels;
    std::vector<std::string> source_ids;
    std::vector<std::string> domains;
    // Set only when every block of the stretch was ended early.
    std::optional<std::string> ending_at;

    bool operator==(const BlockStretch&) const = default;
};

// The running session or break with its live countdown.
struct FocusState {
    std::string session_id;
    std::string kind;
    std::optional<std::string> task_id;
    std::optional<std::string> task_title;
    std::string started_at;
    // While paused: now plus the paused seconds, so it moves with now.
    std::string ends_at;
    int64_t total_sec = 0;
    int64_t remaining_sec = 0;
    bool paused = false;
    std::optional<std::string> lock_id;
    std::vector<std::string> on_task_apps;

    bool operator==(const FocusState&) const = default;
};

struct Snapshot {
    std::string now;
    std::string today;
    Account account;
    bool onboarding_done = false;
    Settings settings;
    std::vector<TaskList> lists;
    // In page order. Usually the stored list itself, already in that order: then
    // the Snapshot shares it, and with it the text kept for it.
    SharedList<Task> tasks;
    std::optional<std::string> next_task_id;
    std::vector<Schedule> schedules;
    std::vector<Lock> locks;
    std::vector<ActiveBlock> active_blocks;
    std::optional<BlockStretch> block_stretch;
    std::optional<NextBlock> next_block;
    std::vector<LifetimeBlock> lifetime;
    std::vector<UnblockRequest> unblock_requests;
    bool adult_list_on = true;
    std::vector<Alarm> alarms;
    std::optional<FocusState> focus;
    std::optional<LastSession> last_session;
    std::optional<DayPlan> day_plan_today;
    std::vector<Suggestion> planner_suggestions;
    Yesterday yesterday;
    uint32_t streak = 0;
    bool presenting = false;
    bool dry_run = false;

    bool operator==(const Snapshot&) const = default;
};

// Builds the view of `data` at `now`. Requires: the caller holds the state lock
// (`data` is the locked Data or the copy just swapped in); the timer lock is
// taken briefly inside to read `online`.
Snapshot build_snapshot(AppState& state, const Data& data, Instant now);
// The same, given block_windows(data, now) already worked out by the change.
Snapshot build_snapshot(AppState& state, const Data& data, Instant now,
                        const std::vector<BlockWindow>& windows);

// The Snapshot as compact JSON text, every key in its order, absent values as null.
std::string write_snapshot(const Snapshot& snapshot);
json::Value snapshot_to_value(const Snapshot& snapshot);
json::Value string_list_to_value(const std::vector<std::string>& list);

// Takes the state lock, reads the corrected clock, builds the view and releases the
// lock. Requires: the state lock is not held by the caller.
Snapshot current_snapshot(AppState& state);

}  // namespace tamsel::state

namespace tamsel::record {

template <>
struct Record<state::Account> {
    using S = state::Account;
    static constexpr std::string_view name = "Account";
    static constexpr auto fields =
        std::make_tuple(field("signed_in", &S::signed_in), field("email", &S::email),
                        field("name", &S::name), field("balance_cents", &S::balance_cents),
                        field("last_sync_at", &S::last_sync_at), field("online", &S::online));
};

template <>
struct Record<state::ActiveBlock> {
    using S = state::ActiveBlock;
    static constexpr std::string_view name = "ActiveBlock";
    static constexpr auto fields = std::make_tuple(
        field("source_id", &S::source_id), field("kind", &S::kind), field("label", &S::label),
        field("starts_at", &S::starts_at), field("ends_at", &S::ends_at));
};

template <>
struct Record<state::NextBlock> {
    using S = state::NextBlock;
    static constexpr std::string_view name = "NextBlock";
    static constexpr auto fields =
        std::make_tuple(field("label", &S::label), field("starts_at", &S::starts_at),
                        field("ends_at", &S::ends_at));
};

template <>
struct Record<state::BlockStretch> {
    using S = state::BlockStretch;
    static constexpr std::string_view name = "BlockStretch";
    static constexpr auto fields =
        std::make_tuple(field("starts_at", &S::starts_at), field("ends_at", &S::ends_at),
                        field("labels", &S::labels), field("source_ids", &S::source_ids),
                        field("domains", &S::domains), field("ending_at", &S::ending_at));
};

template <>
struct Record<state::FocusState> {
    using S = state::FocusState;
    static constexpr std::string_view name = "FocusState";
    static constexpr auto fields = std::make_tuple(
        field("session_id", &S::session_id), field("kind", &S::kind), field("task_id", &S::task_id),
        field("task_title", &S::task_title), field("started_at", &S::started_at),
        field("ends_at", &S::ends_at), field("total_sec", &S::total_sec),
        field("remaining_sec", &S::remaining_sec), field("paused", &S::paused),
        field("lock_id", &S::lock_id), field("on_task_apps", &S::on_task_apps));
};

template <>
struct Record<state::Snapshot> {
    using S = state::Snapshot;
    static constexpr std::string_view name = "Snapshot";
    static constexpr auto fields = std::make_tuple(
        field("now", &S::now), field("today", &S::today), field("account", &S::account),
        field("onboarding_done", &S::onboarding_done), field("settings", &S::settings),
        field("lists", &S::lists), field("tasks", &S::tasks),
        field("next_task_id", &S::next_task_id), field("schedules", &S::schedules),
        field("locks", &S::locks), field("active_blocks", &S::active_blocks),
        field("block_stretch", &S::block_stretch), field("next_block", &S::next_block),
        field("lifetime", &S::lifetime), field("unblock_requests", &S::unblock_requests),
        field("adult_list_on", &S::adult_list_on), field("alarms", &S::alarms),
        field("focus", &S::focus), field("last_session", &S::last_session),
        field("day_plan_today", &S::day_plan_today),
        field("planner_suggestions", &S::planner_suggestions), field("yesterday", &S::yesterday),
        field("streak", &S::streak), field("presenting", &S::presenting),
        field("dry_run", &S::dry_run));
};

}  // namespace tamsel::record
