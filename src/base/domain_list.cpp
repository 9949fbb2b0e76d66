#include "base/domain_list.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/host_name.hpp"

namespace tamsel {

namespace {

constexpr std::string_view WWW = "www.";
constexpr size_t LINE_OVERHEAD = std::string_view("0.0.0.0 \n").size();

uint64_t mix(uint64_t h)
{
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ULL;
    h ^= h >> 32;
    return h;
}

uint64_t hash_bytes(std::string_view text, uint64_t seed)
{
    uint64_t h = seed ^ (text.size() * 0x9E3779B97F4A7C15ULL);
    const char* p = text.data();
    size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * 0xbf58476d1ce4e5b9ULL;
        h ^= h >> 31;
    }
    if (n > 0) {
        uint64_t word = 0;
        std::memcpy(&word, p, n);
        h = (h ^ word) * 0x94d049bb133111ebULL;
    }
    return mix(h);
}

// A line's name, "www." + name or the name, seen as the name without a leading
// "www." and whether it had one: the "www." line of "a.com" and the line of
// "www.a.com" are one key, and neither needs a text of its own.
struct LineKey {
    std::string_view rest;
    bool www;

    bool operator==(const LineKey&) const = default;
};

LineKey key_of(std::string_view name, bool www_line)
{
    if (www_line) return {name, true};
    if (name.starts_with(WWW)) return {name.substr(WWW.size()), true};
    return {name, false};
}

uint64_t hash_key(LineKey key)
{
    return hash_bytes(key.rest, key.www ? 0x5bd1e9955bd1e995ULL : 0x2545F4914F6CDD1DULL);
}

uint32_t group_of(uint64_t hash)
{
    return static_cast<uint32_t>(hash >> (64 - std::bit_width(DomainList::NAME_GROUPS - 1)));
}

// Eight bytes a line: at a million domains the lines are two million, held twice.
struct Keyed {
    uint32_t hash;  // the upper half of the key's hash
    uint32_t line;  // item * 2, + 1 for the "www." line

    Keyed(uint64_t key_hash, uint32_t line_number)
        : hash(static_cast<uint32_t>(key_hash >> 32)), line(line_number)
    {
    }
    Keyed() = default;
};

using KeyedLines = std::vector<Keyed, LargeAllocator<Keyed>>;

// Calls mark(line) for every line whose name an earlier line has. The lines are
// grouped by the top bits of their hash, in place, and each group goes through a
// table that fits the cache: one table for a million names would miss it on
// every probe. Grouping in place leaves a group's lines in no particular order,
// so of two lines of one name the table keeps the earlier.
template <typename KeyOf, typename Mark>
void mark_repeats(KeyedLines& lines, KeyOf&& key_of_line, Mark&& mark)
{
    constexpr size_t GROUP = 4096;
    const int bits = lines.size() <= GROUP ? 0 : std::bit_width((lines.size() - 1) / GROUP);
    const auto group_of = [bits](uint32_t hash) { return bits == 0 ? 0 : hash >> (32 - bits); };

    const size_t groups = size_t{1} << bits;
    std::vector<size_t> starts(groups + 1, 0);
    for (const Keyed& line : lines) ++starts[group_of(line.hash) + 1];
    for (size_t g = 1; g <= groups; ++g) starts[g] += starts[g - 1];
    // Each line is moved once, straight to the next free place of its group.
    std::vector<size_t> next(starts.begin(), starts.end() - 1);
    for (size_t g = 0; g < groups; ++g) {
        while (next[g] < starts[g + 1]) {
            Keyed line = lines[next[g]];
            for (size_t home = group_of(line.hash); home != g; home = group_of(line.hash))
                std::swap(line, lines[next[home]++]);
            lines[next[g]++] = line;
        }
    }

    std::vector<uint32_t> slots;  // index in the group + 1; 0 is empty
    for (size_t g = 0; g < groups; ++g) {
        const size_t first = starts[g], count = starts[g + 1] - first;
        if (count < 2) continue;
        const size_t size = std::bit_ceil(count * 2);
        slots.assign(size, 0);
        const size_t mask = size - 1;
        for (size_t i = 0; i < count; ++i) {
            const Keyed& line = lines[first + i];
            for (size_t s = line.hash & mask;; s = (s + 1) & mask) {
                if (slots[s] == 0) {
                    slots[s] = static_cast<uint32_t>(i + 1);
                    break;
                }
                const Keyed& kept = lines[first + slots[s] - 1];
                if (kept.hash == line.hash && key_of_line(kept.line) == key_of_line(line.line)) {
                    if (line.line < kept.line) {
                        mark(kept.line);
                        slots[s] = static_cast<uint32_t>(i + 1);
                    } else {
                        mark(line.line);
                    }
                    break;
                }
            }
        }
    }
}

}  // namespace

