// Which keys each record of Data requires, and that every record reads its array
// form and its own written form back. The required sets are written out here from
// the record tables rather than taken from the declarations they check.

#include <set>

#include "base/json_parse.hpp"
#include "base/json_writer.hpp"
#include "state/data.hpp"
#include "support/testing.hpp"

namespace tamsel::state {
namespace {

// Parses the complete JSON object and reads it. The read record must write back the same compact
// text. For each key, removing it must fail exactly when the key is required, and repeating it
// must always fail. The values in key order must then read, as an array, to the same record.
template <typename R>
void check_record(const char* complete, const std::set<std::string>& required)
{
    auto full = json::parse_json(complete);
    ASSERT_OK(full);
    auto read = record::from_value<R>(*full);
    ASSERT_OK(read);
    // Every key of the complete form is written back, in the same order.
    EXPECT_EQ(json::to_compact(record::to_value(*read)), json::to_compact(*full));

    // Collects the values in key order to form the positional array read at the end.
    json::Value::Array values;
    for (const auto& [key, value] : full->as_object()) {
        values.push_back(value);
        json::Value without = *full;
        std::erase_if(without.as_object(), [&](const auto& m) { return m.first == key; });
        auto r = record::from_value<R>(without);
        // The failure message names the record and the key removed.
        EXPECT_EQ(r.has_value(), required.count(key) == 0) << record::Record<R>::name << "." << key;
        json::Value twice = *full;
        // push adds a second member with the same key, so the object holds that key twice.
        twice.push(key, value);
        EXPECT_FALSE(record::from_value<R>(twice)) << record::Record<R>::name << "." << key;
    }
    auto by_position = record::from_value<R>(json::Value(values));
    ASSERT_OK(by_position);
    EXPECT_EQ(*by_position, *read);
    if (!required.empty()) {
        // Dropping the last element is expected to fail even when the last key is optional, as
        // BlockEnd's updated_at is. Records with no required key skip this check.
        values.pop_back();
        EXPECT_FALSE(record::from_value<R>(json::Value(values))) << record::Record<R>::name;
    }
}

TEST(Records, RequiredKeysOfEveryRecord)
{
    // Every key is optional here; the negative balance_cents is read and written back unchanged.
    check_record<AccountData>(
        R"({"signed_in": true, "user_id": "u", "email": "a@b.c", "name": "A", "balance_cents": -5,
            "last_sync_at": "2026-03-01T08:30:00.000Z", "sync_since": "c"})",
        {});
    // Every key of NudgeSettings is required.
    check_record<NudgeSettings>(
        R"({"enabled": true, "checkin_min": 15, "drift_enabled": false, "drift_grace_sec": 60,
            "read_with_me": false, "read_label": "Read", "pause_when_sharing": true})",
        {"enabled", "checkin_min", "drift_enabled", "drift_grace_sec", "read_with_me", "read_label",
         "pause_when_sharing"});
    check_record<Chime>(R"({"enabled": false, "from": "08:00", "to": "20:00", "sound": "Glass"})",
                        {"enabled", "from", "to", "sound"});
    check_record<BlockedSite>(R"({"domain": "a.com", "name": "A", "group": "news", "on": false})",
                              {"domain", "name", "group", "on"});
    check_record<TaskList>(R"({"id": "l", "name": "Today", "sort_order": -3, "updated_at": "u"})",
                           {"id", "name", "sort_order", "updated_at"});
    check_record<Task>(
        R"({"id": "t", "list_id": "l", "title": "T", "est_minutes": 25, "category": "c",
            "due_at": "d", "status": "open", "sort_order": 1, "updated_at": "u"})",
        {"id", "list_id", "title", "est_minutes", "status", "sort_order", "updated_at"});
    // The slot id is optional, and an end of 24:00 reads back unchanged.
    check_record<ScheduleSlot>(R"({"id": "s", "start": "09:00", "end": "24:00", "on": true})",
                               {"start", "end", "on"});
    check_record<TimeRange>(R"({"start": "09:00", "end": "10:00"})", {"start", "end"});
    check_record<TodayKeeps>(
        R"({"date": "2026-03-01", "slots": [{"start": "09:00", "end": "10:00"}]})",
        {"date", "slots"});
    // days holding 9 reads, and name, today_keeps and removed are optional.
    check_record<Schedule>(
        R"({"id": "s", "name": "Work", "days_preset": "custom", "days": [0, 2, 9],
            "slots": [{"id": "x", "start": "09:00", "end": "17:00", "on": true}],
            "today_keeps": {"date": "2026-03-01", "slots": []}, "removed": true, "updated_at": "u"})",
        {"id", "days_preset", "days", "slots", "updated_at"});
    check_record<Lock>(
        R"({"id": "k", "kind": "quick", "starts_at": "a", "ends_at": "b", "broken_at": "c",
            "updated_at": "u"})",
        {"id", "kind", "starts_at", "ends_at", "updated_at"});
    // Only source_id, ended_at and wait_until are required; id, reason, cost_cents and updated_at
    // may be left out.
    check_record<BlockEnd>(
        R"({"id": "e", "source_id": "k", "reason": "r", "cost_cents": 100, "ended_at": "a",
            "wait_until": "b", "updated_at": "u"})",
        {"source_id", "ended_at", "wait_until"});
    check_record<LifetimeBlock>(R"({"id": "f", "domain": "a.com", "confirmed_at": "c"})",
                                {"id", "domain", "confirmed_at"});
    check_record<UnblockRequest>(
        R"({"id": "r", "kind": "own", "domain": "a.com", "reason": "why", "created_at": "c",
            "opens_at": "o", "cancelled_at": "x", "declined_at": "y", "updated_at": "u"})",
        {"id", "kind", "domain", "reason", "created_at", "opens_at", "updated_at"});
    check_record<Alarm>(
        R"({"id": "a", "label": "Up", "time": "07:00", "days": [], "sound": "Glass",
            "block_minutes": 30, "enabled": true, "updated_at": "u"})",
        {"id", "label", "time", "days", "sound", "enabled", "updated_at"});
    check_record<LastSession>(
        R"({"session_id": "s", "kind": "focus", "task_id": "t", "task_title": "T",
            "outcome": "done", "focused_sec": 59, "ended_at": "e", "blocked": true})",
        {"session_id", "kind", "outcome", "focused_sec", "ended_at", "blocked"});
    // The nested "after" record has null task fields, which read as none and write back as null.
    check_record<FocusRun>(
        R"({"session_id": "s", "kind": "break", "task_id": "t", "task_title": "T", "category": "c",
            "total_sec": 60, "started_at": "a", "ends_at": "b", "paused_remaining": 30,
            "lock_id": "k", "on_task_apps": ["Xcode"], "drift_count": 2,
            "after": {"session_id": "p", "kind": "focus", "task_id": null, "task_title": null,
                      "outcome": "timeup", "focused_sec": 0, "ended_at": "", "blocked": false}})",
        {"session_id", "kind", "total_sec", "started_at", "ends_at", "on_task_apps",
         "drift_count"});
    check_record<FocusSessionRecord>(
        R"({"id": "s", "task_id": "t", "task_title": "T", "category": "c", "started_at": "a",
            "planned_end_at": "p", "ended_at": "e", "focus_minutes": 2, "lock_id": "k",
            "drift_count": 1, "done": true, "updated_at": "u"})",
        {"id", "started_at", "planned_end_at", "focus_minutes", "updated_at"});
    check_record<BlockOccurrence>(
        R"({"source_id": "k", "start": "09:00", "end": "10:00", "kept": true})",
        {"source_id", "start", "end", "kept"});
    // blocks is optional, while the date and both task counts are required.
    check_record<DayRecord>(
        R"({"date": "2026-03-01", "blocks": [{"source_id": "k", "start": "09:00", "end": "10:00",
            "kept": false}], "tasks_done": 1, "tasks_total": 3})",
        {"date", "tasks_done", "tasks_total"});
    // Every key is optional.
    check_record<Yesterday>(
        R"({"blocks_kept": 1, "blocks_total": 2, "tasks_done": 3, "tasks_total": 4})", {});
    check_record<DayPlan>(R"({"date": "2026-03-01", "planned_at": "p", "skipped": false})",
                          {"date", "skipped"});
    // data holds an arbitrary JSON value and still round-trips exactly.
    check_record<Change>(
        R"({"kind": "task", "id": "t", "data": {"any": [1, null]}, "updated_at": "u", "deleted": true})",
        {"kind", "id", "data", "updated_at", "deleted"});
}

