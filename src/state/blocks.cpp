#include "state/blocks.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "state/data.hpp"
#include "state/schedules.hpp"
#include "state/time_of_day.hpp"

namespace tamsel::state {

namespace {

// A broken lock stays blocked this long after it was broken.
constexpr auto BROKEN_LOCK_GRACE = std::chrono::minutes{5};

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
    return kind == "focus" ? "Focus" : "Quick block";
}

std::string schedule_label(const Schedule& schedule)
{
    if (schedule.name) {
        auto name = trim(*schedule.name);
        if (!name.empty()) return std::string(name);
    }
    return day_set_label(schedule.days);
}

}  // namespace

std::optional<Instant> block_release_at(const Data& data, std::string_view source_id)
{
    for (auto it = data.block_ends.rbegin(); it != data.block_ends.rend(); ++it)
        if (it->source_id == source_id) return parse_instant(it->wait_until);
    for (const auto& lock : data.locks) {
        if (lock.id != source_id) continue;
        if (!lock.broken_at) return std::nullopt;
        auto broken = parse_instant(*lock.broken_at);
        if (!broken) return std::nullopt;
        return *broken + BROKEN_LOCK_GRACE;
    }
    return std::nullopt;
}

void add_block_entry(const Data& data, std::vector<BlockEntry>& entries, std::string source_id,
                     std::string kind, std::string label, Instant start, Instant end)
{
    auto release = block_release_at(data, source_id);
    if (release && *release < end) end = *release;
    if (end <= start) return;
    entries.push_back(
        BlockEntry{std::move(source_id), std::move(kind), std::move(label), start, end, release});
}

std::vector<BlockWindow> block_windows(const Data& data, Instant now)
{
    const Day today = local_day(now);
    std::vector<BlockEntry> entries;

    for (const auto& lock : data.locks) {
        auto start = parse_instant(lock.starts_at);
        auto end = parse_instant(lock.ends_at);
        if (start && end)
            add_block_entry(data, entries, lock.id, lock.kind, lock_label(lock.kind), *start, *end);
    }

    const date::sys_days today_days{today};
    for (int offset = -1; offset <= 1; ++offset) {
        const Day day{today_days + date::days{offset}};
        for (const auto& schedule : data.schedules) {
            auto windows = schedule_windows(schedule, day);
            if (windows.empty()) continue;
            const std::string label = schedule_label(schedule);
            for (const auto& w : windows)
                add_block_entry(data, entries, schedule_block_id(schedule.id, w.start, day),
                                std::string(BLOCK_KIND_SCHEDULE), label,
                                window_instant(day, w.start), window_instant(day, w.end));
        }
    }

    std::stable_sort(entries.begin(), entries.end(), [](const BlockEntry& a, const BlockEntry& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });

    std::vector<BlockWindow> windows;
    for (auto& entry : entries) {
        if (!windows.empty() && entry.start <= windows.back().end) {
            auto& current = windows.back();
            current.end = std::max(current.end, entry.end);
            current.entries.push_back(std::move(entry));
        } else {
            BlockWindow window{{}, entry.start, entry.end};
            window.entries.push_back(std::move(entry));
            windows.push_back(std::move(window));
        }
    }
    return windows;
}

std::optional<BlockWindow> block_window_at(const Data& data, Instant now)
{
    return block_window_at(block_windows(data, now), now);
}

std::optional<BlockWindow> block_window_at(const std::vector<BlockWindow>& windows, Instant now)
{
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
