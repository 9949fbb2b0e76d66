#include "base/shared_list.hpp"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/json_parse.hpp"
#include "base/json_writer.hpp"
#include "base/record.hpp"
#include "support/testing.hpp"

namespace tamsel {
namespace {

TEST(SharedList, CopiesShareUntilOneChanges)
{
    SharedList<std::string> a{"x", "y"};
    SharedList<std::string> b = a;
    EXPECT_TRUE(a.same_buffer(b));

    b.edit().back() = "z";
    EXPECT_FALSE(a.same_buffer(b));
    EXPECT_EQ(a.list(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(b.list(), (std::vector<std::string>{"x", "z"}));

    // A list nobody else shares changes in place; equal content compares equal.
    b.push_back("w");
    EXPECT_EQ(b.size(), 3u);
    SharedList<std::string> c{"x", "z", "w"};
    EXPECT_EQ(b, c);
    EXPECT_FALSE(b.same_buffer(c));

    b.clear();
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(c.size(), 3u);
}

TEST(SharedList, ReadsAndWritesAsAPlainList)
{
    auto v = json::parse_json(R"(["a", "b"])");
    ASSERT_OK(v);
    auto list = record::from_value<SharedList<std::string>>(*v);
    ASSERT_OK(list);
    EXPECT_EQ(list->list(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(record::to_value(*list), *v);
    EXPECT_FALSE(record::from_value<SharedList<std::string>>(*json::parse_json(R"(["a", 1])")));
}

// Writes `list` inside `depth` containers, objects and arrays in turn, each with
// members before and after it when `siblings`. With `spill`, the text goes out
// through a writer's small spill buffer, as state.json does.
template <typename List>
std::string nested(const List& list, bool pretty, int depth, bool siblings, bool spill)
{
    std::string buffer;
    std::string spilled;
    json::TextWriter w(buffer, pretty);
    if (spill) w.set_spill(8, [&](std::string_view chunk) { spilled += chunk; });
    for (int level = 0; level < depth; ++level) {
        if (level % 2 == 0) {
            w.begin_object();
            if (siblings) {
                w.key("before");
                w.integer(level);
            }
            w.key("list");
        } else {
            w.begin_array();
            if (siblings) w.string("before");
        }
    }
    record::Codec<List>::write(w, list);
    for (int level = depth - 1; level >= 0; --level) {
        if (level % 2 == 0) {
            if (siblings) {
                w.key("after");
                w.boolean(true);
            }
            w.end_object();
        } else {
            if (siblings) w.null();
            w.end_array();
        }
    }
    w.flush();
    return spill ? spilled : buffer;
}

// Texts compared by where they first differ: a line-by-line report of two long
// texts would take minutes.
::testing::AssertionResult same_text(const std::string& got, const std::string& want)
{
    if (got == want) return ::testing::AssertionSuccess();
    const auto at = static_cast<size_t>(
        std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin());
    const size_t from = at < 40 ? 0 : at - 40;
    return ::testing::AssertionFailure()
           << "sizes " << got.size() << " and " << want.size() << ", first differ at " << at
           << ":\n  got  ..." << got.substr(from, 80) << "\n  want ..." << want.substr(from, 80);
}

// The text kept with the list is exactly what the writer writes for the same items
// as a plain list at that spot: any depth, either layout, first member or not,
// through a spill buffer or not, short or long; made on the first write, read back
// on the next.
// A domain list keeps its text the same way.
TEST(SharedList, KeptTextReadsAsThePlainListAtEverySpot)
{
    // The last is long enough to be made in many pieces.
    std::vector<std::string> long_list;
    for (int i = 0; i < 20000; ++i)
        long_list.push_back(i % 997 == 0 ? "odd \"" + std::to_string(i) + "\"\n"
                                         : "site" + std::to_string(i) + ".example");
    const std::vector<std::vector<std::string>> lists = {
        {},
        {"one.example"},
        {"a.example", "quote\"d", "tab\there", "back\\slash", "\xc3\xbc.example"},
        long_list};
    for (const auto& items : lists) {
        for (bool pretty : {true, false}) {
            for (int depth = 0; depth <= 4; ++depth) {
                for (bool siblings : {false, true}) {
                    for (bool spill : {false, true}) {
                        SCOPED_TRACE(::testing::Message()
                                     << items.size() << " items, pretty " << pretty << ", depth "
                                     << depth << ", siblings " << siblings << ", spill " << spill);
                        const std::string plain = nested(items, pretty, depth, siblings, spill);
                        const SharedList<std::string> shared(items);
                        EXPECT_TRUE(
                            same_text(nested(shared, pretty, depth, siblings, spill), plain));
                        EXPECT_TRUE(
                            same_text(nested(shared, pretty, depth, siblings, spill), plain));
                        const SharedList<std::string> copy = shared;
                        EXPECT_TRUE(same_text(nested(copy, pretty, depth, siblings, spill), plain));
                        const DomainList packed(items);
                        EXPECT_TRUE(
                            same_text(nested(packed, pretty, depth, siblings, spill), plain));
                        EXPECT_TRUE(
                            same_text(nested(packed, pretty, depth, siblings, spill), plain));
                    }
                }
            }
        }
    }
}

// A list is written once per form; copies sharing its buffer reuse the text; every
// change (in place, of a copy, a new list) writes the changed list afresh, and
// the other copies keep theirs.
TEST(SharedList, KeptTextIsMadeOncePerFormAndFollowsEveryChange)
{
    auto pretty_text = [](const std::vector<std::string>& items) {
        return record::to_pretty_text(items);
    };
    auto compact_text = [](const std::vector<std::string>& items) {
        return record::to_compact_text(items);
    };
    int made = 0;
    auto counted = [&](const std::vector<std::string>& items) {
        ++made;
        return record::to_pretty_text(items);
    };
    std::string out;
    const uint32_t pretty_form = json::TextWriter(out, true).form();
    const uint32_t compact_form = json::TextWriter(out, false).form();

    SharedList<std::string> a{"x.example", "y.example"};
    EXPECT_EQ(record::to_pretty_text(a), pretty_text(a));
    EXPECT_EQ(record::to_compact_text(a), compact_text(a));
    SharedList<std::string> b = a;
    EXPECT_EQ(*b.text(pretty_form, counted), pretty_text(a));
    EXPECT_EQ(*b.text(compact_form, counted), compact_text(a));
    EXPECT_EQ(made, 0);
    EXPECT_EQ(b.text(pretty_form, counted), a.text(pretty_form, counted));
    EXPECT_EQ(made, 0);

    b.edit()[1] = "z.example";  // b gets a buffer of its own
    EXPECT_EQ(record::to_pretty_text(b), pretty_text(b));
    EXPECT_EQ(record::to_pretty_text(a), pretty_text(a));
    EXPECT_NE(record::to_pretty_text(a), record::to_pretty_text(b));

    b.push_back("w.example");  // b alone holds its buffer: changed in place
    EXPECT_EQ(record::to_pretty_text(b), pretty_text(b));
    EXPECT_EQ(record::to_compact_text(b), compact_text(b));
    b.edit().clear();
    EXPECT_EQ(record::to_pretty_text(b), "[]");

    a = SharedList<std::string>{"new.example"};  // a list put in place of another
    EXPECT_EQ(record::to_pretty_text(a), "[\n  \"new.example\"\n]");
    made = 0;
    EXPECT_EQ(*a.text(pretty_form, counted), "[\n  \"new.example\"\n]");
    EXPECT_EQ(made, 0);
}

// A list that only grew at its end since its text was made is written from that
// text and its new items, and reads exactly as the plain list at every spot: any
// depth, either layout, one or more items appended at once, to a copy (as a
// transaction appends) or in place, from one item or from many.
TEST(SharedList, AListThatGrewAtItsEndReadsAsThePlainListAtEverySpot)
{
    std::vector<std::string> many;
    for (int i = 0; i < 300; ++i) many.push_back("site" + std::to_string(i) + ".example");
    const std::vector<std::vector<std::string>> starts = {
        {"one.example"}, {"a.example", "quote\"d", "tab\there"}, many};
    for (const auto& items : starts) {
        for (bool pretty : {true, false}) {
            for (int depth = 0; depth <= 4; ++depth) {
                for (bool siblings : {false, true}) {
                    for (int appended : {1, 3}) {
                        for (bool on_a_copy : {true, false}) {
                            SCOPED_TRACE(::testing::Message()
                                         << items.size() << " items, pretty " << pretty
                                         << ", depth " << depth << ", siblings " << siblings
                                         << ", appended " << appended << ", on a copy "
                                         << on_a_copy);
                            SharedList<std::string> kept(items);
                            (void)nested(kept, pretty, depth, siblings, false);  // keeps a text
                            SharedList<std::string> grown = kept;
                            if (!on_a_copy) kept = SharedList<std::string>();
                            std::vector<std::string> plain = items;
                            for (int i = 0; i < appended; ++i) {
                                std::string item = "new\"" + std::to_string(i) + ".example";
                                grown.push_back(item);
                                plain.push_back(item);
                            }
                            EXPECT_TRUE(same_text(nested(grown, pretty, depth, siblings, false),
                                                  nested(plain, pretty, depth, siblings, false)));
                        }
                    }
                }
            }
        }
    }
}

// The text of a list that grew at its end is made from the head it had; any other
// change, or an append after one, makes it whole again.
TEST(SharedList, OnlyAnAppendKeepsTheTextAsAHead)
{
    std::string out;
    const uint32_t form = json::TextWriter(out, true).form();
    std::vector<std::string> heads;
    std::vector<size_t> counts;
    int whole = 0;
    const auto make = [&](const std::vector<std::string>& items) {
        ++whole;
        return record::to_pretty_text(items);
    };
    const auto extend = [&](const std::string& head, size_t count,
                            const std::vector<std::string>& items) {
        heads.push_back(head);
        counts.push_back(count);
        return record::to_pretty_text(items);
    };

    SharedList<std::string> list{"a", "b"};
    const std::string first = *list.text(form, make, extend);
    EXPECT_EQ(whole, 1);
    list.push_back("c");
    list.push_back("d");  // no text made between: the head stays the first two
    EXPECT_EQ(*list.text(form, make, extend), record::to_pretty_text(list.list()));
    EXPECT_EQ(heads, std::vector<std::string>{first});
    EXPECT_EQ(counts, std::vector<size_t>{2});
    EXPECT_EQ(whole, 1);

    list.edit()[0] = "z";  // a change elsewhere drops the head
    list.push_back("e");
    EXPECT_EQ(*list.text(form, make, extend), record::to_pretty_text(list.list()));
    EXPECT_EQ(whole, 2);
    EXPECT_EQ(counts.size(), 1u);

    SharedList<std::string> empty;
    (void)empty.text(form, make, extend);
    empty.push_back("x");  // an empty list's text is no head
    (void)empty.text(form, make, extend);
    EXPECT_EQ(whole, 4);
    EXPECT_EQ(counts.size(), 1u);
}

// Saves run on the command, engine and sync threads: copies of one list written
// at once all read the same, the first writer's text shared by the others.
TEST(SharedList, KeptTextIsSharedByWritersOnSeveralThreads)
{
    std::vector<std::string> items;
    for (int i = 0; i < 2000; ++i) items.push_back("site" + std::to_string(i) + ".example");
    const std::string expected = record::to_pretty_text(items);
    const SharedList<std::string> list(items);
    std::vector<std::string> texts(4);
    std::vector<std::thread> writers;
    for (auto& text : texts)
        writers.emplace_back([&text, copy = list] { text = record::to_pretty_text(copy); });
    for (auto& w : writers) w.join();
    for (const auto& text : texts) EXPECT_EQ(text, expected);
}

// A copy read on another thread and released there, as a Snapshot's tasks are by
// the thread writing the reply: once it is gone the owner edits its list in place,
// after every reading of that thread (under TSan, a relaxed look at the count
// shows as a race here), and the text it then writes is the changed list's.
TEST(SharedList, TheOwnerEditsInPlaceOnlyAfterACopyReleasedOnAnotherThread)
{
    std::vector<std::string> items;
    for (int i = 0; i < 200; ++i) items.push_back("site" + std::to_string(i) + ".example");
    for (int round = 0; round < 20; ++round) {
        SharedList<std::string> owner(items);
        const std::string* const before = owner.data();
        std::atomic<bool> released{false};
        std::string read;
        size_t bytes = 0;
        std::thread reader([&read, &bytes, &released, copy = owner]() mutable {
            read = record::to_compact_text(copy);
            for (const auto& item : copy) bytes += item.size();
            copy = SharedList<std::string>();
            // Relaxed on purpose: only the list's own count may order the owner's
            // edit after the readings above.
            released.store(true, std::memory_order_relaxed);
        });
        while (!released.load(std::memory_order_relaxed)) std::this_thread::yield();
        owner.edit()[0] = "changed.example";
        EXPECT_EQ(owner.data(), before) << "edited in place once no copy was left";
        reader.join();
        EXPECT_EQ(read, record::to_compact_text(items));
        EXPECT_EQ(bytes, read.size() - 2 - 3 * items.size() + 1);
        std::vector<std::string> changed = items;
        changed[0] = "changed.example";
        EXPECT_EQ(record::to_compact_text(owner), record::to_compact_text(changed));
    }
}

// A list moved from is left empty and usable.
TEST(SharedList, AListMovedFromIsEmpty)
{
    SharedList<std::string> a{"x", "y"};
    SharedList<std::string> b = std::move(a);
    EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move)
    a.push_back("z");
    EXPECT_EQ(a.list(), (std::vector<std::string>{"z"}));
    EXPECT_EQ(b.list(), (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace tamsel
