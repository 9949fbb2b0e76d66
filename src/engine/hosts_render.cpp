#include "engine/hosts_render.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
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
template <typename Text>
class NameSet {
public:
    NameSet(const Text& text, size_t expected) : text_(text)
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

    const Text& text_;
    std::vector<Slot> slots_;
    size_t used_ = 0;
};

// Appends "0.0.0.0 <www><name>\n" unless the name was already written; answers
// whether it was written.
template <typename Text>
bool append_line(Text& out, NameSet<Text>& written, std::string_view www, std::string_view name)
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
template <typename Text, typename ForEachDomain, typename Wrote>
void render_domain_lines(Text& out, size_t count, ForEachDomain&& for_each_domain, Wrote&& wrote)
{
    NameSet<Text> written(out, count * 2);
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
// written exactly when the list says it does not repeat. Most domains are told
// apart from these names by their name group, without a look at their names.
class ContestedNames {
public:
    bool empty() const { return written_before_.empty() && exempted_.empty(); }

    void add_written_before(std::string_view name) { add(written_before_, name); }
    void add_exempted(std::string_view name) { add(exempted_, name); }

    // False when no line of `host` can have one of these names.
    bool may_hold(const DomainList::Host& host) const
    {
        return near_[host.name_group % NEAR] &&
               std::binary_search(groups_.begin(), groups_.end(), host.name_group);
    }

    // Whether "<www><name>" is written: `repeats` is what the list says.
    bool writes(std::string_view www, std::string_view name, bool repeats)
    {
        scratch_.assign(www);
        scratch_ += name;
        if (written_before_.contains(scratch_)) return false;
        if (!exempted_.contains(scratch_)) return !repeats;
        return written_by_list_.insert(scratch_).second;
    }

private:
    // Groups are told apart first by a bit of a small set that stays in the
    // cache, then exactly.
    static constexpr size_t NEAR = 2048;

    void add(std::unordered_set<std::string>& set, std::string_view name)
    {
        const uint32_t group = DomainList::name_group(name);
        near_.set(group % NEAR);
        const auto at = std::lower_bound(groups_.begin(), groups_.end(), group);
        if (at == groups_.end() || *at != group) groups_.insert(at, group);
        set.emplace(name);
    }

    std::bitset<NEAR> near_;
    std::vector<uint32_t> groups_;  // sorted
    std::unordered_set<std::string> written_before_;
    std::unordered_set<std::string> exempted_;
    std::unordered_set<std::string> written_by_list_;
    std::string scratch_;
};

// Lines gathered in a small buffer that stays in the cache, and appended to
// the text a buffer at a time: each byte of the text is written once, where
// room made beforehand would be zeroed first. The loop filling it holds where
// the next line goes: were that a member, any byte stored through a char*
// could be writing it, and it would be read back after every store.
template <typename Text>
class LineBuffer {
public:
    static constexpr size_t SIZE = 8192;
    // Past SIZE, what the stores of one host's lines may touch.
    static constexpr size_t SLACK = 128;

    explicit LineBuffer(Text& out) : out_(out) {}
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;

    char* start() { return bytes_; }

    // Appends the lines before `at` to the text; answers where the next line goes.
    char* spill(char* at)
    {
        out_.append(bytes_, static_cast<size_t>(at - bytes_));
        return bytes_;
    }
    char* spill_when_full(char* at)
    {
        if (at - bytes_ >= static_cast<std::ptrdiff_t>(SIZE)) [[unlikely]]
            return spill(at);
        return at;
    }

    Text& text() { return out_; }

private:
    Text& out_;
    char bytes_[SIZE + SLACK];
};

constexpr std::string_view WWW_PREFIX = "0.0.0.0 www.";
static_assert(LINE_PREFIX.size() + WWW_PREFIX.size() + 2 * (DomainList::PADDING + 1) <=
              LineBuffer<std::string>::SLACK);

// Stores "0.0.0.0 <name>\n" and "0.0.0.0 www.<name>\n" of a padded host at
// `at`, each kept when asked; answers where the next line goes. The name is
// moved in copies of a fixed size, and a line that is not kept is stored all
// the same and written over by the next, so that no branch depends on the
// length or on which lines are kept. Inlined: a call per host costs more than
// the stores.
[[gnu::always_inline]] inline char* put_padded(char* at, std::string_view name, bool keep_name,
                                               bool keep_www)
{
    constexpr size_t MOVE = DomainList::PADDING;
    std::memcpy(at, LINE_PREFIX.data(), LINE_PREFIX.size());
    std::memcpy(at + LINE_PREFIX.size(), name.data(), MOVE);
    at[LINE_PREFIX.size() + name.size()] = '\n';
    // Masks, not choices: which lines are kept follows no pattern a branch
    // predictor could learn.
    at += (LINE_PREFIX.size() + name.size() + 1) & -static_cast<size_t>(keep_name);
    std::memcpy(at, WWW_PREFIX.data(), WWW_PREFIX.size());
    std::memcpy(at + WWW_PREFIX.size(), name.data(), MOVE);
    at[WWW_PREFIX.size() + name.size()] = '\n';
    return at + ((WWW_PREFIX.size() + name.size() + 1) & -static_cast<size_t>(keep_www));
}

// The lines of domain i of the adult list, for a domain the loop below does
// not write itself; answers where the next line goes. Out of line, so that
// the loop keeps its domain in registers.
template <typename Text>
[[gnu::noinline]] char* put_adult_host(LineBuffer<Text>& lines, char* at,
                                       const state::PermanentDomains& permanent,
                                       ContestedNames& contested, size_t i)
{
    const DomainList::Host host = permanent.adult.host(i);
    if (host.name.empty()) return at;
    bool keep_name = !host.name_repeats;
    bool keep_www = host.www_line && !host.www_repeats;
    if (contested.may_hold(host)) {
        // An exempted domain's name is contested, so only those are looked up.
        if (!permanent.exempt.empty() && permanent.is_exempt(permanent.adult[i])) return at;
        keep_name = contested.writes({}, host.name, host.name_repeats);
        keep_www = host.www_line && contested.writes(WWW, host.name, host.www_repeats);
    }
    if (host.padded) return put_padded(at, host.name, keep_name, keep_www);
    // Any length: straight into the text.
    at = lines.spill(at);
    Text& out = lines.text();
    for (const auto& [line, prefix] : {std::pair{keep_name, LINE_PREFIX}, {keep_www, WWW_PREFIX}}) {
        if (!line) continue;
        out += prefix;
        out += host.name;
        out += '\n';
    }
    return at;
}

// The adult list's lines: its facts tell which names repeat, so no name is
// looked up unless `contested` may hold it. They take at most line_bytes():
// a contested name is written at most once, and only names the list writes.
template <typename Text>
void append_adult_lines(Text& out, const state::PermanentDomains& permanent,
                        ContestedNames& contested)
{
    const DomainList& adult = permanent.adult;
    LineBuffer<Text> lines(out);
    char* at = lines.start();
    adult.for_each_host([&](size_t i, const DomainList::Host& host) {
        if (host.padded && !contested.may_hold(host)) [[likely]]
            at = put_padded(at, host.name, !host.name_repeats, host.www_line & !host.www_repeats);
        else
            at = put_adult_host(lines, at, permanent, contested, i);
        at = lines.spill_when_full(at);
    });
    lines.spill(at);
}

template <typename Text>
void append_permanent_section(Text& out, const state::PermanentDomains& permanent,
                              SectionOwner owner)
{
    if (permanent.empty()) return;
    const auto each_forever = [&](auto&& visit) {
        for (const std::string& domain : permanent.forever) visit(std::string_view(domain));
    };
    // The adult list's lines are counted exactly; the forever blocks' at most.
    out.reserve(out.size() + estimate_lines(each_forever) + permanent.adult.line_bytes() +
                PERMANENT_START.size() + PERMANENT_END.size() + 64);
    const std::string tag = owner_tag(owner);
    out += PERMANENT_START;
    out += tag;
    out += '\n';

    ContestedNames contested;
    render_domain_lines(out, permanent.forever.size(), each_forever,
                        [&](std::string_view name) { contested.add_written_before(name); });
    for (const std::string& domain : permanent.exempt) {
        std::string name;
        if (!append_host_name(name, domain)) continue;
        if (!name.starts_with(WWW)) contested.add_exempted("www." + name);
        contested.add_exempted(name);
    }
    append_adult_lines(out, permanent, contested);

    out += PERMANENT_END;
    out += tag;
    out += '\n';
}

template <typename Text>
void append_timed_sections(Text& out, const std::vector<HostsSection>& sections,
                           SectionOwner owner)
{
    const std::string tag = owner_tag(owner);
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
        out += " ===";
        out += tag;
        out += '\n';
        render_domain_lines(out, section.domains.size(), each, [](std::string_view) {});
        out += TIMED_END_PREFIX;
        out += " [";
        out += section.label;
        out += "] ===";
        out += tag;
        out += '\n';
    }
}

}  // namespace

std::string render_permanent_section(const state::PermanentDomains& permanent,
                                     SectionOwner owner)
{
    std::string out;
    append_permanent_section(out, permanent, owner);
    return out;
}

std::string render_timed_sections(const std::vector<HostsSection>& sections, SectionOwner owner)
{
    std::string out;
    append_timed_sections(out, sections, owner);
    return out;
}

std::string_view ManagedRenderer::permanent_section(const state::PermanentDomains& permanent)
{
    // Plans of an unchanged list share its parts, so this is mostly pointer comparisons.
    if (!rendered_for_ || !(*rendered_for_ == permanent)) {
        // The old text goes first, so two renderings are never held at once.
        rendered_for_.reset();
        permanent_text_ = SectionText();
        append_permanent_section(permanent_text_, permanent, owner_);
        rendered_for_ = permanent;
    }
    return permanent_text_;
}

}  // namespace tamsel::engine
