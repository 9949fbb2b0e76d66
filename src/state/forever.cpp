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
    return request.cancelled_at.has_value() || request.declined_at.has_value();
}

// Domains of the open requests of one kind, sorted and without repeats.
std::vector<std::string> open_request_domains(const Data& data, std::string_view kind, Instant now)
{
    std::vector<std::string> domains;
    for (const auto& request : data.unblock_requests)
        if (request.kind == kind && is_request_open(request, now))
            domains.push_back(request.domain);
    std::sort(domains.begin(), domains.end());
    domains.erase(std::unique(domains.begin(), domains.end()), domains.end());
    return domains;
}

bool contains(const std::vector<std::string>& sorted, std::string_view text)
{
    return std::binary_search(sorted.begin(), sorted.end(), text, std::less<>{});
}

std::vector<std::string> build_permanent(const std::vector<LifetimeBlock>& lifetime,
                                         const std::vector<std::string>& exempt,
                                         const std::vector<std::string>& adult)
{
    std::vector<std::string> list;
    list.reserve(lifetime.size() + adult.size());
    // Views into `lifetime` and `adult`, which outlive the set.
    std::unordered_set<std::string_view> seen;
    seen.reserve(lifetime.size() + adult.size());
    // A domain blocked for ever twice is still written once.
    for (const auto& block : lifetime)
        if (seen.insert(block.domain).second) list.push_back(block.domain);
    for (const auto& domain : adult)
        if (!contains(exempt, domain) && seen.insert(domain).second) list.push_back(domain);
    return list;
}

}  // namespace

bool is_request_waiting(const UnblockRequest& request, Instant now)
{
    if (is_withdrawn(request)) return false;
    auto opens = parse_instant(request.opens_at);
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

std::vector<std::string> permanent_domains(const Data& data, Instant now)
{
    return build_permanent(data.lifetime, open_request_domains(data, "adult", now),
                           data.adult_domains);
}

std::shared_ptr<const std::vector<std::string>> PermanentList::get(const Data& data, Instant now)
{
    auto exempt = open_request_domains(data, "adult", now);
    const bool same_lifetime =
        std::equal(lifetime_.begin(), lifetime_.end(), data.lifetime.begin(), data.lifetime.end(),
                   [](const std::string& a, const LifetimeBlock& b) { return a == b.domain; });
    // Comparing the adult list reads it once without allocating; rebuilding would
    // hash and copy every domain.
    if (list_ && same_lifetime && exempt == exempt_ && adult_ == data.adult_domains) return list_;

    list_ = std::make_shared<const std::vector<std::string>>(
        build_permanent(data.lifetime, exempt, data.adult_domains));
    lifetime_.clear();
    for (const auto& block : data.lifetime) lifetime_.push_back(block.domain);
    exempt_ = std::move(exempt);
    adult_ = data.adult_domains;
    return list_;
}

size_t prune_unblock_requests(Data& data, Instant now)
{
    const Instant cutoff = now - UNBLOCK_REQUEST_KEPT;
    return std::erase_if(data.unblock_requests, [&](const UnblockRequest& request) {
        auto opens = parse_instant(request.opens_at);
        return opens && *opens < cutoff;
    });
}

}  // namespace tamsel::state
