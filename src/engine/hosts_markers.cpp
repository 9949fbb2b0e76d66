#include "engine/hosts_markers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "base/text_case.hpp"

namespace tamsel::engine {

namespace {

// Where a line of the text begins and ends: `text` without its line feed (and
// without a CR right before the feed), `next` the start of the following line.
struct Line {
    std::string_view text;
    size_t next;
};

Line line_at(std::string_view text, size_t position)
{
    size_t end = text.find('\n', position);
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos)
        end = text.size();
    else if (end > position && text[end - 1] == '\r')
        --end;
    return {text.substr(position, end - position), next};
}

// Every start marker holds this, and every end marker the other.
constexpr std::string_view START_MARK = "# === Tamsel ";
constexpr std::string_view END_MARK = "# === End Tamsel ";

constexpr std::string_view OWNER_TAG_START = " [uid ";

// The trimmed line is the marker's text, alone or followed by an owner's tag.
bool is_permanent_marker(std::string_view line, std::string_view marker)
{
    const std::string_view trimmed = trim_space(line);
    return trimmed.starts_with(marker) &&
           (trimmed.size() == marker.size() ||
            trimmed.substr(marker.size()).starts_with(OWNER_TAG_START));
}

bool is_start_marker(std::string_view line)
{
    return line.starts_with(TIMED_START_PREFIX) || is_permanent_marker(line, PERMANENT_START);
}

bool is_end_marker(std::string_view line)
{
    return line.starts_with(TIMED_END_PREFIX) || is_permanent_marker(line, PERMANENT_END);
}

// The state a section opened by `start_marker` puts a walk in.
SectionWalk section_of(std::string_view start_marker, SectionOwner owner)
{
    if (!owner) return SectionWalk::Own;
    const SectionOwner tagged = marker_owner(start_marker);
    return tagged && tagged != owner ? SectionWalk::Foreign : SectionWalk::Own;
}

// The start of the first line at or after `from` (a line start) that holds `mark`
// and passes `is_marker`; text.size() when there is none. Only lines holding the
// mark are looked at, so a long run of other lines costs one search.
template <typename IsMarker>
size_t find_marker_line(std::string_view text, size_t from, std::string_view mark,
                        IsMarker is_marker)
{
    while (from < text.size()) {
        const size_t hit = text.find(mark, from);
        if (hit == std::string_view::npos) break;
        const size_t feed = text.rfind('\n', hit);
        const size_t start = feed == std::string_view::npos || feed < from ? from : feed + 1;
        const Line line = line_at(text, start);
        if (is_marker(line.text)) return start;
        from = line.next;
    }
    return text.size();
}

// Hands `emit` the pieces whose concatenation is the lines of `run` (whole lines
// of the text, the last one possibly without its feed), each ending with a line
// feed and without a CR before it. A run without a CR goes whole. Stops and
// answers false when `emit` does.
template <typename Emit>
bool emit_lines(std::string_view run, Emit&& emit)
{
    if (run.empty()) return true;
    if (run.find('\r') == std::string_view::npos) {
        if (!emit(run)) return false;
        return run.back() == '\n' || emit(std::string_view("\n"));
    }
    for (size_t position = 0; position < run.size();) {
        const Line line = line_at(run, position);
        if (!emit(line.text) || !emit(std::string_view("\n"))) return false;
        position = line.next;
    }
    return true;
}

// Walks `text` section by section: `outside(piece)` and `managed(piece)` receive,
// in order, the pieces of the lines outside the managed sections and of the
// managed lines. A start marker opens a section that its first end marker closes
// (or the end of the text); the markers belong to the section. A section of
// another owner than `owner` goes to `outside` whole. `state` tells where the
// text begins (it continues a text that left off there) and is left telling
// where it ends. Stops and answers false as soon as a callback does.
template <typename Outside, typename Managed>
bool walk_sections(std::string_view text, SectionWalk& state, SectionOwner owner,
                   Outside&& outside, Managed&& managed)
{
    size_t position = 0;
    while (position < text.size()) {
        if (state == SectionWalk::Outside) {
            const size_t start = find_marker_line(text, position, START_MARK, is_start_marker);
            if (!emit_lines(text.substr(position, start - position), outside)) return false;
            position = start;
            if (start == text.size()) break;
            state = section_of(line_at(text, start).text, owner);
        }
        const size_t end = find_marker_line(text, position, END_MARK, is_end_marker);
        const size_t after = end == text.size() ? end : line_at(text, end).next;
        const std::string_view lines = text.substr(position, after - position);
        if (!(state == SectionWalk::Foreign ? emit_lines(lines, outside)
                                            : emit_lines(lines, managed)))
            return false;
        position = after;
        if (end != text.size()) state = SectionWalk::Outside;
    }
    return true;
}

template <typename Outside, typename Managed>
bool walk_sections(std::string_view text, SectionOwner owner, Outside&& outside,
                   Managed&& managed)
{
    SectionWalk state = SectionWalk::Outside;
    return walk_sections(text, state, owner, outside, managed);
}

// Hands `walk` the whole lines of a text that comes in pieces cut anywhere: a line
// cut between two pieces waits in `tail` for its feed. Answers what `walk` does.
template <typename WalkLines>
bool feed_lines(std::string& tail, std::string_view piece, WalkLines&& walk)
{
    if (!tail.empty()) {
        const size_t feed = piece.find('\n');
        if (feed == std::string_view::npos) {
            tail += piece;
            return true;
        }
        tail += piece.substr(0, feed + 1);
        piece.remove_prefix(feed + 1);
        const std::string line = std::move(tail);
        tail.clear();
        if (!walk(std::string_view(line))) return false;
    }
    const size_t last_feed = piece.rfind('\n');
    if (last_feed == std::string_view::npos) {
        tail += piece;
        return true;
    }
    if (!walk(piece.substr(0, last_feed + 1))) return false;
    tail += piece.substr(last_feed + 1);
    return true;
}

// After the last piece: the last line, which may lack its feed (the walk adds it).
template <typename WalkLines>
bool finish_lines(std::string& tail, WalkLines&& walk)
{
    const std::string line = std::move(tail);
    tail.clear();
    return line.empty() || walk(std::string_view(line));
}

}  // namespace

