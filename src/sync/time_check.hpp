#pragma once

// The server-time check: asks the account server for its time through the `Date`
// header of GET /healthz and hands it on to learn the clock correction from.

#include <functional>

#include "base/result.hpp"
#include "state/corrected_clock.hpp"
#include "sync/api_client.hpp"
#include "sync/task_runtime.hpp"

namespace tamsel::sync {

// Receives the server's instant (UTC); learns the clock correction from it.
using ServerTimeSink = std::function<void(state::Instant)>;

// The server's time from the `Date` header of GET /healthz, whatever the status.
// A request that fails gives the API client's error; a missing header, one that is
// not visible text or not an RFC 2822 date gives `offline` "No time from Tamsel.".
[[nodiscard]] Result<state::Instant> fetch_server_time(const ApiClient& client);

// Fetches the server's time and hands it to the sink; on an error logs it at
// debug level and leaves the correction as it is.
void check_server_time(const ApiClient& client, const ServerTimeSink& set_correction);

// Runs check_server_time as a task of the runtime and returns at once.
// Requires: the client outlives the task.
void spawn_time_check(TaskRuntime& runtime, const ApiClient& client, ServerTimeSink set_correction);

}  // namespace tamsel::sync
