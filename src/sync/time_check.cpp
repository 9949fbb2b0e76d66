/*
 * Reads the server's clock from the Date header of a GET /healthz reply and hands it to a sink,
 * either inline through check_server_time or as a runtime task through spawn_time_check; on any
 * failure the sink is not called.
 */
#include "sync/time_check.hpp"

#include "base/log.hpp"
#include "sync/http_date.hpp"

namespace tamsel::sync {

namespace {

bool is_visible_text(std::string_view text)
{
    for (unsigned char c : text) {
        // Only printable ASCII and tab pass; other control bytes, DEL and any non-ASCII byte fail
        // before parsing.
        if ((c < 0x20 && c != '\t') || c >= 0x7f) return false;
    }
    return true;
}

}  // namespace

Result<state::Instant> fetch_server_time(const ApiClient& client)
{
    ApiRequest request{.body = nullptr, .method = Method::Get, .path = "/healthz", .token = {}};
    auto reply = client.send(request);
    if (!reply) return fail(reply.error().to_error());
    auto date = reply->header("Date");
    if (date && is_visible_text(*date)) {
        if (auto instant = parse_rfc2822(*date)) return *instant;
    }
    return fail("offline", "No time from Tamsel.");
}

void check_server_time(const ApiClient& client, const ServerTimeSink& set_correction)
{
    auto server_time = fetch_server_time(client);
    if (!server_time) {
        log::debug(log::TARGET_STATE, "time check failed, keeping clock correction: {}",
                   server_time.error().text());
        return;
    }
    set_correction(*server_time);
}

void spawn_time_check(TaskRuntime& runtime, const ApiClient& client, ServerTimeSink set_correction)
{
    // The client is captured by reference and so must outlive the task; the sink is moved into it.
    runtime.spawn([&client, set_correction = std::move(set_correction)]() {
        check_server_time(client, set_correction);
    });
}

}  // namespace tamsel::sync
