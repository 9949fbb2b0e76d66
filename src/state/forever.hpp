#pragma once

// Forever blocks and the requests that lift them: when a request is waiting or
// open, the blocks an open request removes, the permanent list of the hosts file
// and the pruning of old requests. The engine applies these at every tick.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "state/clock.hpp"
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

// The domains of the forever blocks in list order, then those of the adult-site
// list that no open "adult" request exempts, without repeats.
std::vector<std::string> permanent_domains(const Data& data, Instant now);

// permanent_domains for a caller that asks every second: the list is rebuilt only
// when the forever blocks, the exempted domains or the adult-site list differ from
// the last build, and is handed out shared so that an unchanged list costs neither
// a copy nor an allocation. Not thread-safe; one per engine.
class PermanentList {
public:
    std::shared_ptr<const std::vector<std::string>> get(const Data& data, Instant now);

private:
    // The inputs of the last build; `list_` is null before the first.
    std::vector<std::string> lifetime_;
    std::vector<std::string> exempt_;
    std::vector<std::string> adult_;
    std::shared_ptr<const std::vector<std::string>> list_;
};

// Removes the requests whose opens_at reads and lies more than 30 days before now.
// Returns the number removed.
size_t prune_unblock_requests(Data& data, Instant now);

}  // namespace tamsel::state
