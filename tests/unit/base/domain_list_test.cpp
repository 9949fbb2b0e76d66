#include "base/domain_list.hpp"

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/host_name.hpp"
#include "base/json_parse.hpp"
#include "base/record.hpp"
#include "support/testing.hpp"

namespace tamsel {
namespace {

using Strings = std::vector<std::string>;

// Items a packed text could get wrong: empty ones first, last and in a row, a
// NUL inside, bytes past ASCII, and one long enough to move the text's buffer.
const Strings TRICKY_ITEMS = {"",          "",
                              "a.example", std::string("n\0l", 3),
                              "\xff\xfe",  std::string(5000, 'x'),
                              "",          "\xE2\x84\xAA.example",
                              "last"};

TEST(PackedStrings, HoldsWhatAPlainListHolds)
{
    PackedStrings packed;
    EXPECT_TRUE(packed.empty());
    size_t bytes = 0;
    for (const std::string& item : TRICKY_ITEMS) {
        packed.push_back(item);
        bytes += item.size();
    }
    packed.shrink_to_fit();
    ASSERT_EQ(packed.size(), TRICKY_ITEMS.size());
    EXPECT_EQ(packed.bytes(), bytes);
    EXPECT_EQ(packed.back(), TRICKY_ITEMS.back());
    for (size_t i = 0; i < TRICKY_ITEMS.size(); ++i) EXPECT_EQ(packed[i], TRICKY_ITEMS[i]) << i;
    EXPECT_EQ(Strings(packed.begin(), packed.end()), TRICKY_ITEMS);
    EXPECT_EQ(packed.end() - packed.begin(), static_cast<std::ptrdiff_t>(TRICKY_ITEMS.size()));

    // The same bytes cut elsewhere are another list.
    PackedStrings recut;
    recut.push_back("a.");
    recut.push_back("example");
    PackedStrings whole;
    whole.push_back("a.example");
    EXPECT_FALSE(recut == whole);
}

// Past a few megabytes the text and its offsets move into blocks of their own,
// and back to the heap when they shrink; what they hold moves with them.
TEST(PackedStrings, KeepsItsStringsWhileItsBuffersGrowLargeAndShrink)
{
    PackedStrings packed;
    const auto item = [](size_t i) { return "site" + std::to_string(i) + ".example"; };
    constexpr size_t COUNT = 700000;  // offsets past 2 MiB, text past 9 MiB
    for (size_t i = 0; i < COUNT; ++i) packed.push_back(item(i));
    packed.shrink_to_fit();
    ASSERT_EQ(packed.size(), COUNT);
    for (size_t i = 0; i < COUNT; i += 9973) EXPECT_EQ(packed[i], item(i)) << i;
    EXPECT_EQ(packed.back(), item(COUNT - 1));

    PackedStrings copy = packed;
    EXPECT_TRUE(copy == packed);
    PackedStrings few;
    for (size_t i = 0; i < 3; ++i) few.push_back(packed[i]);
    few.shrink_to_fit();
    packed = few;  // the large blocks go back
    EXPECT_EQ(Strings(packed.begin(), packed.end()), (Strings{item(0), item(1), item(2)}));

    const LargeBuffer buffer(LARGE_BUFFER_BYTES + 1);
    EXPECT_EQ(std::count(buffer.data(), buffer.data() + buffer.size(), '\0'),
              static_cast<std::ptrdiff_t>(buffer.size()));
}

TEST(DomainList, ListsEqualAndCopiesShare)
{
    const DomainList list(TRICKY_ITEMS);
    EXPECT_EQ(list.list(), TRICKY_ITEMS);
    EXPECT_TRUE(list == TRICKY_ITEMS);
    DomainList copy = list;
    EXPECT_TRUE(copy.same_buffer(list));
    copy.push_back("more.example");
    EXPECT_FALSE(copy.same_buffer(list));
    EXPECT_EQ(list.list(), TRICKY_ITEMS);
    EXPECT_EQ(copy.size(), TRICKY_ITEMS.size() + 1);
    EXPECT_EQ(copy.back(), "more.example");
    const DomainList equal(TRICKY_ITEMS);
    EXPECT_TRUE(equal == list);
    EXPECT_FALSE(equal.same_buffer(list));
    copy.clear();
    EXPECT_TRUE(copy.empty());
    EXPECT_TRUE(copy.same_buffer(DomainList()));
}

// What the hosts file makes of each domain, worked out the plain way: the host
// name as append_host_name writes it, and a set of every line name written so far.
std::vector<DomainList::Host> plain_hosts(const Strings& items, std::vector<std::string>& names,
                                          size_t& line_bytes)
{
    std::vector<DomainList::Host> hosts(items.size());
    names.assign(items.size(), "");
    std::set<std::string> written;
    line_bytes = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        std::string name;
        if (!append_host_name(name, items[i])) continue;
        names[i] = name;
        DomainList::Host& host = hosts[i];
        host.www_line = !name.starts_with("www.");
        host.name_repeats = !written.insert(name).second;
        if (!host.name_repeats) line_bytes += 9 + name.size();
        if (host.www_line) {
            host.www_repeats = !written.insert("www." + name).second;
            if (!host.www_repeats) line_bytes += 13 + name.size();
        }
    }
    return hosts;
}

void expect_plain_hosts(const Strings& items)
{
    std::vector<std::string> names;
    size_t line_bytes = 0;
    const auto expected = plain_hosts(items, names, line_bytes);
    const DomainList list(items);
    ASSERT_EQ(list.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "item " << i << ": " << items[i]);
        const DomainList::Host host = list.host(i);
        ASSERT_EQ(host.name, names[i]);
        if (names[i].empty()) continue;
        EXPECT_EQ(host.www_line, expected[i].www_line);
        EXPECT_EQ(host.name_repeats, expected[i].name_repeats);
        EXPECT_EQ(host.www_repeats, expected[i].www_repeats);
    }
    EXPECT_EQ(list.line_bytes(), line_bytes);

