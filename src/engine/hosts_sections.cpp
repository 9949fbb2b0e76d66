#include "engine/hosts_sections.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "base/text_case.hpp"

namespace tamsel::engine {

namespace {

constexpr std::string_view LINE_PREFIX = "0.0.0.0 ";

// A set of names already written in one section. Names live in the output
// text, each followed by its line feed once written; the set keeps their
// offsets, so growing the text never invalidates it. Slots are 8 bytes because
// the probes are cache misses on long lists.
class NameSet {
public:
    NameSet(const std::string& text, size_t expected) : text_(text)
    {
        size_t capacity = 16;
        while (capacity < expected + expected / 2) capacity *= 2;
        slots_.assign(capacity, Slot{});
    }

    // Adds the name at text[offset, end of text); false when it was there.
    // Requires: offset > 0 and the name is the end of the text.
    bool insert(uint32_t offset)
    {
        if ((used_ + 1) * 4 > slots_.size() * 3) grow();
        const std::string_view name = std::string_view(text_).substr(offset);
        const auto hash = static_cast<uint32_t>(std::hash<std::string_view>{}(name));
        const size_t mask = slots_.size() - 1;
        for (size_t i = spread(hash) & mask;; i = (i + 1) & mask) {
            Slot& here = slots_[i];
            if (here.offset == 0) {
                here = Slot{offset, hash};
                ++used_;
                return true;
            }
            if (here.hash == hash && is_name_at(here.offset, name)) return false;
        }
    }

private:
    struct Slot {
        uint32_t offset = 0;  // 0: empty (a name never starts the text)
        uint32_t hash = 0;
    };

    static size_t spread(uint32_t hash) { return (hash * 0x9E3779B1u) >> 7 ^ hash; }

    // A written name equals `name` when its bytes match and its line ends right after.
    bool is_name_at(uint32_t offset, std::string_view name) const
    {
        return text_.compare(offset, name.size(), name) == 0 && text_[offset + name.size()] == '\n';
    }

    void grow()
    {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.offset == 0) continue;
            size_t i = spread(slot.hash) & mask;
            while (slots_[i].offset != 0) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    const std::string& text_;
    std::vector<Slot> slots_;
    size_t used_ = 0;
};

// Appends the trimmed, lower-cased domain to `out` and answers whether it is a
// plain host name; on false the caller drops what was appended.
bool append_host_name(std::string& out, std::string_view domain)
{
    const std::string_view name = trim_space(domain);
    bool has_dot = false;
    char previous = '.';  // a leading dot reads as ".." with an imagined dot before it
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            // The Kelvin sign is the one non-ASCII letter whose lower case is ASCII.
            if (name.substr(i, 3) != "\xE2\x84\xAA") return false;
            c = 'k';
            i += 2;
        } else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.')) {
            return false;
        }
        if (c == '.') {
            if (previous == '.') return false;
            has_dot = true;
        }
        out += c;
        previous = c;
    }
    return has_dot;
}

// Appends "0.0.0.0 <www.><name>\n" unless the name was already written.
void append_line(std::string& out, NameSet& written, std::string_view www, std::string_view name)
{
    const size_t line_start = out.size();
    out += LINE_PREFIX;
    const size_t name_start = out.size();
    out += www;
    out += name;
    if (written.insert(static_cast<uint32_t>(name_start)))
        out += '\n';
    else
        out.resize(line_start);
}

// The lines of each domain `for_each_domain` visits; `count` is how many it visits
// at most.
template <typename ForEachDomain>
void render_domain_lines(std::string& out, size_t count, ForEachDomain&& for_each_domain)
{
    NameSet written(out, count * 2);
    std::string name;
    for_each_domain([&](const std::string& domain) {
        name.clear();
        if (!append_host_name(name, domain)) return;
        append_line(out, written, {}, name);
        if (!name.starts_with("www.")) append_line(out, written, "www.", name);
    });
}

// Room for both lines of every domain, so the text grows at most rarely.
template <typename ForEachDomain>
size_t estimate_lines(ForEachDomain&& for_each_domain)
{
    size_t estimate = 0;
    for_each_domain([&](const std::string& domain) {
        estimate += 2 * (domain.size() + LINE_PREFIX.size() + 1) + 4;
    });
    return estimate;
}

void append_permanent_section(std::string& out, const state::PermanentDomains& permanent)
{
    if (permanent.empty()) return;
    const auto each = [&](auto&& visit) { permanent.for_each(visit); };
    out.reserve(out.size() + estimate_lines(each) + 128);
    out += PERMANENT_START;
    out += '\n';
    render_domain_lines(out, permanent.forever.size() + permanent.adult.size(), each);
    out += PERMANENT_END;
    out += '\n';
}

void append_timed_sections(std::string& out, const std::vector<HostsSection>& sections)
{
    for (const HostsSection& section : sections) {
        const auto each = [&](auto&& visit) {
            for (const std::string& domain : section.domains) visit(domain);
        };
        out.reserve(out.size() + estimate_lines(each) + 128);
        out += TIMED_START_PREFIX;
        out += " [";
        out += section.label;
        out += "] -- Active Until ";
        out += section.until;
        out += " ===\n";
        render_domain_lines(out, section.domains.size(), each);
        out += TIMED_END_PREFIX;
        out += " [";
        out += section.label;
        out += "] ===\n";
    }
}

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

