/*
 * Tests forever blocks, unblock requests and the permanent domain list built from them. A request
 * waits until opens_at and is open from then on, unless it is cancelled or declined. Open own
 * requests lift forever blocks with their exact domain, open adult requests exempt adult-list
 * domains, and requests are pruned 30 days after opening. PermanentList caches the permanent list,
 * and the tests check when it hands back shared storage and when it rebuilds.
 */
#include "state/forever.hpp"

#include "state/data.hpp"
#include "support/testing.hpp"

namespace tamsel::state {
namespace {

using Strings = std::vector<std::string>;

Instant at(const char* text)
{
    return *parse_instant(text);
}

// Builds a request with a fixed reason and creation time. Only kind, domain and opens_at vary, and
// the id is derived from the domain.
UnblockRequest request(std::string kind, std::string domain, std::string opens_at)
{
    UnblockRequest r;
    r.id = "r-" + domain;
    r.kind = std::move(kind);
    r.domain = std::move(domain);
    r.reason = "because";
    r.created_at = "2026-03-01T10:00:00.000Z";
    r.opens_at = std::move(opens_at);
    r.updated_at = r.created_at;
    return r;
}

constexpr const char* OPENS = "2026-03-04T10:00:00.000Z";
// BEFORE is one millisecond before OPENS, so the opening boundary is tested exactly.
constexpr const char* BEFORE = "2026-03-04T09:59:59.999Z";
constexpr const char* AFTER = "2026-03-05T00:00:00.000Z";

TEST(UnblockRequests, WaitingAndOpenTable)
{
    auto plain = request("own", "a.example", OPENS);
    auto cancelled = plain;
    cancelled.cancelled_at = "2026-03-02T00:00:00Z";
    auto declined = plain;
    declined.declined_at = "2026-03-02T00:00:00Z";
    auto unreadable = request("own", "a.example", "in three days");

    // Waiting means before opening, and open means at or after it. Cancelled and declined requests
    // are neither, and an unreadable opens_at keeps a request waiting at any time.
    struct Case {
        const char* what;
        const UnblockRequest& r;
        const char* now;
        bool waiting;
        bool open;
    } cases[] = {
        {"before opening", plain, BEFORE, true, false},
        {"at opening", plain, OPENS, false, true},
        {"after opening", plain, AFTER, false, true},
        {"cancelled before", cancelled, BEFORE, false, false},
        {"cancelled after", cancelled, AFTER, false, false},
        {"declined", declined, AFTER, false, false},
        {"unreadable", unreadable, "2099-01-01T00:00:00Z", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_request_waiting(c.r, at(c.now)), c.waiting) << c.what;
        EXPECT_EQ(is_request_open(c.r, at(c.now)), c.open) << c.what;
    }
}

TEST(ForeverBlocks, OpenOwnRequestLiftsEveryBlockOfItsDomainWithDeletedChanges)
{
    Data data;
    data.lifetime = {{"b1", "a.example", "t"},
                     {"b2", "keep.example", "t"},
                     {"b3", "a.example", "t"},
                     {"b4", "A.example", "t"}};
    data.unblock_requests = {request("own", "a.example", OPENS),
                             request("adult", "keep.example", OPENS),
                             request("own", "keep.example", AFTER)};

    // Before opening nothing is lifted. At opening b1 and b3 go, while b4 differs in letter case
    // and stays, and the adult request lifts nothing.
    EXPECT_EQ(lift_forever_blocks(data, at(BEFORE)), 0u);
    EXPECT_EQ(data.lifetime.size(), 4u);

    EXPECT_EQ(lift_forever_blocks(data, at(OPENS)), 2u);
    Strings left;
    for (const auto& b : data.lifetime) left.push_back(b.id);
    // Domains are compared exactly; an "adult" request lifts no forever block.
    EXPECT_EQ(left, (Strings{"b2", "b4"}));
    // Lifting leaves the requests themselves in place.
    EXPECT_EQ(data.unblock_requests.size(), 3u);

    // Each lifted block queues a deleted lifetime change, in list order, stamped with now and
    // carrying the block's value.
    ASSERT_EQ(data.pending.size(), 2u);
    EXPECT_EQ(data.pending[0].kind, "lifetime");
    EXPECT_EQ(data.pending[0].id, "b1");
    EXPECT_EQ(data.pending[1].id, "b3");
    EXPECT_TRUE(data.pending[1].deleted);
    EXPECT_EQ(data.pending[1].updated_at, "2026-03-04T10:00:00.000Z");
    EXPECT_EQ(data.pending[1].data, lifetime_block_to_value({"b3", "a.example", "t"}));

    // The "own" request for keep.example opens later and lifts it then.
    EXPECT_EQ(lift_forever_blocks(data, at(AFTER)), 1u);
    EXPECT_EQ(data.pending.size(), 3u);
    // Lifted blocks are gone, so a repeat call lifts nothing.
    EXPECT_EQ(lift_forever_blocks(data, at(AFTER)), 0u);
}

class Permanent : public ::testing::Test {
protected:
    Permanent()
    {
        // own.example is listed twice among the forever blocks, a.example twice in the adult list,
        // and b.example in both.
        data_.lifetime = {
            {"1", "own.example", "t"}, {"2", "b.example", "t"}, {"3", "own.example", "t"}};
        data_.adult_domains = {"a.example", "b.example", "c.example", "a.example", "d.example"};
    }
    Data data_;
};

TEST_F(Permanent, ForeverBlocksFirstThenAdultListWithoutRepeats)
{
    // Forever domains come first in stored order, then adult domains, with each domain appearing
    // once.
    EXPECT_EQ(permanent_domains(data_, at(BEFORE)),
              (Strings{"own.example", "b.example", "a.example", "c.example", "d.example"}));
}

TEST_F(Permanent, OnlyOpenAdultRequestsExempt)
{
    auto cancelled = request("adult", "d.example", OPENS);
    cancelled.cancelled_at = "2026-03-02T00:00:00Z";
    data_.unblock_requests = {request("adult", "a.example", OPENS), cancelled,
                              request("own", "c.example", OPENS),
                              // An exemption never removes a forever block.
                              request("adult", "b.example", OPENS)};
    // Before opening nothing is exempt. At opening only the adult request for a.example takes
    // effect: the cancelled request, the own request and the exemption of forever-blocked
    // b.example change nothing.
    EXPECT_EQ(permanent_domains(data_, at(BEFORE)),
              (Strings{"own.example", "b.example", "a.example", "c.example", "d.example"}));
    EXPECT_EQ(permanent_domains(data_, at(OPENS)),
              (Strings{"own.example", "b.example", "c.example", "d.example"}));

    // Pruned 30 days after opening: the domain is blocked again.
    EXPECT_EQ(prune_unblock_requests(data_, at("2026-04-03T10:00:00Z")), 0u);
    // Exactly 30 days after opening, all four requests are kept. One millisecond later all four
    // are removed, the cancelled one included.
    EXPECT_EQ(prune_unblock_requests(data_, at("2026-04-03T10:00:00.001Z")), 4u);
    EXPECT_EQ(permanent_domains(data_, at(AFTER)),
              (Strings{"own.example", "b.example", "a.example", "c.example", "d.example"}));
}

TEST_F(Permanent, CacheHandsOutTheSameListUntilAnInputChanges)
{
    PermanentList cache;
    // get returns a PermanentDomains, and shares tells whether two results use the same storage.
    auto first = cache.get(data_, at(BEFORE));
    EXPECT_EQ(first.list(), permanent_domains(data_, at(BEFORE)));
    EXPECT_TRUE(cache.get(data_, at(BEFORE)).shares(first));
    // The adult list is Data's own, not a copy of its domains.
    EXPECT_TRUE(first.adult.same_buffer(data_.adult_domains));

    // Time alone changes the list when an exemption opens.
    data_.unblock_requests = {request("adult", "c.example", OPENS)};
    // Before the exemption opens, the inputs give the same list, so the cached one comes back.
    EXPECT_TRUE(cache.get(data_, at(BEFORE)).shares(first));
    auto opened = cache.get(data_, at(OPENS));
    EXPECT_FALSE(opened.shares(first));
    EXPECT_EQ(opened.list(), permanent_domains(data_, at(OPENS)));

    auto copy = data_;  // another Data with equal content reuses the list
    EXPECT_TRUE(cache.get(copy, at(AFTER)).shares(opened));

    // Replacing the adult list with edited contents forces a rebuild.
    auto changed = copy.adult_domains.list();
    changed.back() = "e.example";
    copy.adult_domains = changed;
    EXPECT_EQ(cache.get(copy, at(AFTER)).list().back(), "e.example");
    // Removing and renaming forever blocks also forces a rebuild, and the renamed domain then
    // leads the list.
    copy.lifetime.pop_back();
    copy.lifetime[0].domain = "z.example";
    EXPECT_EQ(cache.get(copy, at(AFTER)).list(), permanent_domains(copy, at(AFTER)));
    EXPECT_EQ(cache.get(copy, at(AFTER)).list().front(), "z.example");
    copy.lifetime.clear();
    // With no forever blocks the list is just the adult domains, with c.example still exempt and
    // the repeat dropped.
    EXPECT_EQ(cache.get(copy, at(AFTER)).list(), (Strings{"a.example", "b.example", "e.example"}));
}

// Assembles a PermanentDomains straight from forever, adult and exempt lists, without going
// through Data.
PermanentDomains parts(Strings forever, Strings adult, Strings exempt)
{
    return PermanentDomains(SharedList<std::string>(std::move(forever)),
                            DomainList(adult),
                            SharedList<std::string>(std::move(exempt)));
}

TEST_F(Permanent, EmptyOnlyWhenNoDomainIsLeft)
{
    // empty() must agree with list().empty(). Exemptions remove adult domains, repeats included,
    // but never forever domains.
    struct Case {
        const char* name;
        PermanentDomains parts;
        bool empty;
    } cases[] = {
        {"nothing", parts({}, {}, {}), true},
        {"a forever block", parts({"f.example"}, {}, {}), false},
        {"adult list", parts({}, {"a.example", "b.example"}, {}), false},
        {"every adult domain exempt",
         parts({}, {"b.example", "a.example", "a.example"}, {"a.example", "b.example"}), true},
        {"one adult domain left", parts({}, {"b.example", "a.example"}, {"b.example"}), false},
        {"exemption of a forever domain", parts({"f.example"}, {}, {"f.example"}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.parts.empty(), c.empty);
        EXPECT_EQ(c.parts.list().empty(), c.empty);
    }
}

TEST(UnblockRequests, PruningKeepsUnreadableAndRecentRequests)
{
    Data data;
    data.unblock_requests = {request("own", "old", "2026-01-01T00:00:00Z"),
                             request("own", "bad", "later"),
                             request("own", "recent", "2026-02-15T00:00:00Z")};
    // Only the request opened more than 30 days before now is removed. The one with an unreadable
    // opens_at is kept, and the remaining requests keep their order.
    EXPECT_EQ(prune_unblock_requests(data, at("2026-03-10T00:00:00Z")), 1u);
    ASSERT_EQ(data.unblock_requests.size(), 2u);
    EXPECT_EQ(data.unblock_requests[0].domain, "bad");
    EXPECT_EQ(data.unblock_requests[1].domain, "recent");
}

}  // namespace
}  // namespace tamsel::state
