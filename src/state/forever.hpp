#pragma once

// Forever blocks and the requests that lift them: when a request is waiting or
// open, the blocks an open request removes, the permanent list of the hosts file
// and the pruning of old requests. The engine applies these at every tick.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/domain_list.hpp"
#include "base/shared_list.hpp"
#include "state/corrected_clock.hpp"
#include "state/forever_records.hpp"

namespace tamsel::state {

struct Data;

// An open request waits this long after it opened before it is pruned.
inline constexpr auto UNBLOCK_REQUEST_KEPT = std::chrono::hours{24 * 30};

// Neither cancelled nor declined, and opens_at after now or unreadable.
bool is_request_waiting(const UnblockRequest& request, Instant now);
// Neither cancelled nor declined, and opens_at readable and at or before now.
bool is_request_open(const UnblockRequest& request, Instant now);

// Removes every forever block whose domain has an open "own" request, queueing a
// deleted "lifetime" change for each, stamped `now`. The requests stay. Returns
// the number of blocks removed.
size_t lift_forever_blocks(Data& data, Instant now);

// The domains of the permanent section of the hosts file, kept as the parts they
// come from so that a hosts plan shares the adult-site list with Data instead of
// copying a million strings: the forever blocks' domains in list order, then the
// adult-site list less the domains an open "adult" request exempts. A domain may
// come more than once (the hosts text writes each name once); list() gives them
// without repeats.
struct PermanentDomains {
    SharedList<std::string> forever;
    DomainList adult;
    // Sorted, without repeats.
    SharedList<std::string> exempt;

    PermanentDomains() = default;
    // Domains of forever blocks alone.
    PermanentDomains(std::vector<std::string> domains) : forever(std::move(domains)) {}
    PermanentDomains(std::initializer_list<std::string> domains) : forever(domains) {}
    PermanentDomains(SharedList<std::string> forever_domains, DomainList adult_domains,
                     SharedList<std::string> exempt_domains)
        : forever(std::move(forever_domains)),
          adult(std::move(adult_domains)),
          exempt(std::move(exempt_domains))
    {
    }

    bool is_exempt(std::string_view domain) const;

    // Calls `visit(domain)` for each domain in order, repeats included.
    template <typename Visit>
    void for_each(Visit&& visit) const
    {
        for (const std::string& domain : forever) visit(std::string_view(domain));
        for (const std::string_view domain : adult)
            if (exempt.empty() || !is_exempt(domain)) visit(domain);
    }

    // True when no domain is left.
    bool empty() const;
    // The domains in order without repeats.
    std::vector<std::string> list() const;

    // True when every part shares its buffer with `other`'s: the same lists, unchanged.
    bool shares(const PermanentDomains& other) const
    {
        return forever.same_buffer(other.forever) && adult.same_buffer(other.adult) &&
               exempt.same_buffer(other.exempt);
    }

    bool operator==(const PermanentDomains&) const = default;
};

// The domains of the forever blocks in list order, then those of the adult-site
// list that no open "adult" request exempts.
PermanentDomains permanent_parts(const Data& data, Instant now);

// permanent_parts(data, now).list().
std::vector<std::string> permanent_domains(const Data& data, Instant now);

// permanent_parts for a caller that asks every second: the parts are rebuilt only
// when the forever blocks or the exempted domains differ from the last build, or
// Data's adult-site list no longer shares the last one's buffer; otherwise the last
// parts are handed out again, so an unchanged list costs neither a copy nor an
// allocation and plans that share it compare by pointer. Not thread-safe; one per
// engine.
class PermanentList {
public:
    PermanentDomains get(const Data& data, Instant now);

private:
    bool built_ = false;
    PermanentDomains last_;
};

// Removes the requests whose opens_at reads and lies more than 30 days before now.
// Returns the number removed.
size_t prune_unblock_requests(Data& data, Instant now);

}  // namespace tamsel::state