bool is_start_marker(std::string_view line)
{
    return line.starts_with(TIMED_START_PREFIX) || trim_space(line) == PERMANENT_START;
}

bool is_end_marker(std::string_view line)
{
    return line.starts_with(TIMED_END_PREFIX) || trim_space(line) == PERMANENT_END;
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
// (or the end of the text); the markers belong to the section. `inside` tells
// whether the text begins inside a section (it continues a text that left off
// there) and is left telling whether it ends inside one. Stops and answers false
// as soon as a callback does.
template <typename Outside, typename Managed>
bool walk_sections(std::string_view text, bool& inside, Outside&& outside, Managed&& managed)
{
    size_t position = 0;
    while (position < text.size()) {
        if (!inside) {
            const size_t start = find_marker_line(text, position, START_MARK, is_start_marker);
            if (!emit_lines(text.substr(position, start - position), outside)) return false;
            position = start;
            if (start == text.size()) break;
            inside = true;
        }
        const size_t end = find_marker_line(text, position, END_MARK, is_end_marker);
        const size_t after = end == text.size() ? end : line_at(text, end).next;
        if (!emit_lines(text.substr(position, after - position), managed)) return false;
        position = after;
        if (end != text.size()) inside = false;
    }
    return true;
}

template <typename Outside, typename Managed>
bool walk_sections(std::string_view text, Outside&& outside, Managed&& managed)
{
    bool inside = false;
    return walk_sections(text, inside, outside, managed);
}

// Appends the lines outside the managed sections of `text` to `out`.
void append_outside(std::string& out, std::string_view text)
{
    walk_sections(
        text,
        [&](std::string_view piece) {
            out += piece;
            return true;
        },
        [](std::string_view) { return true; });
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

size_t ManagedText::size() const
{
    return permanent.size() + timed.size();
}

bool managed_text_equals(std::string_view text, std::string_view managed)
{
    return managed_text_equals(text, ManagedText{managed, {}});
}

bool managed_text_equals(std::string_view text, ManagedText managed)
{
    ManagedTextMatcher matcher(managed);
    matcher.take(text);
    return matcher.finish();
}

ManagedTextMatcher::ManagedTextMatcher(ManagedText expected) : expected_(expected) {}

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
            lines, inside_, [](std::string_view) { return true; }, matches))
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
        lines, inside_,
        [this](std::string_view piece) {
            outside_ += piece;
            return true;
        },
        [](std::string_view) { return true; });
}

SplitHosts split_managed_sections(std::string_view text)
{
    SplitHosts split;
    walk_sections(
        text,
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

std::string render_permanent_section(const state::PermanentDomains& permanent)
{
    std::string out;
    append_permanent_section(out, permanent);
    return out;
}

std::string render_timed_sections(const std::vector<HostsSection>& sections)
{
    std::string out;
    append_timed_sections(out, sections);
    return out;
}

std::string render_managed_sections(const state::PermanentDomains& permanent,
                                    const std::vector<HostsSection>& sections)
{
    std::string out;
    append_permanent_section(out, permanent);
    append_timed_sections(out, sections);
    return out;
}

const std::string& ManagedRenderer::permanent_section(const state::PermanentDomains& permanent)
{
    // Plans of an unchanged list share its parts, so this is mostly pointer comparisons.
    if (!rendered_for_ || !(*rendered_for_ == permanent)) {
        // The old text goes first, so two renderings are never held at once.
        rendered_for_.reset();
        permanent_text_ = std::string();
        permanent_text_ = render_permanent_section(permanent);
        rendered_for_ = permanent;
    }
    return permanent_text_;
}

std::string ManagedRenderer::render(const HostsPlan& plan)
{
    const std::string& permanent = permanent_section(plan.permanent);
    std::string out;
    out.reserve(permanent.size() + 256);
    out += permanent;
    append_timed_sections(out, plan.sections);
    return out;
}

std::string assemble_hosts_text(std::string_view current, const HostsPlan& plan)
{
    return assemble_hosts_text(current, render_managed_sections(plan.permanent, plan.sections));
}

std::string assemble_hosts_text(std::string_view current, std::string_view managed)
{
    return assemble_hosts_text(current, ManagedText{managed, {}});
}

std::string assemble_hosts_text(std::string_view current, ManagedText managed)
{
    // Written straight into the result. The room for the old sections is only
    // reserved: pages never written are never touched.
    std::string text;
    text.reserve(current.size() + managed.size() + 1);
    append_outside(text, current);
    return join_hosts_text(std::move(text), managed);
}

std::string join_hosts_text(std::string outside, ManagedText managed)
{
    outside.reserve(outside.size() + managed.size() + 1);
    if (!outside.empty() && outside.back() != '\n') outside += '\n';
    outside += managed.permanent;
    outside += managed.timed;
    return outside;
}

}  // namespace tamsel::engine