std::string owner_tag(SectionOwner owner)
{
    return owner ? fmt::format("{}{}]", OWNER_TAG_START, *owner) : std::string();
}

SectionOwner marker_owner(std::string_view line)
{
    line = trim_space(line);
    if (!line.ends_with(']')) return std::nullopt;
    const size_t tag = line.rfind(OWNER_TAG_START);
    if (tag == std::string_view::npos) return std::nullopt;
    const std::string_view digits =
        line.substr(tag + OWNER_TAG_START.size(), line.size() - 1 - tag - OWNER_TAG_START.size());
    uint32_t uid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), uid);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return uid;
}

bool is_marker_line(std::string_view line)
{
    return is_start_marker(line) || is_end_marker(line);
}

bool is_section_start(std::string_view line)
{
    return is_start_marker(line);
}

bool is_section_end(std::string_view line)
{
    return is_end_marker(line);
}

std::string remove_managed_sections(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t position = 0; position < text.size();) {
        const size_t start = find_marker_line(text, position, START_MARK, is_start_marker);
        out.append(text.substr(position, start - position));
        if (start == text.size()) break;
        const size_t end = find_marker_line(text, start, END_MARK, is_end_marker);
        position = end == text.size() ? end : line_at(text, end).next;
    }
    return out;
}

size_t ManagedText::size() const
{
    return permanent.size() + timed.size();
}

ManagedTextMatcher::ManagedTextMatcher(ManagedText expected, SectionOwner owner)
    : expected_(expected), owner_(owner)
{
}

bool ManagedTextMatcher::take(std::string_view piece)
{
    return !differs_ &&
           feed_lines(tail_, piece, [this](std::string_view lines) { return walk(lines); });
}

bool ManagedTextMatcher::finish()
{
    if (!differs_) finish_lines(tail_, [this](std::string_view lines) { return walk(lines); });
    return !differs_ && at_ == expected_.size();
}

bool ManagedTextMatcher::walk(std::string_view lines)
{
    const auto matches = [&](std::string_view piece) {
        if (piece.size() > expected_.size() - at_) return false;
        while (!piece.empty()) {
            const std::string_view part =
                at_ < expected_.permanent.size()
                    ? expected_.permanent.substr(at_)
                    : expected_.timed.substr(at_ - expected_.permanent.size());
            const size_t n = std::min(part.size(), piece.size());
            if (part.compare(0, n, piece.substr(0, n)) != 0) return false;
            piece.remove_prefix(n);
            at_ += n;
        }
        return true;
    };
    if (!walk_sections(
            lines, walk_, owner_, [](std::string_view) { return true; }, matches))
        differs_ = true;
    return !differs_;
}

bool OutsideLines::take(std::string_view piece)
{
    return feed_lines(tail_, piece, [this](std::string_view lines) { return walk(lines); });
}

std::string OutsideLines::finish()
{
    finish_lines(tail_, [this](std::string_view lines) { return walk(lines); });
    return std::move(outside_);
}

bool OutsideLines::walk(std::string_view lines)
{
    return walk_sections(
        lines, walk_, owner_,
        [this](std::string_view piece) {
            outside_ += piece;
            return true;
        },
        [](std::string_view) { return true; });
}

SplitHosts split_managed_sections(std::string_view text, SectionOwner owner)
{
    SplitHosts split;
    walk_sections(
        text, owner,
        [&](std::string_view piece) {
            split.outside += piece;
            return true;
        },
        [&](std::string_view piece) {
            split.managed += piece;
            return true;
        });
    return split;
}

HostsTextPieces hosts_text_pieces(std::string_view outside, ManagedText managed)
{
    const bool ends_open = !outside.empty() && outside.back() != '\n';
    return {{outside, ends_open ? "\n" : "", managed.permanent, managed.timed}};
}

std::string join_hosts_text(std::string_view outside, ManagedText managed)
{
    return joined(hosts_text_pieces(outside, managed).text());
}

}  // namespace tamsel::engine
