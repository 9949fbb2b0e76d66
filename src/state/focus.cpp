/*
 * Runs the single focus-or-break timer kept in Data::focus: starting, pausing, resuming,
 * lengthening and ending it. A running timer keeps its end as RFC 3339 text in ends_at, and a
 * paused one keeps its seconds left in paused_remaining; focus_seconds_left reads whichever
 * applies. Ending a focus run files a history record, queues it as a change, marks its task done
 * on a "done" outcome and leaves a recap in last_session. Ending a break restores the recap set
 * aside when the break began. All instant arithmetic saturates and clamps to the writable range.
 */
#include "state/focus.hpp"

#include <algorithm>
#include <limits>

#include "base/uuid.hpp"
#include "state/change_queue.hpp"
#include "state/data.hpp"
#include "state/lock_ops.hpp"
#include "state/task_ops.hpp"

namespace tamsel::state {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int64_t MAX_I64 = std::numeric_limits<int64_t>::max();
constexpr int64_t MIN_I64 = std::numeric_limits<int64_t>::min();

// The instants an RFC 3339 text can hold, in milliseconds since the epoch.
const int64_t EARLIEST_MS =
    Instant{date::sys_days{date::year{0} / 1 / 1}}.time_since_epoch().count();
// The last millisecond of 9999-12-31.
const int64_t LATEST_MS =
    (Instant{date::sys_days{date::year{9999} / 12 / 31}} + std::chrono::hours{24} - milliseconds{1})
        .time_since_epoch()
        .count();

int64_t add_saturated(int64_t a, int64_t b)
{
    int64_t sum = 0;
    // On overflow the sign of b shows the direction: MAX_I64 + 5 gives MAX_I64.
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? MAX_I64 : MIN_I64;
    return sum;
}

int64_t sub_saturated(int64_t a, int64_t b)
{
    int64_t diff = 0;
    // a - b can only overflow upward when b is negative.
    if (__builtin_sub_overflow(a, b, &diff)) return b < 0 ? MAX_I64 : MIN_I64;
    return diff;
}

int64_t minutes_to_seconds(uint32_t minutes)
{
    // Widened before multiplying, so even the largest uint32 minute count fits.
    return static_cast<int64_t>(minutes) * 60;
}

std::vector<std::string> category_apps(const Data& data, const std::optional<std::string>& category)
{
    // A task without a category takes the "general" entry. A category with no entry gets no apps.
    auto it = data.settings.task_apps.find(category ? *category : "general");
    if (it == data.settings.task_apps.end()) return {};
    return it->second;
}

// The recap a break ends with when it kept none.
LastSession blank_recap()
{
    return LastSession{"",   std::string(RUN_KIND_BREAK), std::nullopt, std::nullopt, "done", 0, "",
                       false};
}

void end_focus_session(Data& data, Instant now, FocusRun run, std::string_view outcome)
{
    int64_t left = focus_seconds_left(run, now);
    int64_t total = std::max<int64_t>(run.total_sec, 0);
    // Example: total 1500 s with 300 s left gives 1200 s focused, or 20 minutes. An unreadable
    // ends_at leaves 0 s left, so the whole run counts as focused.
    int64_t focused = std::clamp<int64_t>(sub_saturated(run.total_sec, left), 0, total);
    bool done = outcome == "done";

    // If started_at does not parse, the planned end is counted from now instead.
    Instant started = parse_instant(run.started_at).value_or(now);
    FocusSessionRecord record;
    record.id = run.session_id;
    record.task_id = run.task_id;
    record.task_title = run.task_title;
    record.category = run.category;
    record.started_at = run.started_at;
    record.planned_end_at = to_rfc3339(instant_after_seconds(started, run.total_sec));
    record.ended_at = to_rfc3339(now);
    // Rounds down to whole minutes and caps at the uint32 maximum.
    record.focus_minutes = static_cast<uint32_t>(
        std::min<int64_t>(focused / 60, std::numeric_limits<uint32_t>::max()));
    record.lock_id = run.lock_id;
    record.drift_count = run.drift_count;
    record.done = done;
    record.updated_at = to_rfc3339(now);
    // Queued before the record is moved into the history, because the move empties it.
    queue_change(data, "focus_session", record.id, focus_session_record_to_value(record),
                 record.updated_at, false);
    data.focus_history.push_back(std::move(record));

    if (done && run.task_id) {
        auto it = std::find_if(data.tasks.begin(), data.tasks.end(), [&](const Task& t) {
            // Only a task not yet done is rewritten.
            return t.id == *run.task_id && t.status != "done";
        });
        if (it != data.tasks.end()) {
            Task task = *it;
            task.status = "done";
            upsert_task(data, std::move(task));
        }
    }

    // The recap carries seconds focused rather than minutes, and whether a lock was attached.
    data.last_session = LastSession{run.session_id,  std::string(RUN_KIND_FOCUS), run.task_id,
                                    run.task_title,  std::string(outcome),        focused,
                                    to_rfc3339(now), run.lock_id.has_value()};
}

}  // namespace

Instant instant_after_seconds(Instant t, int64_t secs)
{
    int64_t ms = 0;
    // Each step saturates and the result is then clamped. A secs value too large to multiply ends
    // at LATEST_MS.
    if (__builtin_mul_overflow(secs, int64_t{1000}, &ms)) ms = secs > 0 ? MAX_I64 : MIN_I64;
    int64_t sum = add_saturated(t.time_since_epoch().count(), ms);
    return Instant{milliseconds{std::clamp(sum, EARLIEST_MS, LATEST_MS)}};
}

