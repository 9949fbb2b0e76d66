/*
 * Turns the stored data over to a new local day. roll_over_day writes a DayRecord for each day
 * from the last rollover date up to yesterday, going back at most ROLLOVER_DAYS_BACK days, and
 * updates the streak from those records. It then copies yesterday's figures into data.yesterday,
 * clears schedule keeps whose day has passed, and prunes old lists. last_rollover_date is the only
 * state carried between calls, and it is set once the day's work is done.
 */
#include "engine/rollover.hpp"

#include <algorithm>
#include <chrono>

#include "engine/clock_text.hpp"
#include "state/blocks.hpp"
#include "state/change_queue.hpp"
#include "state/forever.hpp"
#include "state/schedules.hpp"
#include "state/time_of_day.hpp"

namespace tamsel::engine {

namespace {

using namespace std::chrono_literals;
using state::Day;
using state::Instant;

// Retention periods: records 30 days, focus history 90 days, fired keys 2 days.
constexpr auto KEEP_RECORDS = std::chrono::hours(24 * 30);
constexpr auto KEEP_FOCUS_HISTORY = std::chrono::hours(24 * 90);
constexpr auto KEEP_FIRED = std::chrono::hours(24 * 2);
// A window that runs to midnight is recorded as ending 23:59.
constexpr uint32_t LAST_MINUTE = 1439;

Day add_days(Day day, int n)
{
    // Going through sys_days carries month and year boundaries: 1 March minus one day is the last
    // day of February.
    return Day{date::sys_days{day} + date::days{n}};
}

bool on_local_day(const std::string& rfc3339, Day day)
{
    // An unparsable timestamp counts as not on the day.
    auto instant = state::parse_instant(rfc3339);
    return instant && state::local_day(*instant) == day;
}

bool dated(const std::optional<state::TodayKeeps>& keeps, Day day)
{
    // A keep counts only when its date parses and equals `day`.
    if (!keeps) return false;
    auto keeps_day = state::parse_day(keeps->date);
    return keeps_day && *keeps_day == day;
}

// Removed schedules whose kept day has passed go; other schedules lose a kept day
// that has passed. Each change is queued for upload.
void clean_up_schedules(state::Data& data, Instant now, Day today)
{
    // One stamp is shared by every change queued in this call.
    const std::string stamp = state::to_rfc3339(now);
    std::vector<state::Schedule> kept;
    kept.reserve(data.schedules.size());
    for (auto& schedule : data.schedules.edit()) {
        // A removed schedule stays while its keep is dated today; otherwise it is dropped and its
        // change queued.
        if (schedule.removed && !dated(schedule.today_keeps, today))
            state::queue_change(data, "schedule", schedule.id, state::schedule_to_value(schedule),
                                stamp, true);
        else
            kept.push_back(std::move(schedule));
    }
    data.schedules = std::move(kept);
    for (auto& schedule : data.schedules.edit()) {
        // A keep dated another day is cleared, and the schedule is stamped and queued as changed.
        if (!schedule.today_keeps || dated(schedule.today_keeps, today)) continue;
        schedule.today_keeps.reset();
        schedule.updated_at = stamp;
        state::queue_change(data, "schedule", schedule.id, state::schedule_to_value(schedule),
                            stamp, false);
    }
}

template <typename T, typename Old>
void remove_if(std::vector<T>& list, Old old)
{
    // Erase-remove: remove_if moves the survivors forward, then erase cuts off the tail.
    list.erase(std::remove_if(list.begin(), list.end(), old), list.end());
}

template <typename T, typename Old>
void remove_if(SharedList<T>& list, Old old)
{
    list.erase_if(old);
}

bool read_before(const std::string& rfc3339, Instant cutoff)
{
    auto instant = state::parse_instant(rfc3339);
    // An unparsable timestamp counts as not before, so its entry is kept.
    return instant && *instant < cutoff;
}

}  // namespace

state::DayRecord make_day_record(const state::Data& data, Day day, bool is_yesterday)
{
    state::DayRecord record;
    record.date = state::format_day(day);
    for (const auto& task : data.tasks) {
        // A done task counts only if its updated_at falls on the day. Open tasks add to the total
        // only in yesterday's record.
        if (task.status == "done") {
            if (on_local_day(task.updated_at, day)) ++record.tasks_done;
        } else if (is_yesterday) {
            ++record.tasks_total;
        }
    }
    // For yesterday with 3 open tasks and 2 done that day, the total is 5. For older days, the
    // total equals the done count.
    record.tasks_total += record.tasks_done;

    for (const auto& schedule : data.schedules) {
        for (const auto& window : state::schedule_windows(schedule, day)) {
            auto source_id = state::schedule_block_id(schedule.id, window.start, day);
            // A block counts as kept when no release is recorded under its source id.
            const bool kept = !state::block_release_at(data, source_id);
            record.blocks.push_back({std::move(source_id), state::format_hhmm(window.start),
                                     state::format_hhmm(std::min(window.end, LAST_MINUTE)), kept});
        }
    }
    for (const auto& lock : data.locks) {
        auto starts = state::parse_instant(lock.starts_at);
        auto ends = state::parse_instant(lock.ends_at);
        // A lock is filed under the local day it starts on, even if it ends the next day.
        if (!starts || !ends || state::local_day(*starts) != day) continue;
        record.blocks.push_back({lock.id, local_hhmm(*starts), local_hhmm(*ends),
                                 !state::block_release_at(data, lock.id)});
    }
    return record;
}

void prune_old_records(state::Data& data, Instant now)
{
    const Instant cutoff = now - KEEP_RECORDS;
    // Lists keyed by day compare their date text with the cutoff day's text.
    const std::string cutoff_day = state::format_day(state::local_day(cutoff));
    remove_if(data.days, [&](const state::DayRecord& r) { return r.date < cutoff_day; });
    remove_if(data.block_ends,
              [&](const state::BlockEnd& e) { return read_before(e.wait_until, cutoff); });
    remove_if(data.locks, [&](const state::Lock& l) { return read_before(l.ends_at, cutoff); });
    remove_if(data.day_plans, [&](const state::DayPlan& p) { return p.date < cutoff_day; });
    state::prune_unblock_requests(data, now);
    remove_if(data.focus_history, [&](const state::FocusSessionRecord& r) {
        return read_before(r.started_at, now - KEEP_FOCUS_HISTORY);
    });
    const std::string fired_cutoff = state::format_day(state::local_day(now - KEEP_FIRED));
    // Each fired key holds the day it fired and is dropped once that day is before the day two
    // days ago.
    std::erase_if(data.fired, [&](const auto& entry) { return entry.second < fired_cutoff; });
}

void roll_over_day(state::Data& data, Instant now, TickEffects& effects)
{
    const Day today = state::local_day(now);
    std::optional<Day> last;
    if (data.last_rollover_date) last = state::parse_day(*data.last_rollover_date);
    if (!last) {
        // A first start (or a damaged date) has no past days to record.
        data.last_rollover_date = state::format_day(today);
        effects.changed_and_shown();
        return;
    }
    // A same day, or a clock that went back, leaves everything as it is.
    if (date::sys_days{*last} >= date::sys_days{today}) return;

    const Day yesterday = add_days(today, -1);
    const Day earliest = add_days(today, -ROLLOVER_DAYS_BACK);
    // The loop starts at the last rollover day itself, so that day's record is rebuilt. With last
    // = Monday and today = Thursday, it records Monday, Tuesday and Wednesday, and Wednesday is
    // yesterday.
    for (Day day = std::max(date::sys_days{*last}, date::sys_days{earliest});
         date::sys_days{day} <= date::sys_days{yesterday}; day = add_days(day, 1)) {
        auto record = make_day_record(data, day, day == yesterday);
        // A day without blocks leaves the streak as it is; any block not kept resets it to 0.
        if (!record.blocks.empty()) {
            const bool all_kept = std::all_of(record.blocks.begin(), record.blocks.end(),
                                              [](const auto& b) { return b.kept; });
            data.streak = all_kept ? data.streak + 1 : 0;
        }
        // A record with the same date is replaced, so rebuilding the last rollover day leaves no
        // duplicate.
        remove_if(data.days, [&](const state::DayRecord& r) { return r.date == record.date; });
        data.days.push_back(std::move(record));
    }

    const std::string yesterday_text = state::format_day(yesterday);
    // Zeroed first, so the figures stay 0 when no record for yesterday exists.
    data.yesterday = {};
    for (const auto& record : data.days) {
        if (record.date != yesterday_text) continue;
        data.yesterday.blocks_total = static_cast<uint32_t>(record.blocks.size());
        data.yesterday.blocks_kept = static_cast<uint32_t>(std::count_if(
            record.blocks.begin(), record.blocks.end(), [](const auto& b) { return b.kept; }));
        data.yesterday.tasks_done = record.tasks_done;
        data.yesterday.tasks_total = record.tasks_total;
        break;
    }

    clean_up_schedules(data, now, today);
    data.last_rollover_date = state::format_day(today);
    // Pruning runs after the new records are in place.
    prune_old_records(data, now);
    effects.changed_and_shown();
}

}  // namespace tamsel::engine
