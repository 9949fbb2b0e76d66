#include "engine/hosts_render.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "base/host_name.hpp"
#include "engine/hosts_markers.hpp"

namespace tamsel::engine {

namespace {

constexpr std::string_view LINE_PREFIX = "0.0.0.0 ";
constexpr std::string_view WWW = "www.";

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

// Appends "0.0.0.0 <www><name>\n" unless the name was already written; answers
// whether it was written.
bool append_line(std::string& out, NameSet& written, std::string_view www, std::string_view name)
{
    const size_t line_start = out.size();
    out += LINE_PREFIX;
    const size_t name_start = out.size();
    out += www;
    out += name;
    if (written.insert(static_cast<uint32_t>(name_start))) {
        out += '\n';
        return true;
    }
    out.resize(line_start);
    return false;
}

// The lines of each domain `for_each_domain` visits; `count` is how many it visits
// at most. Calls `wrote(name)` with the name of each line written.
template <typename ForEachDomain, typename Wrote>
void render_domain_lines(std::string& out, size_t count, ForEachDomain&& for_each_domain,
                         Wrote&& wrote)
{
    NameSet written(out, count * 2);
    std::string name;
    for_each_domain([&](std::string_view domain) {
        name.clear();
        if (!append_host_name(name, domain)) return;
        if (append_line(out, written, {}, name)) wrote(std::string_view(name));
        if (!name.starts_with(WWW) && append_line(out, written, WWW, name)) wrote("www." + name);
    });
}

// Room for both lines of every domain.
template <typename ForEachDomain>
size_t estimate_lines(ForEachDomain&& for_each_domain)
{
    size_t estimate = 0;
    for_each_domain([&](std::string_view domain) {
        estimate += 2 * (domain.size() + LINE_PREFIX.size() + 1) + WWW.size();
    });
    return estimate;
}

// Names the adult list's own facts cannot settle: those the forever blocks
// wrote before it, and those of exempted domains, whose lines the list thinks
// written when another domain of it repeats them. A line of any other name is
// written exactly when the list says it does not repeat. Most lines are told
// apart from these names by a bit of a small filter, without hashing the name.
class ContestedNames {
public:
    bool empty() const { return written_before_.empty() && exempted_.empty(); }

    void add_written_before(std::string name) { add(written_before_, std::move(name)); }
    void add_exempted(std::string name) { add(exempted_, std::move(name)); }

    // Whether "<www><name>" is written: `repeats` is what the list says.
    bool writes(std::string_view www, std::string_view name, bool repeats)
    {
        if (!(filter_[bit_of(www, name) / 64] & (uint64_t{1} << (bit_of(www, name) % 64))))
            return !repeats;
        scratch_.assign(www);
        scratch_ += name;
        if (written_before_.contains(scratch_)) return false;
        if (!exempted_.contains(scratch_)) return !repeats;
        return written_by_list_.insert(scratch_).second;
    }

private:
    static constexpr size_t BITS = 1 << 16;

    // From the name's length and its last (up to) eight bytes, "www." included.
    static size_t bit_of(std::string_view www, std::string_view name)
    {
        uint64_t tail = 0;
        const size_t length = www.size() + name.size();
        if (name.size() >= 8) {
            std::memcpy(&tail, name.data() + name.size() - 8, 8);
        } else {
            char bytes[8] = {};
            const size_t from_www = std::min(www.size(), 8 - name.size());
            // An empty prefix may have no storage at all: memcpy must not see it.
            if (from_www != 0) std::memcpy(bytes, www.data() + www.size() - from_www, from_www);
            std::memcpy(bytes + from_www, name.data(), name.size());
            std::memcpy(&tail, bytes, 8);
        }
        return ((tail ^ length) * 0x9E3779B97F4A7C15ULL) >> (64 - 16);
    }

    void add(std::unordered_set<std::string>& set, std::string name)
    {
        const size_t bit = bit_of({}, name);
        filter_[bit / 64] |= uint64_t{1} << (bit % 64);
        set.insert(std::move(name));
    }

    std::array<uint64_t, BITS / 64> filter_{};
    std::unordered_set<std::string> written_before_;
    std::unordered_set<std::string> exempted_;
    std::unordered_set<std::string> written_by_list_;
    std::string scratch_;
};

void append_name_line(std::string& out, std::string_view www, std::string_view name)
{
    const size_t at = out.size();
    out.resize(at + LINE_PREFIX.size() + www.size() + name.size() + 1);
    char* p = out.data() + at;
    std::memcpy(p, LINE_PREFIX.data(), LINE_PREFIX.size());
    p += LINE_PREFIX.size();
    if (!www.empty()) std::memcpy(p, www.data(), www.size());
    p += www.size();
    std::memcpy(p, name.data(), name.size());
    p[name.size()] = '\n';
}

// The adult list's lines: its facts tell which names repeat, so no name is
// looked up unless `contested` holds some.
void append_adult_lines(std::string& out, const state::PermanentDomains& permanent,
                        ContestedNames& contested)
{
    const DomainList& adult = permanent.adult;
    const bool exempting = !permanent.exempt.empty();
    if (contested.empty()) {
        for (size_t i = 0; i < adult.size(); ++i) {
            const DomainList::Host host = adult.host(i);
            if (!host.name_repeats && !host.name.empty()) append_name_line(out, {}, host.name);
            if (host.www_line && !host.www_repeats) append_name_line(out, WWW, host.name);
        }
        return;
    }
    for (size_t i = 0; i < adult.size(); ++i) {
        const DomainList::Host host = adult.host(i);
        if (host.name.empty() || (exempting && permanent.is_exempt(adult[i]))) continue;
        if (contested.writes({}, host.name, host.name_repeats))
            append_name_line(out, {}, host.name);
        if (host.www_line && contested.writes(WWW, host.name, host.www_repeats))
            append_name_line(out, WWW, host.name);
    }
}

void append_permanent_section(std::string& out, const state::PermanentDomains& permanent)
{
    if (permanent.empty()) return;
    const auto each_forever = [&](auto&& visit) {
        for (const std::string& domain : permanent.forever) visit(std::string_view(domain));
    };
    // The adult list's lines are counted exactly; the forever blocks' at most.
    out.reserve(out.size() + estimate_lines(each_forever) + permanent.adult.line_bytes() +
                PERMANENT_START.size() + PERMANENT_END.size() + 2);
    out += PERMANENT_START;
    out += '\n';

    ContestedNames contested;
    render_domain_lines(out, permanent.forever.size(), each_forever, [&](std::string_view name) {
        contested.add_written_before(std::string(name));
    });
    for (const std::string& domain : permanent.exempt) {
        std::string name;
        if (!append_host_name(name, domain)) continue;
        if (!name.starts_with(WWW)) contested.add_exempted("www." + name);
        contested.add_exempted(std::move(name));
    }
    append_adult_lines(out, permanent, contested);

    out += PERMANENT_END;
    out += '\n';
}

void append_timed_sections(std::string& out, const std::vector<HostsSection>& sections)
{
    for (const HostsSection& section : sections) {
        const auto each = [&](auto&& visit) {
            for (const std::string& domain : section.domains) visit(std::string_view(domain));
        };
        out.reserve(out.size() + estimate_lines(each) + 128);
        out += TIMED_START_PREFIX;
        out += " [";
        out += section.label;
        out += "] -- Active Until ";
        out += section.until;
        out += " ===\n";
        render_domain_lines(out, section.domains.size(), each, [](std::string_view) {});
        out += TIMED_END_PREFIX;
        out += " [";
        out += section.label;
        out += "] ===\n";
    }
}

}  // namespace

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

}  // namespace tamsel::engine