int64_t focus_seconds_left(const FocusRun& run, Instant now)
{
    // A paused run answers its stored seconds without reading ends_at or now.
    if (run.paused_remaining) return *run.paused_remaining;
    auto ends = parse_instant(run.ends_at);
    if (!ends) return 0;
    int64_t left_ms =
        sub_saturated(ends->time_since_epoch().count(), now.time_since_epoch().count());
    // Truncates: 1999 ms left gives 1 s, and a passed end gives 0.
    return std::max<int64_t>(left_ms / 1000, 0);
}

Instant focus_ends_at(const FocusRun& run, Instant now)
{
    return instant_after_seconds(now, focus_seconds_left(run, now));
}

FocusRun new_focus_run(Instant now, std::string_view kind, std::optional<std::string> task_id,
                       std::optional<std::string> task_title, std::optional<std::string> category,
                       uint32_t minutes, std::optional<std::string> lock_id,
                       std::vector<std::string> on_task_apps)
{
    FocusRun run;
    run.session_id = new_uuid_v4();
    run.kind = std::string(kind);
    run.task_id = std::move(task_id);
    run.task_title = std::move(task_title);
    run.category = std::move(category);
    // A zero-minute request becomes one minute, so a run never starts with a zero total.
    run.total_sec = minutes_to_seconds(std::max<uint32_t>(minutes, 1));
    run.started_at = to_rfc3339(now);
    run.ends_at = to_rfc3339(instant_after_seconds(now, run.total_sec));
    run.lock_id = std::move(lock_id);
    run.on_task_apps = std::move(on_task_apps);
    return run;
}

void begin_focus(Data& data, Instant now, const Task& task, uint32_t minutes,
                 bool block_distractions)
{
    // A running break ends here too, and its restored recap is cleared on the next line.
    if (data.focus) end_focus(data, now, "notdone");
    data.last_session.reset();
    auto apps = category_apps(data, task.category);

    std::optional<std::string> lock_id;
    if (block_distractions) {
        Instant end = instant_after_seconds(now, minutes_to_seconds(minutes));
        // An active focus-kind lock is pushed to the new end instead of opening a second lock.
        if (auto running = active_lock_of_kind(data, RUN_KIND_FOCUS, now)) {
            extend_lock(data, now, running->id, end);
            lock_id = running->id;
        } else {
            lock_id = add_lock(data, now, std::string(RUN_KIND_FOCUS), now, end);
        }
    }
    data.focus = new_focus_run(now, RUN_KIND_FOCUS, task.id, task.title, task.category, minutes,
                               std::move(lock_id), std::move(apps));
}

void end_focus(Data& data, Instant now, std::string_view outcome)
{
    if (!data.focus) return;
    FocusRun run = std::move(*data.focus);
    // data.focus is emptied before the history and task updates below run.
    data.focus.reset();
    if (run.kind == RUN_KIND_BREAK) {
        // A break that set aside no recap ends with a blank "done" recap.
        LastSession recap = run.after ? std::move(*run.after) : blank_recap();
        recap.session_id = run.session_id;
        recap.kind = std::string(RUN_KIND_BREAK);
        recap.ended_at = to_rfc3339(now);
        data.last_session = std::move(recap);
        return;
    }
    end_focus_session(data, now, std::move(run), outcome);
}

void pause_focus_run(Data& data, Instant now)
{
    // Pausing an already paused run keeps the first remaining value.
    if (!data.focus || data.focus->paused_remaining) return;
    data.focus->paused_remaining = focus_seconds_left(*data.focus, now);
}

void resume_focus_run(Data& data, Instant now)
{
    if (!data.focus) return;
    FocusRun& run = *data.focus;
    if (run.paused_remaining) {
        run.ends_at = to_rfc3339(instant_after_seconds(now, *run.paused_remaining));
        run.paused_remaining.reset();
    }
    // Also runs for a run that was not paused, re-extending the lock to the current end.
    if (run.lock_id) extend_lock(data, now, *run.lock_id, focus_ends_at(run, now));
}

void add_focus_run_time(Data& data, Instant now, uint32_t minutes)
{
    if (!data.focus) return;
    FocusRun& run = *data.focus;
    int64_t added = minutes_to_seconds(minutes);
    run.total_sec = add_saturated(run.total_sec, added);
    // A paused run grows its remaining seconds; a running one moves ends_at later by the same
    // amount.
    if (run.paused_remaining)
        run.paused_remaining = add_saturated(*run.paused_remaining, added);
    else
        run.ends_at = to_rfc3339(instant_after_seconds(focus_ends_at(run, now), added));
    if (run.lock_id) extend_lock(data, now, *run.lock_id, focus_ends_at(run, now));
}

void begin_break(Data& data, Instant now, uint32_t minutes)
{
    // Ending a focus run here puts its recap into last_session, which the next line then sets
    // aside as the break's after, so the break ends by showing that focus recap.
    if (data.focus && data.focus->kind == RUN_KIND_FOCUS) end_focus(data, now, "notdone");
    std::optional<LastSession> after = std::move(data.last_session);
    data.last_session.reset();
    data.focus = new_focus_run(now, RUN_KIND_BREAK, std::nullopt, std::nullopt, std::nullopt,
                               minutes, std::nullopt, {});
    data.focus->after = std::move(after);
}

}  // namespace tamsel::state
