/*
 * Decides whether unblock requests are waiting or open, and removes the forever blocks that an
 * open "own" request lifts. Assembles the permanent domain list from three parts: the forever
 * blocks, the adult-site list and the domains that open "adult" requests exempt. PermanentList
 * keeps the last parts so an unchanged adult list is handed out again without a copy. Requests are
 * pruned a fixed time after they open.
 */
#include "state/forever.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "state/change_queue.hpp"
#include "state/data.hpp"

namespace tamsel::state {

namespace {

bool is_withdrawn(const UnblockRequest& request)
{
    // Either stamp withdraws the request whatever its opens_at.
    return request.cancelled_at.has_value() || request.declined_at.has_value();
}

// Domains of the open requests of one kind, sorted and without repeats.
std::vector<std::string> open_request_domains(const Data& data, std::string_view kind, Instant now)
{
    std::vector<std::string> domains;
    for (const auto& request : data.unblock_requests)
        if (request.kind == kind && is_request_open(request, now))
            domains.push_back(request.domain);
    // Sorted and without repeats so that contains can binary-search it.
    std::sort(domains.begin(), domains.end());
    domains.erase(std::unique(domains.begin(), domains.end()), domains.end());
    return domains;
}

bool contains(const std::vector<std::string>& sorted, std::string_view text)
{
    // std::less<> compares the string_view with the stored strings without building a string.
    return std::binary_search(sorted.begin(), sorted.end(), text, std::less<>{});
}

}  // namespace

bool is_request_waiting(const UnblockRequest& request, Instant now)
{
    if (is_withdrawn(request)) return false;
    auto opens = parse_instant(request.opens_at);
    // An unreadable opens_at counts as waiting, so such a request never opens and never lifts a
    // block.
    return !opens || *opens > now;
}

bool is_request_open(const UnblockRequest& request, Instant now)
{
    if (is_withdrawn(request)) return false;
    auto opens = parse_instant(request.opens_at);
    return opens && *opens <= now;
}

size_t lift_forever_blocks(Data& data, Instant now)
{
    // Only open "own" requests lift forever blocks; "adult" ones exempt domains instead.
    const auto lifted = open_request_domains(data, "own", now);
    if (lifted.empty()) return 0;
    const std::string stamp = to_rfc3339(now);
    std::vector<LifetimeBlock> kept;
    std::vector<LifetimeBlock> removed;
    for (auto& block : data.lifetime)
        (contains(lifted, block.domain) ? removed : kept).push_back(std::move(block));
    data.lifetime = std::move(kept);
    for (const auto& block : removed)
        queue_change(data, "lifetime", block.id, lifetime_block_to_value(block), stamp, true);
    return removed.size();
}

bool PermanentDomains::is_exempt(std::string_view domain) const
{
    return contains(exempt, domain);
}

bool PermanentDomains::empty() const
{
    // A forever block counts even when its domain is exempt, since for_each only filters the adult
    // list.
    if (!forever.empty()) return false;
    for (const std::string_view domain : adult)
        if (!is_exempt(domain)) return false;
    return true;
}

std::vector<std::string> PermanentDomains::list() const
{
    std::vector<std::string> out;
    out.reserve(forever.size() + adult.size());
    // Views into the parts, which outlive the set.
    std::unordered_set<std::string_view> seen;
    seen.reserve(forever.size() + adult.size());
    // A domain blocked for ever twice is still given once.
    for_each([&](std::string_view domain) {
        if (seen.insert(domain).second) out.emplace_back(domain);
    });
    return out;
}

namespace {

std::vector<std::string> forever_domains(const Data& data)
{
    std::vector<std::string> domains;
    domains.reserve(data.lifetime.size());
    for (const auto& block : data.lifetime) domains.push_back(block.domain);
    return domains;
}

}  // namespace

PermanentDomains permanent_parts(const Data& data, Instant now)
{
    return {forever_domains(data), data.adult_domains, open_request_domains(data, "adult", now)};
}

std::vector<std::string> permanent_domains(const Data& data, Instant now)
{
    return permanent_parts(data, now).list();
}

PermanentDomains PermanentList::get(const Data& data, Instant now)
{
    auto exempt = open_request_domains(data, "adult", now);
    // The cached forever domains must match the current blocks' domains one for one, in order and
    // length.
    const bool same_forever = std::equal(
        last_.forever.begin(), last_.forever.end(), data.lifetime.begin(), data.lifetime.end(),
        [](const std::string& a, const LifetimeBlock& b) { return a == b.domain; });
    // Both sides are sorted lists, so the same open requests found in another order still match.
    const bool same_exempt = exempt == last_.exempt.list();
    // The last parts hold a copy of the adult list, so any change of Data's list
    // gave that list a buffer of its own: sharing the buffer means unchanged.
    if (built_ && same_forever && same_exempt && last_.adult.same_buffer(data.adult_domains))
        return last_;

    // Parts that did not change keep their buffers.
    if (!built_ || !same_forever) last_.forever = forever_domains(data);
    if (!built_ || !same_exempt) last_.exempt = std::move(exempt);
    // Taking Data's list again makes the next call's buffer check pass until Data's list changes.
    last_.adult = data.adult_domains;
    built_ = true;
    return last_;
}

size_t prune_unblock_requests(Data& data, Instant now)
{
    // Requests with an unreadable opens_at never match and are kept; cancelled or declined ones go
    // by opens_at alike.
    const Instant cutoff = now - UNBLOCK_REQUEST_KEPT;
    return std::erase_if(data.unblock_requests, [&](const UnblockRequest& request) {
        auto opens = parse_instant(request.opens_at);
        return opens && *opens < cutoff;
    });
}

}  // namespace tamsel::state
