/*
 * Records of a focus session or break: the run in progress, the recap kept after one ends, and the
 * history entry of a finished focus session. Each type has a field table below that names its JSON
 * keys and marks some of them Required. The record helpers read and write the types through these
 * tables. A break's FocusRun nests a LastSession in `after`, so the recap it replaced can be put
 * back when the break ends.
 */
#pragma once

// The running focus session or break, the recap of the last session, and the
// history of finished sessions. The rules that start and end sessions live elsewhere.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_value.hpp"
#include "base/record.hpp"
#include "base/result.hpp"

namespace tamsel::state {

// The recap of the session that ended last; a break keeps a copy of it in FocusRun::after and
// restores it when the break ends.
struct LastSession {
    std::string session_id;
    std::string kind;  // "focus" or "break"
    std::optional<std::string> task_id;
    std::optional<std::string> task_title;
    std::string outcome;  // "done", "notdone" or "timeup"
    int64_t focused_sec = 0;
    std::string ended_at;
    bool blocked = false;

    bool operator==(const LastSession&) const = default;
};

// The session or break in progress; while paused, the seconds left sit in paused_remaining and
// ends_at keeps its old text.
struct FocusRun {
    std::string session_id;
    std::string kind;  // "focus" or "break"
    std::optional<std::string> task_id;
    std::optional<std::string> task_title;
    std::optional<std::string> category;
    // Planned length in seconds, at least 60 for a new run since minutes is raised to 1; a stored
    // value may be damaged, even negative.
    int64_t total_sec = 0;
    std::string started_at;
    // RFC 3339 text; when it is unreadable, focus_seconds_left gives 0 seconds left.
    std::string ends_at;
    // Present exactly while paused.
    std::optional<int64_t> paused_remaining;
    // The focus lock covering the session when blocking; resume and add-time lengthen it, and
    // ending the session leaves it in place.
    std::optional<std::string> lock_id;
    std::vector<std::string> on_task_apps;
    uint32_t drift_count = 0;
    // For a break: the recap to restore when it ends.
    std::optional<LastSession> after;

    bool operator==(const FocusRun&) const = default;
};

// The history entry of a focus session, written when the session ends and queued for upload.
struct FocusSessionRecord {
    std::string id;
    std::optional<std::string> task_id;
    std::optional<std::string> task_title;
    std::optional<std::string> category;
    std::string started_at;
    std::string planned_end_at;
    std::optional<std::string> ended_at;
    uint32_t focus_minutes = 0;
    std::optional<std::string> lock_id;
    uint32_t drift_count = 0;
    bool done = false;
    std::string updated_at;

    bool operator==(const FocusSessionRecord&) const = default;
};

// Fails, through the Result, when `v` does not fit the field table of FocusSessionRecord.
[[nodiscard]] inline Result<FocusSessionRecord> read_focus_session_record(const json::Value& v)
{
    return record::from_value<FocusSessionRecord>(v);
}
inline json::Value focus_session_record_to_value(const FocusSessionRecord& r)
{
    return record::to_value(r);
}

}  // namespace tamsel::state

namespace tamsel::record {

template <>
struct Record<state::LastSession> {
    using S = state::LastSession;
    static constexpr std::string_view name = "LastSession";
    // JSON keys match the member names; task_id and task_title may be absent, all others are
    // Required.
    static constexpr auto fields = std::make_tuple(
        field("session_id", &S::session_id, Rule::Required),
        field("kind", &S::kind, Rule::Required), field("task_id", &S::task_id),
        field("task_title", &S::task_title), field("outcome", &S::outcome, Rule::Required),
        field("focused_sec", &S::focused_sec, Rule::Required),
        field("ended_at", &S::ended_at, Rule::Required),
        field("blocked", &S::blocked, Rule::Required));
};

template <>
struct Record<state::FocusRun> {
    using S = state::FocusRun;
    static constexpr std::string_view name = "FocusRun";
    // Only task_id, task_title, category, paused_remaining, lock_id and after carry no Required
    // rule.
    static constexpr auto fields = std::make_tuple(
        field("session_id", &S::session_id, Rule::Required),
        field("kind", &S::kind, Rule::Required), field("task_id", &S::task_id),
        field("task_title", &S::task_title), field("category", &S::category),
        field("total_sec", &S::total_sec, Rule::Required),
        field("started_at", &S::started_at, Rule::Required),
        field("ends_at", &S::ends_at, Rule::Required),
        field("paused_remaining", &S::paused_remaining), field("lock_id", &S::lock_id),
        field("on_task_apps", &S::on_task_apps, Rule::Required),
        field("drift_count", &S::drift_count, Rule::Required), field("after", &S::after));
};

template <>
struct Record<state::FocusSessionRecord> {
    using S = state::FocusSessionRecord;
    static constexpr std::string_view name = "FocusSessionRecord";
    // Unlike FocusRun's table, drift_count carries no Required rule here, and neither does done.
    static constexpr auto fields = std::make_tuple(
        field("id", &S::id, Rule::Required), field("task_id", &S::task_id),
        field("task_title", &S::task_title), field("category", &S::category),
        field("started_at", &S::started_at, Rule::Required),
        field("planned_end_at", &S::planned_end_at, Rule::Required),
        field("ended_at", &S::ended_at), field("focus_minutes", &S::focus_minutes, Rule::Required),
        field("lock_id", &S::lock_id), field("drift_count", &S::drift_count),
        field("done", &S::done), field("updated_at", &S::updated_at, Rule::Required));
};

}  // namespace tamsel::record
