#include "engine/hosts_sections.hpp"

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

void render_domain_lines(std::string& out, const std::vector<std::string>& domains)
{
    NameSet written(out, domains.size() * 2);
    std::string name;
    for (const std::string& domain : domains) {
        name.clear();
        if (!append_host_name(name, domain)) continue;
        append_line(out, written, {}, name);
        if (!name.starts_with("www.")) append_line(out, written, "www.", name);
    }
}

}  // namespace

namespace {

// Calls `on_line(line, managed)` for each line of `text` in order, with the
// line's managed flag as split_managed_sections decides it; stops early when
// `on_line` answers false.
template <typename OnLine>
bool for_each_line(std::string_view text, OnLine&& on_line)
{
    bool inside = false;
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos)
            end = text.size();
        else if (end > position && text[end - 1] == '\r')
            --end;
        const std::string_view line = text.substr(position, end - position);
        position = next;

        // Marker lines begin with '#'; the trim is only needed for those.
        const bool maybe_marker = line.find('#') != std::string_view::npos &&
                                  line.find("# ===") != std::string_view::npos;
        const std::string_view trimmed = maybe_marker ? trim_space(line) : std::string_view();
        if (maybe_marker && (trimmed == PERMANENT_START || line.starts_with(TIMED_START_PREFIX)))
            inside = true;
        if (!on_line(line, inside)) return false;
        if (maybe_marker && (trimmed == PERMANENT_END || line.starts_with(TIMED_END_PREFIX)))
            inside = false;
    }
    return true;
}

}  // namespace

bool managed_text_equals(std::string_view text, std::string_view managed)
{
    size_t at = 0;
    const bool matched = for_each_line(text, [&](std::string_view line, bool inside) {
        if (!inside) return true;
        if (managed.size() - at < line.size() + 1 || managed.compare(at, line.size(), line) != 0 ||
            managed[at + line.size()] != '\n')
            return false;
        at += line.size() + 1;
        return true;
    });
    return matched && at == managed.size();
}

SplitHosts split_managed_sections(std::string_view text)
{
    SplitHosts split;
    split.outside.reserve(text.size());
    for_each_line(text, [&](std::string_view line, bool inside) {
        std::string& target = inside ? split.managed : split.outside;
        target += line;
        target += '\n';
        return true;
    });
    return split;
}

std::string render_managed_sections(const std::vector<std::string>& permanent,
                                    const std::vector<HostsSection>& sections)
{
    // Room for both lines of every domain, so the text grows at most rarely.
    size_t estimate = 0;
    const auto add_estimate = [&](const std::vector<std::string>& domains) {
        for (const std::string& domain : domains)
            estimate += 2 * (domain.size() + LINE_PREFIX.size() + 1) + 4;
    };
    add_estimate(permanent);
    for (const HostsSection& section : sections) add_estimate(section.domains);
    std::string out;
    out.reserve(estimate + 128 * (sections.size() + 1));

    if (!permanent.empty()) {
        out += PERMANENT_START;
        out += '\n';
        render_domain_lines(out, permanent);
        out += PERMANENT_END;
        out += '\n';
    }
    for (const HostsSection& section : sections) {
        out += TIMED_START_PREFIX;
        out += " [";
        out += section.label;
        out += "] -- Active Until ";
        out += section.until;
        out += " ===\n";
        render_domain_lines(out, section.domains);
        out += TIMED_END_PREFIX;
        out += " [";
        out += section.label;
        out += "] ===\n";
    }
    return out;
}

std::string assemble_hosts_text(std::string_view current, const HostsPlan& plan)
{
    return assemble_hosts_text(current, render_managed_sections(plan.permanent, plan.sections));
}

std::string assemble_hosts_text(std::string_view current, std::string_view managed)
{
    std::string text = split_managed_sections(current).outside;
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += managed;
    return text;
}

}  // namespace tamsel::engine
