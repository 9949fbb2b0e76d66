/*
 * Files and withdraws unblock requests inside the state transaction. Arguments are read and
 * checked before the transaction starts, so a bad kind, domain or reason fails without touching
 * state. Inside the transaction, file_request checks that an own-site request names a site blocked
 * forever and that no request of the same kind and domain is still waiting, then stamps the record
 * and queues it. Cancelling stamps the first uncancelled match. Both paths queue the record
 * through queue_request.
 */
#include "commands/request_commands.hpp"

#include <algorithm>
#include <string>

#include "base/try.hpp"
#include "base/uuid.hpp"
#include "commands/command_args.hpp"
#include "commands/command_error.hpp"
#include "commands/frame.hpp"
#include "commands/site_commands.hpp"
#include "commands/unblock_reason.hpp"
#include "state/change_queue.hpp"
#include "state/forever.hpp"

namespace tamsel::commands {
namespace {

using state::Data;
using state::Instant;
using state::UnblockRequest;

struct NewRequest {
    std::string kind;
    std::string domain;
    std::string reason;
};

// Kind is checked first, then require_domain normalises the domain and check_reason trims the
// reason; the first failure is the error, and the normalised values are what get stored.
Result<NewRequest> check_new_request(std::string kind, std::string_view domain,
                                     std::string_view reason)
{
    if (kind != "own" && kind != "adult")
        return tl::unexpected(err_invalid("A request is for your own site or an adult-list site."));
    std::string site = TAMSEL_TRY(require_domain(domain));
    std::string why = TAMSEL_TRY(check_reason(reason));
    return NewRequest{std::move(kind), std::move(site), std::move(why)};
}

// The queued stamp is the record's own updated_at, so the queued change and the stored record
// always carry the same instant.
void queue_request(Data& data, const UnblockRequest& request)
{
    state::queue_change(data, "unblock_request", request.id,
                        state::unblock_request_to_value(request), request.updated_at, false);
}

Result<void> file_request(Data& data, Instant now, const NewRequest& asked)
{
    // Only own-site requests need a lifetime block on the domain; an adult request is checked only
    // for a duplicate.
    if (asked.kind == "own") {
        bool forever =
            std::any_of(data.lifetime.begin(), data.lifetime.end(),
                        [&](const state::LifetimeBlock& b) { return b.domain == asked.domain; });
        if (!forever) return tl::unexpected(err_invalid("That site isn't blocked forever."));
    }
    // Only requests that is_request_waiting reports as waiting at `now` count, so the same kind
    // and domain can be filed again once no earlier request is waiting.
    bool waiting = std::any_of(data.unblock_requests.begin(), data.unblock_requests.end(),
                               [&](const UnblockRequest& r) {
                                   return r.kind == asked.kind && r.domain == asked.domain &&
                                          state::is_request_waiting(r, now);
                               });
    if (waiting)
        return tl::unexpected(
            command_error("request_pending", "You already asked. It opens after 3 days."));

    // Filed when written, not when the command began: a stamp is never older
    // than its write, and the wait counts from the same instant.
    const Instant filed = state::clock_now();
    const std::string stamp = state::to_rfc3339(filed);
    // opens_at is the filing instant plus UNBLOCK_WAIT (3 * 86400 seconds); for example, a request
    // filed at 09:00 on a Monday opens at 09:00 on Thursday. created_at and updated_at share one
    // stamp.
    UnblockRequest request{.id = new_uuid_v4(),
                           .kind = asked.kind,
                           .domain = asked.domain,
                           .reason = asked.reason,
                           .created_at = stamp,
                           .opens_at = state::to_rfc3339(filed + UNBLOCK_WAIT),
                           .cancelled_at = std::nullopt,
                           .declined_at = std::nullopt,
                           .updated_at = stamp};
    // Queued from the local record before it is moved into the list, because the move leaves
    // `request` unusable.
    queue_request(data, request);
    data.unblock_requests.push_back(std::move(request));
    return {};
}

void cancel_request_at(Data& data, std::string_view id)
{
    auto& requests = data.unblock_requests;
    // Only the first uncancelled request with the id is taken, so a second cancel of the same id
    // finds nothing and changes nothing.
    auto found = std::find_if(requests.begin(), requests.end(), [&](const UnblockRequest& r) {
        return r.id == id && !r.cancelled_at;
    });
    if (found == requests.end()) return;
    // Cancelled when written, and the record changed at that same instant.
    const std::string stamp = state::now_rfc3339();
    found->cancelled_at = stamp;
    found->updated_at = stamp;
    queue_request(data, *found);
}

}  // namespace

// All three arguments must be present before any of them is checked; the first missing one is the
// error.
Reply request_unblock(CommandContext& context, const json::Value& args)
{
    Args read("request_unblock", args);
    std::string kind = TAMSEL_TRY(read.text("kind"));
    std::string domain = TAMSEL_TRY(read.text("domain"));
    std::string reason = TAMSEL_TRY(read.text("reason"));
    NewRequest asked = TAMSEL_TRY(check_new_request(std::move(kind), domain, reason));
    return run_in_transaction(
        context, [&](Data& data, Instant now) { return file_request(data, now, asked); });
}

Reply cancel_request(CommandContext& context, const json::Value& args)
{
    // The id gets no other check: an unknown id leaves Data unchanged, and the reply is still the
    // Snapshot.
    std::string id = TAMSEL_TRY(Args("cancel_request", args).text("id"));
    return run_in_transaction(context, [&](Data& data, Instant) -> Result<void> {
        cancel_request_at(data, id);
        return {};
    });
}

}  // namespace tamsel::commands
