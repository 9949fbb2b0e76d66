#pragma once

// Data: everything the program remembers between runs, saved whole as state.json.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/domain_list.hpp"
#include "base/json_parse_apart.hpp"
#include "base/record.hpp"
#include "base/result.hpp"
#include "base/shared_list.hpp"
#include "state/alarm_records.hpp"
#include "state/change.hpp"
#include "state/day_records.hpp"
#include "state/focus_records.hpp"
#include "state/forever_records.hpp"
#include "state/lock_records.hpp"
#include "state/schedule_records.hpp"
#include "state/settings.hpp"
#include "state/tasks.hpp"

namespace tamsel::state {

inline constexpr uint32_t DATA_VERSION = 3;

// The signed-in account as last seen.
struct AccountData {
    bool signed_in = false;
    std::optional<std::string> user_id;
    std::optional<std::string> email;
    std::optional<std::string> name;
    int64_t balance_cents = 0;
    std::optional<std::string> last_sync_at;
    std::optional<std::string> sync_since;

    bool operator==(const AccountData&) const = default;
};

struct Data {
    uint32_t version = DATA_VERSION;
    std::string device_id;
    bool onboarding_done = false;
    bool presenting = false;
    AccountData account;
    int64_t local_balance_cents = 0;
    Settings settings;
    std::vector<TaskList> lists;
    // Tasks and the focus history are long and change far less often than the state
    // is saved: copies of Data share them until changed, and each keeps its saved
    // text for the next save.
    SharedList<Task> tasks;
    SharedList<Schedule> schedules;
    SharedList<Lock> locks;
    std::vector<LifetimeBlock> lifetime;
    std::vector<UnblockRequest> unblock_requests;
    std::vector<Alarm> alarms;
    std::optional<FocusRun> focus;
    std::optional<LastSession> last_session;
    SharedList<FocusSessionRecord> focus_history;
    SharedList<DayPlan> day_plans;
    std::vector<BlockEnd> block_ends;
    std::optional<EndEarlyKey> end_early_key;
    SharedList<DayRecord> days;
    uint32_t streak = 0;
    Yesterday yesterday;
    std::optional<std::string> last_rollover_date;
    // Shared between copies of Data until changed: every transaction copies Data,
    // and the list holds tens of thousands of domains.
    DomainList adult_domains;
    std::optional<std::string> adult_version;
    std::vector<Change> pending;
    std::optional<std::string> last_error;
    // Reminder key -> local date "%Y-%m-%d" it fired on.
    std::map<std::string, std::string> fired;
    int64_t clock_offset_ms = 0;

    bool operator==(const Data&) const = default;
};

// The record of a first start: a new device id, the default settings, list and
// adult-site list, stamped with the corrected current time.
Data default_data();

// Reads the bytes of state.json. Missing keys take the values of a default_data()
// made for this read; damage inside a lenient key costs only that key or element.
// An error names what was wrong and where (a line and column, or the key path).
[[nodiscard]] Result<Data> read_data(std::string_view bytes);
// The same, read in place from a text followed by JSON_PADDING readable bytes.
[[nodiscard]] Result<Data> read_data(json::PaddedText bytes);

// Appends the file form of the record to `out`: pretty, two blanks per level, no
// final newline.
void write_data(const Data& data, std::string& out);
// The same through a writer of the caller's (one that streams to a file, say).
void write_data(const Data& data, json::TextWriter& writer);

}  // namespace tamsel::state

namespace tamsel::record {

template <>
struct Record<state::AccountData> {
    using S = state::AccountData;
    static constexpr std::string_view name = "AccountData";
    static constexpr auto fields = std::make_tuple(
        field("signed_in", &S::signed_in), field("user_id", &S::user_id), field("email", &S::email),
        field("name", &S::name), field("balance_cents", &S::balance_cents),
        field("last_sync_at", &S::last_sync_at), field("sync_since", &S::sync_since));
};

template <>
struct Record<state::Data> {
    using S = state::Data;
    static constexpr std::string_view name = "Data";
    static constexpr auto fields = std::make_tuple(
        field("version", &S::version), field("device_id", &S::device_id),
        field("onboarding_done", &S::onboarding_done), field("presenting", &S::presenting),
        field("account", &S::account), field("local_balance_cents", &S::local_balance_cents),
        field("settings", &S::settings, Rule::Lenient),
        field("lists", &S::lists, Rule::LenientList), field("tasks", &S::tasks, Rule::LenientList),
        field("schedules", &S::schedules, Rule::LenientList),
        field("locks", &S::locks, Rule::LenientList),
        field("lifetime", &S::lifetime, Rule::LenientList),
        field("unblock_requests", &S::unblock_requests, Rule::LenientList),
        field("alarms", &S::alarms, Rule::LenientList), field("focus", &S::focus, Rule::Lenient),
        field("last_session", &S::last_session, Rule::Lenient),
        field("focus_history", &S::focus_history, Rule::LenientList),
        field("day_plans", &S::day_plans), field("block_ends", &S::block_ends, Rule::LenientList),
        field("end_early_key", &S::end_early_key, Rule::Lenient),
        field("days", &S::days, Rule::LenientList), field("streak", &S::streak),
        field("yesterday", &S::yesterday, Rule::Lenient),
        field("last_rollover_date", &S::last_rollover_date),
        field("adult_domains", &S::adult_domains), field("adult_version", &S::adult_version),
        field("pending", &S::pending), field("last_error", &S::last_error),
        field("fired", &S::fired), field("clock_offset_ms", &S::clock_offset_ms));
    static S defaults() { return state::default_data(); }
};

}  // namespace tamsel::record
