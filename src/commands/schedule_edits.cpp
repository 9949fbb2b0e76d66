/*
 * Normalises and stores weekly schedules inside the state transaction, keeping today's blocking
 * whole. validate_schedule cleans a by-value copy with normalise_schedule. keep_today then records
 * in today_keeps the stored version's windows for today when the new times do not cover them.
 * store_schedule stamps, queues and puts the record. set_slot_on_at stores through the same
 * checked path, and delete_schedule_at uses store_schedule when the schedule blocks today. A
 * failing check returns before Data is touched.
 */
#include "commands/schedule_edits.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "base/text_case.hpp"
#include "base/try.hpp"
#include "base/uuid.hpp"
#include "commands/command_error.hpp"
#include "state/change_queue.hpp"
#include "state/data.hpp"
#include "state/time_of_day.hpp"

namespace tamsel::commands {
namespace {

using state::Data;
using state::Instant;
using state::MinuteWindow;
using state::Schedule;
using state::ScheduleSlot;

// Returns a pointer into data.schedules that stays valid only until the list changes, so callers
// copy the record before storing anything.
const Schedule* find_schedule(const Data& data, std::string_view id)
{
    auto found = std::find_if(data.schedules.begin(), data.schedules.end(),
                              [&](const Schedule& s) { return s.id == id; });
    return found == data.schedules.end() ? nullptr : &*found;
}

// A named preset replaces the days outright (every is 0 to 6, weekdays 0 to 4, weekends 5 and 6),
// while custom keeps the days as given. Either way the days are then sorted and deduplicated; for
// example, custom {3, 1, 3} becomes {1, 3}.
Result<void> apply_days_preset(Schedule& schedule)
{
    const std::string& preset = schedule.days_preset;
    if (preset == "every") {
        schedule.days = {0, 1, 2, 3, 4, 5, 6};
    } else if (preset == "weekdays") {
        schedule.days = {0, 1, 2, 3, 4};
    } else if (preset == "weekends") {
        schedule.days = {5, 6};
    } else if (preset != "custom") {
        return tl::unexpected(err_invalid("Days must be every, weekdays, weekends or custom."));
    }
    std::sort(schedule.days.begin(), schedule.days.end());
    schedule.days.erase(std::unique(schedule.days.begin(), schedule.days.end()),
                        schedule.days.end());
    // After sorting, back() is the largest day, so this one test rejects both an empty list and
    // any day above 6, with the same message.
    if (schedule.days.empty() || schedule.days.back() > 6)
        return tl::unexpected(err_invalid("Pick at least one day."));
    return {};
}

// Checks one time and rewrites it in the canonical form; answers its minutes.
Result<MinuteWindow> normalise_slot(ScheduleSlot& slot)
{
    auto start = state::parse_hhmm(slot.start);
    auto end = state::parse_hhmm(slot.end);
    if (!start || !end) return tl::unexpected(err_invalid("Times must look like 07:00."));
    // The end must be strictly later than the start. For example, 07:00 to 07:20 (420 to 440)
    // passes this test but fails the next one, because it lasts only 20 minutes.
    if (*start == state::MINUTES_PER_DAY || *end <= *start)
        return tl::unexpected(err_invalid("A time must end after it starts."));
    if (*end - *start < MIN_SLOT_MINUTES)
        return tl::unexpected(err_invalid("A time lasts at least 30 minutes."));
    slot.start = state::format_hhmm(*start);
    slot.end = state::format_hhmm(*end);
    // A blank id gets a new one and any given id is kept, so set_slot_on can still find a slot
    // after later edits.
    if (trim_space(slot.id).empty()) slot.id = new_uuid_v4();
    return MinuteWindow{*start, *end};
}

Result<void> normalise_slots(Schedule& schedule)
{
    // Each slot is paired with its parsed minutes, so the sort and the overlap test work on
    // numbers rather than text.
    std::vector<std::pair<MinuteWindow, ScheduleSlot>> timed;
    for (ScheduleSlot& slot : schedule.slots) {
        // The first invalid slot ends the loop; the partly moved slots stay in validate_schedule's
        // by-value copy, and the stored Data never holds them.
        MinuteWindow minutes = TAMSEL_TRY(normalise_slot(slot));
        timed.emplace_back(minutes, std::move(slot));
    }
    // stable_sort keeps the given order among slots with the same start; such slots then fail the
    // overlap test, because each ends after it starts.
    std::stable_sort(timed.begin(), timed.end(),
                     [](const auto& a, const auto& b) { return a.first.start < b.first.start; });
    // Touching times are allowed: 07:00 to 08:00 followed by 08:00 to 09:00 compares start 480
    // against end 480, and that is not an overlap.
    for (size_t i = 1; i < timed.size(); ++i)
        if (timed[i].first.start < timed[i - 1].first.end)
            return tl::unexpected(err_invalid("Times in one schedule can't overlap."));
    schedule.slots.clear();
    for (auto& [minutes, slot] : timed) schedule.slots.push_back(std::move(slot));
    return {};
}

Result<void> normalise_schedule(Schedule& schedule)
{
    // The count is checked before any slot is parsed, so a fourth slot is reported as slots_full
    // even when it is also malformed.
    if (schedule.slots.size() > MAX_SCHEDULE_SLOTS)
        return tl::unexpected(command_error(
            "slots_full", "A schedule holds up to 3 times. Use Quick block for more."));
    if (schedule.slots.empty()) return tl::unexpected(err_invalid("Add a time."));
    if (auto days = apply_days_preset(schedule); !days) return days;
    if (auto slots = normalise_slots(schedule); !slots) return slots;
    // A name that trims to nothing is stored as no name.
    if (schedule.name) {
        std::string_view name = trim_space(*schedule.name);
        schedule.name = name.empty() ? std::nullopt : std::optional<std::string>(name);
    }
    if (trim_space(schedule.id).empty()) schedule.id = new_uuid_v4();
    // The normalised record always leaves here not removed and with no today_keeps; keep_today may
    // then add today_keeps again.
    schedule.removed = false;
    schedule.today_keeps.reset();
    return {};
}

// Whether every old window lies wholly inside one single new window.
bool covered(const std::vector<MinuteWindow>& old_windows,
             const std::vector<MinuteWindow>& new_windows)
{
    // Each old window must fit inside one new window. Two new windows that only span it together
    // do not count: old 07:00 to 09:00 against new 07:00 to 08:00 and 08:00 to 09:00 keeps today.
    return std::all_of(old_windows.begin(), old_windows.end(), [&](const MinuteWindow& old) {
        return std::any_of(new_windows.begin(), new_windows.end(), [&](const MinuteWindow& w) {
            return w.start <= old.start && old.end <= w.end;
        });
    });
}

// The today-keeps rule: `incoming` keeps every window the stored version blocks
// today unless its own windows cover them all.
void keep_today(const Data& data, state::Day today, Schedule& incoming)
{
    // A schedule with no stored version has nothing to lose today, so it gets no today_keeps.
    const Schedule* stored = find_schedule(data, incoming.id);
    if (stored == nullptr) return;
    auto old_windows = state::schedule_windows(*stored, today);
    if (covered(old_windows, state::schedule_windows(incoming, today))) return;
    // All of today's old windows are kept, not only the minutes that would be lost, tagged with
    // today's day.
    incoming.today_keeps =
        state::TodayKeeps{state::format_day(today), windows_to_ranges(old_windows)};
}

}  // namespace

std::vector<state::TimeRange> windows_to_ranges(const std::vector<MinuteWindow>& windows)
{
    std::vector<state::TimeRange> ranges;
    ranges.reserve(windows.size());
    for (const MinuteWindow& w : windows)
        ranges.push_back({state::format_hhmm(w.start), state::format_hhmm(w.end)});
    return ranges;
}

Result<void> validate_schedule(Data& data, Instant now, Schedule incoming)
{
    // Normalising first means keep_today compares the cleaned windows and looks up the final id,
    // including a newly made one.
    if (auto checked = normalise_schedule(incoming); !checked) return checked;
    // Today is the local day of `now`, the transaction's instant.
    keep_today(data, state::local_day(now), incoming);
    store_schedule(data, std::move(incoming));
    return {};
}

void store_schedule(Data& data, Schedule schedule)
{
    // The clock is read again: a stamp is never older than its write.
    schedule.updated_at = state::now_rfc3339();
    // The change is queued with the same updated_at that the stored record carries.
    state::queue_change(data, "schedule", schedule.id, state::schedule_to_value(schedule),
                        schedule.updated_at, false);
    // The id is copied out first, because `schedule` is moved into the call before the predicate
    // can use it.
    const std::string id = schedule.id;
    data.schedules.put(std::move(schedule), [&](const Schedule& s) { return s.id == id; });
}

void delete_schedule_at(Data& data, Instant now, std::string_view id)
{
    const Schedule* found = find_schedule(data, id);
    if (found == nullptr) return;
    // Copied because store_schedule changes the list that `found` points into.
    Schedule schedule = *found;
    state::Day today = state::local_day(now);
    auto windows = state::schedule_windows(schedule, today);
    // Any window today keeps the record, marked removed, for the rest of the day. For example, a
    // 22:00 to 23:00 time deleted at 15:00 still blocks that night.
    if (!windows.empty()) {
        schedule.removed = true;
        schedule.today_keeps =
            state::TodayKeeps{state::format_day(today), windows_to_ranges(windows)};
        store_schedule(data, std::move(schedule));
        return;
    }
    // With nothing blocked today, the deletion is queued with `now` as its stamp, and every record
    // with the id is erased.
    state::queue_change(data, "schedule", schedule.id, state::schedule_to_value(schedule),
                        state::to_rfc3339(now), true);
    data.schedules.erase_if([&](const Schedule& s) { return s.id == id; });
}

Result<void> set_slot_on_at(Data& data, Instant now, std::string_view schedule_id,
                            std::string_view slot_id, bool on)
{
    const Schedule* found = find_schedule(data, schedule_id);
    if (found == nullptr) return tl::unexpected(err_invalid("That schedule doesn't exist."));
    // The copy is edited, so a failing validate_schedule leaves the stored slot as it was.
    Schedule copy = *found;
    auto slot = std::find_if(copy.slots.begin(), copy.slots.end(),
                             [&](const ScheduleSlot& s) { return s.id == slot_id; });
    if (slot == copy.slots.end()) return tl::unexpected(err_invalid("That time doesn't exist."));
    slot->on = on;
    // The schedule is validated again in full, so switching off a time that blocks today can add
    // today_keeps.
    return validate_schedule(data, now, std::move(copy));
}

}  // namespace tamsel::commands