TEST(Records, DayRecordReadsOlderLocksKey)
{
    auto v = json::parse_json(
        R"({"date": "2026-03-01", "locks": [{"source_id": "k", "start": "09:00", "end": "10:00",
            "kept": true}], "tasks_done": 0, "tasks_total": 0})");
    // The older "locks" key is read into blocks.
    auto r = read_day_record(*v);
    ASSERT_OK(r);
    ASSERT_EQ(r->blocks.size(), 1u);
    EXPECT_EQ(r->blocks[0].source_id, "k");
    // Writing uses "blocks", so a record read from the older key is stored under the current key.
    EXPECT_NE(json::to_compact(record::to_value(*r)).find(R"("blocks":[)"), std::string::npos);
}

TEST(Records, NullIsNoneForOptionalsAndAnErrorForOthers)
{
    auto plan =
        read_day_plan(*json::parse_json(R"({"date": "d", "planned_at": null, "skipped": true})"));
    ASSERT_OK(plan);
    EXPECT_FALSE(plan->planned_at);
    EXPECT_EQ(json::to_compact(day_plan_to_value(*plan)),
              R"({"date":"d","planned_at":null,"skipped":true})");
    // null for the required date is an error, not an empty value.
    EXPECT_FALSE(read_day_plan(*json::parse_json(R"({"date": null, "skipped": true})")));
    auto change = record::from_value<Change>(*json::parse_json(
        R"({"kind": "k", "id": "i", "data": null, "updated_at": "u", "deleted": false})"));
    ASSERT_OK(change);
    // For data, null is kept as a null JSON value.
    EXPECT_TRUE(change->data.is_null());
    // Alarm days of 7 and 256 are rejected, while Schedule days of 9 are read.
    EXPECT_FALSE(read_alarm(*json::parse_json(
        R"({"id": "a", "label": "l", "time": "t", "days": [7, 256], "sound": "s", "enabled": true,
            "updated_at": "u"})")));
}

}  // namespace
}  // namespace tamsel::state
