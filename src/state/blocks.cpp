/*
 * Builds block windows from locks and from the schedule windows of the local yesterday, today and
 * tomorrow. Each entry is cut back to its release: the newest BlockEnd naming its source, or else
 * a broken lock's broken_at plus the grace. The entries are then sorted by start and end and
 * merged into windows wherever they overlap or touch. block_windows_with_lock splices one appended
 * lock into windows already built, and rebuilds them all when its order or release could differ.
 * The remaining functions read windows or entries for the pages.
 */
#include "state/blocks.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "state/data.hpp"
#include "state/schedules.hpp"
#include "state/time_of_day.hpp"

namespace tamsel::state {

namespace {

// A broken lock stays blocked this long after it was broken.
constexpr auto BROKEN_LOCK_GRACE = std::chrono::minutes{5};

// Strips the six ASCII whitespace characters from both ends; a name of only spaces becomes empty.
std::string_view trim(std::string_view text)
{
    auto is_space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

std::string lock_label(std::string_view kind)
{
    // Any kind other than "focus", an unknown one included, is shown as a quick block.
    return kind == "focus" ? "Focus" : "Quick block";
}

std::string schedule_label(const Schedule& schedule)
{
    // A missing name, or one of only whitespace, falls back to the label of the schedule's day
    // set.
    if (schedule.name) {
        auto name = trim(*schedule.name);
        if (!name.empty()) return std::string(name);
    }
    return day_set_label(schedule.days);
}

std::optional<Instant> broken_lock_release(const Lock& lock)
{
    // A lock that was never broken, or whose broken_at cannot be read, has no release and runs to
    // its ends_at.
    if (!lock.broken_at) return std::nullopt;
    auto broken = parse_instant(*lock.broken_at);
    if (!broken) return std::nullopt;
    return *broken + BROKEN_LOCK_GRACE;
}

// block_release_at for every source at once: one pass over the block ends and the
// locks instead of one per block, which made a state of many locks quadratic.
class Releases {
public:
    // The map's keys are views into the source ids of `data`, so a Releases must not outlive
    // `data` or any change to its block ends and locks.
    explicit Releases(const Data& data)
    {
        by_source_.reserve(data.block_ends.size() + data.locks.size());
        // The newest end of a source decides, and it is the last in the list.
        for (const auto& end : data.block_ends)
            by_source_.insert_or_assign(end.source_id, parse_instant(end.wait_until));
        // Else the first lock of that id.
        for (const auto& lock : data.locks)
            by_source_.try_emplace(lock.id, broken_lock_release(lock));
    }

    std::optional<Instant> of(std::string_view source_id) const
    {
        auto found = by_source_.find(source_id);
        // A source with no BlockEnd and no lock has no release.
        return found == by_source_.end() ? std::nullopt : found->second;
    }

private:
    std::unordered_map<std::string_view, std::optional<Instant>> by_source_;
};

void add_entry(std::vector<BlockEntry>& entries, std::optional<Instant> release,
               std::string source_id, std::string kind, std::string label, Instant start,
               Instant end)
{
    // Cuts the entry back, e.g. 09:00–10:00 released at 09:20 becomes 09:00–09:20. Released at
    // 08:50, the end falls to or before the start and the entry is dropped. The release stays on
    // the entry even when it comes after the end.
    if (release && *release < end) end = *release;
    if (end <= start) return;
    entries.push_back(
        BlockEntry{std::move(source_id), std::move(kind), std::move(label), start, end, release});
}

// The order of entries in time: by start, then by end.
bool entry_before(const BlockEntry& a, const BlockEntry& b)
{
    // Entries equal in both start and end compare as neither before the other, so a stable sort
    // keeps their list order.
    return a.start != b.start ? a.start < b.start : a.end < b.end;
}

// Adds the entry that comes next in time order to the last window it reaches, or
// as a window of its own.
void add_in_order(std::vector<BlockWindow>& windows, BlockEntry entry)
{
    // Uses <= so that touching entries merge: 09:00–10:00 and then 10:00–11:00 form one window
    // from 09:00 to 11:00. Only the last window is checked, which holds only when entries arrive
    // sorted by start.
    if (!windows.empty() && entry.start <= windows.back().end) {
        auto& current = windows.back();
        // Uses the later end, because an entry that starts later can still end inside the current
        // window.
        current.end = std::max(current.end, entry.end);
        current.entries.push_back(std::move(entry));
    } else {
        BlockWindow window{{}, entry.start, entry.end};
        window.entries.push_back(std::move(entry));
        windows.push_back(std::move(window));
    }
}

}  // namespace

std::optional<Instant> block_release_at(const Data& data, std::string_view source_id)
{
    // Searches from the back because the newest BlockEnd is last. An unreadable wait_until on that
    // newest end gives no release rather than falling back to an older end.
    for (auto it = data.block_ends.rbegin(); it != data.block_ends.rend(); ++it)
        if (it->source_id == source_id) return parse_instant(it->wait_until);
    // Only the first lock with this id counts, matching Releases.
    for (const auto& lock : data.locks)
        if (lock.id == source_id) return broken_lock_release(lock);
    return std::nullopt;
}

void add_block_entry(const Data& data, std::vector<BlockEntry>& entries, std::string source_id,
                     std::string kind, std::string label, Instant start, Instant end)
{
    auto release = block_release_at(data, source_id);
    add_entry(entries, release, std::move(source_id), std::move(kind), std::move(label), start,
              end);
}

std::vector<BlockWindow> block_windows(const Data& data, Instant now)
{
    const Day today = local_day(now);
    const Releases releases(data);
    std::vector<BlockEntry> entries;
    // Each schedule has a window or two a day, for three days.
    entries.reserve(data.locks.size() + 6 * data.schedules.size());

    for (const auto& lock : data.locks) {
        auto start = parse_instant(lock.starts_at);
        auto end = parse_instant(lock.ends_at);
        // A lock whose start or end cannot be read adds no entry.
        if (start && end)
            add_entry(entries, releases.of(lock.id), lock.id, lock.kind, lock_label(lock.kind),
                      *start, *end);
    }

    const date::sys_days today_days{today};
    // The local dates yesterday, today and tomorrow, in that order, so the entries of an earlier
    // date come first in the list.
    for (int offset = -1; offset <= 1; ++offset) {
        const Day day{today_days + date::days{offset}};
        const DayInstants instants(day);
        for (const auto& schedule : data.schedules) {
            auto windows = schedule_windows(schedule, day);
            if (windows.empty()) continue;
            const std::string label = schedule_label(schedule);
            for (const auto& w : windows) {
                // Built from the schedule id, the window start and the date, so each day's
                // occurrence of a window has its own release.
                std::string id = schedule_block_id(schedule.id, w.start, day);
                auto release = releases.of(id);
                add_entry(entries, release, std::move(id), std::string(BLOCK_KIND_SCHEDULE), label,
                          instants.at(w.start), instants.at(w.end));
            }
        }
    }

    // Sorted by place: moving whole entries about costs more than moving indexes.
    std::vector<uint32_t> order(entries.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // The stable sort keeps list order among exact ties: locks first, then schedule windows by
    // date, then by schedule.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return entry_before(entries[a], entries[b]); });

    std::vector<BlockWindow> windows;
    // Moves the entries out in sorted order; `entries` is not read again.
    for (uint32_t i : order) add_in_order(windows, std::move(entries[i]));
    return windows;
}

std::vector<BlockWindow> block_windows_with_lock(std::vector<BlockWindow> before, const Data& data,
                                                 const Lock& lock, Instant now)
{
    // An entry of the same id would take its release from the new lock.
    for (const auto& window : before)
        for (const auto& other : window.entries)
            if (other.source_id == lock.id) return block_windows(data, now);

    auto start = parse_instant(lock.starts_at);
    auto end = parse_instant(lock.ends_at);
    // block_windows would skip such a lock as well, so the windows stay as they were.
    if (!start || !end) return before;
    std::vector<BlockEntry> added;
    add_entry(added, block_release_at(data, lock.id), lock.id, lock.kind, lock_label(lock.kind),
              *start, *end);
    // A lock already released before its start adds nothing, as in block_windows.
    if (added.empty()) return before;
    const BlockEntry& entry = added.front();

    // Among entries in the same place the list order decides, locks before schedule
    // windows.
    for (const auto& window : before)
        for (const auto& other : window.entries)
            if (other.start == entry.start && other.end == entry.end)
                return block_windows(data, now);

    std::vector<BlockWindow> windows;
    windows.reserve(before.size() + 1);
    bool placed = false;
    // Rebuilds the windows by feeding add_in_order the old entries in order, with the new entry
    // slipped in before the first entry it strictly precedes. Windows that the new entry bridges
    // are therefore merged again.
    for (auto& window : before) {
        for (auto& other : window.entries) {
            if (!placed && entry_before(entry, other)) {
                add_in_order(windows, std::move(added.front()));
                placed = true;
            }
            add_in_order(windows, std::move(other));
        }
    }
    // An entry that sorts after every existing one goes last.
    if (!placed) add_in_order(windows, std::move(added.front()));
    return windows;
}

std::optional<BlockWindow> block_window_at(const Data& data, Instant now)
{
    // Recomputes every window on each call.
    return block_window_at(block_windows(data, now), now);
}

std::optional<BlockWindow> block_window_at(const std::vector<BlockWindow>& windows, Instant now)
{
    // Windows are sorted and never overlap, so at most one can hold now.
    for (const auto& window : windows)
        if (window.start <= now && now < window.end) return window;
    return std::nullopt;
}

std::optional<NextBlock> next_block(const Data& data, Instant now)
{
    return next_block(block_windows(data, now), now);
}

std::optional<NextBlock> next_block(const std::vector<BlockWindow>& windows, Instant now)
{
    // Only a window that starts strictly after now counts; the window now in force is skipped. Its
    // labels are joined with " + ".
    for (const auto& window : windows)
        if (window.start > now)
            return NextBlock{fmt::format("{}", fmt::join(block_labels(window.entries), " + ")),
                             to_rfc3339(window.start), to_rfc3339(window.end)};
    return std::nullopt;
}

std::vector<std::string> block_labels(const std::vector<BlockEntry>& entries)
{
    std::vector<std::string> labels;
    auto add = [&](const std::string& label) {
        // Linear search over the labels gathered so far, which keeps first-seen order.
        if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(label);
    };
    for (const auto& e : entries)
        if (e.kind == BLOCK_KIND_SCHEDULE) add(e.label);
    for (const auto& e : entries)
        if (e.kind != BLOCK_KIND_SCHEDULE) add(e.label);
    return labels;
}

std::optional<Instant> stretch_release_at(const std::vector<BlockEntry>& entries)
{
    std::optional<Instant> latest;
    for (const auto& e : entries) {
        // One entry without a release means the stretch has none. An empty list also gives
        // nothing, since latest stays unset.
        if (!e.release) return std::nullopt;
        if (!latest || *e.release > *latest) latest = e.release;
    }
    return latest;
}

std::vector<ActiveBlock> active_blocks_at(const std::vector<BlockEntry>& entries, Instant at)
{
    std::vector<ActiveBlock> active;
    for (const auto& e : entries)
        if (e.start <= at && at < e.end)
            active.push_back(
                ActiveBlock{e.source_id, e.kind, e.label, to_rfc3339(e.start), to_rfc3339(e.end)});
    return active;
}

std::vector<Lock> running_locks(const std::vector<Lock>& locks, Instant now)
{
    std::vector<Lock> running;
    for (const auto& lock : locks) {
        auto end = parse_instant(lock.ends_at);
        // A lock whose end cannot be read counts as running.
        if (!end || *end > now) running.push_back(lock);
    }
    return running;
}

std::vector<std::string> enabled_site_domains(const std::vector<BlockedSite>& sites)
{
    std::vector<std::string> domains;
    for (const auto& site : sites)
        if (site.on) domains.push_back(site.domain);
    return domains;
}

}  // namespace tamsel::state