DomainList::Buffer::Buffer(PackedStrings list) : items(std::move(list))
{
    // One walk over the items: each is told a host name or not, and its lines'
    // keys are hashed while its bytes are at hand. The bytes of every line are
    // counted here; repeated lines are taken off as they are found.
    facts.resize(items.size());
    KeyedLines lines;
    lines.reserve(items.size() * 2);
    std::string name;
    const std::string_view text = items.text();
    items.for_each([&](size_t i, std::string_view item) {
        uint32_t fact = HOST;
        std::string_view host = item;
        if (is_plain_host_name(item)) {
            const auto begin = static_cast<size_t>(item.data() - text.data());
            if (item.size() <= PADDING && text.size() - begin >= PADDING) fact |= PADDED;
        } else {
            name.clear();
            if (!append_host_name(name, item)) {
                facts[i] = 0;
                return;
            }
            fact |= RENAMED;
            renamed.emplace_back(static_cast<uint32_t>(i), name);
            host = name;
        }
        // Both lines' keys are "www." keys of one name but for the line of a
        // name not starting with "www.": the group is of that "www." key.
        uint64_t www_key_hash = hash_key(key_of(host, false));
        lines.push_back({www_key_hash, static_cast<uint32_t>(i * 2)});
        line_bytes += LINE_OVERHEAD + host.size();
        if (!host.starts_with(WWW)) {
            fact |= WWW_LINE;
            www_key_hash = hash_key(key_of(host, true));
            lines.push_back({www_key_hash, static_cast<uint32_t>(i * 2 + 1)});
            line_bytes += LINE_OVERHEAD + WWW.size() + host.size();
        }
        facts[i] = fact | group_of(www_key_hash) << GROUP_SHIFT;
    });
    renamed.shrink_to_fit();

    const auto key_of_line = [this](uint32_t line) {
        return key_of(host_name(line / 2), line % 2 == 1);
    };
    mark_repeats(lines, key_of_line, [this](uint32_t line) {
        const size_t i = line / 2;
        const bool www = line % 2 == 1;
        facts[i] |= www ? WWW_REPEATS : NAME_REPEATS;
        line_bytes -= LINE_OVERHEAD + (www ? WWW.size() : 0) + host_name(i).size();
    });
}

uint32_t DomainList::name_group(std::string_view line_name)
{
    if (line_name.starts_with(WWW)) line_name.remove_prefix(WWW.size());
    return group_of(hash_key({line_name, true}));
}

std::string_view DomainList::Buffer::host_name(size_t i) const
{
    if (!(facts[i] & HOST)) return {};
    if (!(facts[i] & RENAMED)) return items[i];
    const auto at =
        std::lower_bound(renamed.begin(), renamed.end(), static_cast<uint32_t>(i),
                         [](const auto& entry, uint32_t item) { return entry.first < item; });
    return at->second;
}

DomainList::DomainList() : buffer_(empty_buffer()) {}

DomainList::DomainList(const std::vector<std::string>& items)
{
    PackedStrings packed;
    size_t bytes = 0;
    for (const std::string& item : items) bytes += item.size();
    packed.reserve(items.size(), bytes);
    for (const std::string& item : items) packed.push_back(item);
    buffer_ = std::make_shared<const Buffer>(std::move(packed));
}

DomainList::DomainList(std::initializer_list<std::string_view> items)
{
    PackedStrings packed;
    for (const std::string_view item : items) packed.push_back(item);
    buffer_ = std::make_shared<const Buffer>(std::move(packed));
}

DomainList::DomainList(PackedStrings items)
    : buffer_(items.empty() ? empty_buffer() : std::make_shared<const Buffer>(std::move(items)))
{
}

const std::shared_ptr<const DomainList::Buffer>& DomainList::empty_buffer()
{
    static const std::shared_ptr<const Buffer> empty =
        std::make_shared<const Buffer>(PackedStrings());
    return empty;
}

std::vector<std::string> DomainList::list() const
{
    return {begin(), end()};
}

DomainList::Host DomainList::host(size_t i) const
{
    return host_of(buffer_->facts[i], buffer_->host_name(i));
}

void DomainList::push_back(std::string_view item)
{
    PackedStrings packed;
    packed.reserve(size() + 1, buffer_->items.bytes() + item.size());
    for (const std::string_view kept : *this) packed.push_back(kept);
    packed.push_back(item);
    buffer_ = std::make_shared<const Buffer>(std::move(packed));
}

bool operator==(const DomainList& list, const std::vector<std::string>& other)
{
    return std::equal(list.begin(), list.end(), other.begin(), other.end());
}

}  // namespace tamsel