    // The walk renderings take gives what host(i) gives; a padded name can be
    // read PADDING bytes from its start within the list's own text; both
    // lines of a host share the group a renderer finds a name's group in.
    const std::string_view text = list.items().text();
    size_t visited = 0;
    list.for_each_host([&](size_t i, const DomainList::Host& host) {
        SCOPED_TRACE(::testing::Message() << "item " << i << ": " << items[i]);
        ASSERT_EQ(i, visited++);
        const DomainList::Host alone = list.host(i);
        EXPECT_EQ(host.name, alone.name);
        EXPECT_EQ(host.name.data(), alone.name.data());
        EXPECT_EQ(std::tie(host.www_line, host.name_repeats, host.www_repeats, host.padded,
                           host.name_group),
                  std::tie(alone.www_line, alone.name_repeats, alone.www_repeats, alone.padded,
                           alone.name_group));
        if (host.name.empty()) return;
        if (host.padded) {
            EXPECT_LE(host.name.size(), DomainList::PADDING);
            EXPECT_GE(host.name.data(), text.data());
            EXPECT_LE(host.name.data() + DomainList::PADDING, text.data() + text.size());
        } else {
            // Only names of their own, long names, and the last ones are not.
            const bool at_the_end = text.data() + text.size() - host.name.data() <
                                    static_cast<std::ptrdiff_t>(DomainList::PADDING);
            EXPECT_TRUE(host.name != items[i] || host.name.size() > DomainList::PADDING ||
                        at_the_end);
        }
        EXPECT_EQ(host.name_group, DomainList::name_group(host.name));
        if (host.www_line) {
            EXPECT_EQ(host.name_group, DomainList::name_group("www." + std::string(host.name)));
        }
    });
    EXPECT_EQ(visited, items.size());
}

TEST(DomainList, HostsAgreeWithAPlainReadingOfTrickyLists)
{
    const struct Case {
        const char* name;
        Strings items;
    } cases[] = {
        {"empty", {}},
        {"plain names", {"a.example", "b.example"}},
        {"a repeat", {"a.example", "b.example", "a.example"}},
        {"www. name after its bare name", {"a.example", "www.a.example"}},
        {"bare name after its www. name", {"www.a.example", "a.example"}},
        {"www.www.", {"www.a.example", "www.www.a.example", "a.example"}},
        {"case and blanks make one name",
         {"A.Example", " a.example ", "a.example", "\xE2\x80\x83WWW.a.EXAMPLE"}},
        {"the Kelvin sign", {"\xE2\x84\xAA.example", "k.example", "www.k.example"}},
        {"not host names",
         {"", " ", "nodot", ".lead.example", "two..dots", "a b.example", "x#.example",
          "line\n.example", "\xC3\xA9.example", "\xFF.example", "under_score.example"}},
        {"a trailing dot", {"a.example.", "a.example"}},
        {"short names", {"a.b", "www.a.b", "b", "a.b"}},
        {"names ending alike", {"one.example", "two.example", "www.one.example", "ne.example"}},
        {"around the padding",
         {"thirty-two-bytes-long.example.co", "thirty-three-bytes-long.example.c",
          "www.thirty-two-bytes-long.example.co", "a.b", "last.example"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_plain_hosts(c.items);
    }
}

// Long enough for the repeats to be found group by group, from a small pool so
// that repeats of every kind land in every group.
TEST(DomainList, HostsAgreeWithAPlainReadingOfALongRandomList)
{
    const std::string pieces[] = {"www.", "a", "b",       "K",   ".", "\xE2\x84\xAA",
                                  " ",    "-", "example", "com", "0", "_"};
    std::mt19937 random(20261214);
    std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(1, 6);
    Strings items;
    for (int i = 0; i < 60000; ++i) {
        std::string item;
        for (int n = length(random); n > 0; --n) item += pieces[piece(random)];
        items.push_back(item);
    }
    expect_plain_hosts(items);
}

TEST(DomainList, ReadsAsAPlainListReadsAndNamesTheBadItem)
{
    auto good = json::parse_json(R"(["a.example", "", "B.example"])");
    ASSERT_OK(good);
    auto list = record::from_value<DomainList>(*good);
    ASSERT_OK(list);
    EXPECT_EQ(list->list(), (Strings{"a.example", "", "B.example"}));

    auto bad = json::parse_json(R"(["a.example", null])");
    ASSERT_OK(bad);
    auto refused = record::from_value<DomainList>(*bad);
    auto refused_plain = record::from_value<Strings>(*bad);
    ASSERT_FALSE(refused);
    ASSERT_FALSE(refused_plain);
    EXPECT_EQ(refused.error().text(), refused_plain.error().text());
}

}  // namespace
}  // namespace tamsel
