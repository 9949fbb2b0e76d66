/*
 * Merges a sync reply into the locked Data in three steps. First, queued changes that were sent
 * are dropped. Then received changes are sent by kind into their collections, unless a newer local
 * edit is still queued. Last, records the server refused are removed. The order matters:
 * local_is_newer reads data.pending, so clearing the sent changes first keeps them from blocking
 * the server's version of the same record.
 */
#include "sync/apply_reply.hpp"

#include <algorithm>

#include "base/log.hpp"
#include "base/record.hpp"

namespace tamsel::sync {

namespace {

using state::Change;
using state::Data;

// The key that names a record of a collection in a change: the id, or a day
// plan's date.
template <typename R>
const std::string& key_of(const R& record)
{
    return record.id;
}
// Day plans are matched by date: a "day_plan" change's id, and a refusal's id, are compared with
// plan.date.
template <>
const std::string& key_of(const state::DayPlan& plan)
{
    return plan.date;
}

void log_unreadable(const Change& change, const Error& error)
{
    log::warn(log::TARGET_SYNC, "skipping {} {}: {}", change.kind, change.id, error.text());
}

// A deletion removes every record with the change's key; anything else replaces
// the first record with that key, or is appended. The record is stored as read.
template <typename R>
void apply_to(std::vector<R>& records, const Change& change)
{
    // A deletion never reads change.data and removes every record with the key, duplicates
    // included.
    if (change.deleted) {
        std::erase_if(records, [&](const R& r) { return key_of(r) == change.id; });
        return;
    }
    // The lookup below uses change.id, not the id inside the record that was read.
    auto record = record::from_value<R>(change.data);
    if (!record) {
        log_unreadable(change, record.error());
        return;
    }
    auto found = std::find_if(records.begin(), records.end(),
                              [&](const R& r) { return key_of(r) == change.id; });
    // Only the first match is replaced; any later record with the same key stays.
    if (found != records.end())
        *found = std::move(*record);
    else
        records.push_back(std::move(*record));
}

void keep_a_list(Data& data)
{
    // Runs after every list change, so deleting the last list brings back the default list.
    if (data.lists.empty()) data.lists.push_back(state::default_task_list());
}

void normalize_lock_kinds(Data& data)
{
    const auto unknown = [](const state::Lock& lock) {
        return lock.kind != "focus" && lock.kind != "quick";
    };
    // The early return skips edit() when every lock already has a known kind.
    if (std::none_of(data.locks.begin(), data.locks.end(), unknown)) return;
    for (auto& lock : data.locks.edit())
        if (unknown(lock)) lock.kind = "quick";
}

void add_lifetime(Data& data, const Change& change)
{
    // Deleting a lifetime block is ignored; these blocks are only ever added.
    if (change.deleted) return;
    auto block = record::from_value<state::LifetimeBlock>(change.data);
    if (!block) return log_unreadable(change, block.error());
    // A block whose id or domain is already present is dropped, and the stored block is kept
    // unchanged.
    bool known = std::any_of(data.lifetime.begin(), data.lifetime.end(), [&](const auto& b) {
        return b.id == block->id || b.domain == block->domain;
    });
    if (!known) data.lifetime.push_back(std::move(*block));
}

void replace_settings(Data& data, const Change& change)
{
    // A settings deletion is ignored, so settings are never removed.
    if (change.deleted) return;
    auto settings = record::from_value<state::Settings>(change.data);
    if (!settings) return log_unreadable(change, settings.error());
    data.settings = std::move(*settings);
}

void put_block_end(Data& data, const Change& change)
{
    if (change.deleted) return;
    auto end = record::from_value<state::BlockEnd>(change.data);
    if (!end) return log_unreadable(change, end.error());
    // A block end sent without an id takes the change's id.
    if (end->id.empty()) end->id = change.id;
    // Matching is by source_id, so a second end for the same source replaces the first.
    auto found = std::find_if(data.block_ends.begin(), data.block_ends.end(),
                              [&](const auto& e) { return e.source_id == end->source_id; });
    if (found != data.block_ends.end())
        *found = std::move(*end);
    else
        data.block_ends.push_back(std::move(*end));
}

void apply_change(Data& data, const Change& change)
{
    const std::string& kind = change.kind;
    // A kind not named here is logged at debug level and dropped.
    if (kind == "list") {
        apply_to(data.lists, change);
        keep_a_list(data);
    } else if (kind == "task") {
        apply_to(data.tasks.edit(), change);
    } else if (kind == "schedule") {
        apply_to(data.schedules.edit(), change);
    } else if (kind == "lock") {
        apply_to(data.locks.edit(), change);
        // This rewrites unknown kinds across all locks, not only the one just received.
        normalize_lock_kinds(data);
    } else if (kind == "unblock_request") {
        apply_to(data.unblock_requests, change);
    } else if (kind == "alarm") {
        apply_to(data.alarms, change);
    } else if (kind == "focus_session") {
        apply_to(data.focus_history.edit(), change);
    } else if (kind == "day_plan") {
        apply_to(data.day_plans.edit(), change);
    } else if (kind == "lifetime") {
        add_lifetime(data, change);
    } else if (kind == "settings") {
        replace_settings(data, change);
    } else if (kind == "block_end") {
        put_block_end(data, change);
    } else {
        log::debug(log::TARGET_SYNC, "ignoring unknown sync kind {}", kind);
    }
}

// A queued local edit of the same record that is newer than the received change.
bool local_is_newer(const Data& data, const Change& received)
{
    return std::any_of(data.pending.begin(), data.pending.end(), [&](const Change& c) {
        // Stamps compare as strings. Equal stamps do not count as newer, so the received change
        // wins a tie.
        return c.kind == received.kind && c.id == received.id && c.updated_at > received.updated_at;
    });
}

template <typename R>
void remove_by_key(std::vector<R>& records, const std::string& key)
{
    std::erase_if(records, [&](const R& r) { return key_of(r) == key; });
}

template <typename R>
void remove_by_key(SharedList<R>& records, const std::string& key)
{
    records.erase_if([&](const R& r) { return key_of(r) == key; });
}

void remove_refused_record(Data& data, const Rejected& r)
{
    if (r.kind == "list") {
        // The single remaining list is never removed by a refusal.
        if (data.lists.size() > 1) remove_by_key(data.lists, r.id);
        // Removing the one list by its id could still leave none.
        keep_a_list(data);
    } else if (r.kind == "task") {
        remove_by_key(data.tasks, r.id);
    } else if (r.kind == "schedule") {
        remove_by_key(data.schedules, r.id);
    } else if (r.kind == "lock") {
        remove_by_key(data.locks, r.id);
    } else if (r.kind == "unblock_request") {
        remove_by_key(data.unblock_requests, r.id);
    } else if (r.kind == "alarm") {
        remove_by_key(data.alarms, r.id);
    } else if (r.kind == "day_plan") {
        // Refusals of other kinds, such as focus_session, settings or block_end, keep their local
        // record; only their queued changes are dropped below.
        remove_by_key(data.day_plans, r.id);
    }
}

}  // namespace

std::vector<std::string> apply_sync_reply(Data& data, const std::vector<Change>& sent,
                                          const std::vector<Change>& received,
                                          const std::vector<Rejected>& rejected)
{
    std::erase_if(data.pending, [&](const Change& c) {
        return std::any_of(sent.begin(), sent.end(), [&](const Change& s) {
            return s.kind == c.kind && s.id == c.id && s.updated_at == c.updated_at;
        });
    });

    for (const Change& change : received) {
        if (local_is_newer(data, change)) continue;
        apply_change(data, change);
    }

    std::vector<std::string> notices;
    for (const Rejected& r : rejected) {
        // When the reply also carries the refused record, the version handled in the loop above
        // stays in place.
        bool also_received = std::any_of(received.begin(), received.end(), [&](const Change& c) {
            return c.kind == r.kind && c.id == r.id;
        });
        if (!also_received) remove_refused_record(data, r);
        // Every queued change for the refused record is dropped, whatever its stamp.
        std::erase_if(data.pending,
                      [&](const Change& c) { return c.kind == r.kind && c.id == r.id; });
        // For example, code "limit" with message "Too many" gives the text "limit: Too many" and
        // the notice "Too many"; with an empty message, both are "limit".
        std::string text = r.message.empty() ? r.code : r.code + ": " + r.message;
        auto colon = text.find(": ");
        notices.push_back(colon == std::string::npos ? text : text.substr(colon + 2));
        // After several refusals, last_error holds the full text of the last one.
        data.last_error = std::move(text);
    }
    if (rejected.empty()) data.last_error.reset();
    return notices;
}

void apply_user(Data& data, const User& user)
{
    data.account.user_id = user.id;
    data.account.email = user.email;
    // An absent name and an empty name are both stored as none.
    data.account.name =
        user.name && !user.name->empty() ? user.name : std::optional<std::string>();
    data.account.balance_cents = user.balance_cents;
}

}  // namespace tamsel::sync
