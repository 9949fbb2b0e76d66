#include "sync/background.hpp"

#include <unordered_set>

#include "base/log.hpp"
#include "base/percent_encode.hpp"
#include "state/save_ahead.hpp"
#include "state/settings.hpp"
#include "state/store.hpp"
#include "sync/sync_pass.hpp"

namespace tamsel::sync {

namespace {

using namespace std::chrono_literals;

constexpr auto ADULT_REFRESH_AFTER_SUCCESS = std::chrono::seconds(6 * 3600);

}  // namespace

void background_sync(const SyncContext& context)
{
    if (auto synced = sync_once(context); !synced)
        log::debug(log::TARGET_SYNC, "background sync: {}", synced.error().text());
}

std::string adult_list_path(const std::optional<std::string>& version)
{
    std::string path = "/v1/blocklist/adult";
    if (version) path += "?since=" + percent_encode(*version);
    return path;
}

std::vector<std::string> merge_adult_domains(const std::vector<std::string>& built_in,
                                             const std::vector<std::string>& received,
                                             const NormalizeDomain& normalize)
{
    std::vector<std::string> merged;
    // Reserved whole, so the views in `seen` keep pointing at live strings.
    merged.reserve(built_in.size() + received.size());
    std::unordered_set<std::string_view> seen;
    seen.reserve(built_in.size() + received.size());
    auto append = [&](std::string domain) {
        if (seen.count(domain) != 0) return;
        merged.push_back(std::move(domain));
        seen.insert(merged.back());
    };
    for (const auto& domain : built_in) append(domain);
    for (const auto& text : received) {
        if (auto domain = normalize(text)) append(std::move(*domain));
    }
    return merged;
}

void refresh_adult_list(state::AppState& state, const ApiClient& api,
                        const std::optional<std::string>& version,
                        const NormalizeDomain& normalize)
{
    std::string path = adult_list_path(version);
    ApiRequest request{.body = nullptr, .method = Method::Get, .path = path, .token = {}};
    auto reply = api_call<AdultList>(api, request);
    if (!reply) {
        log::debug(log::TARGET_SYNC, "adult list refresh failed: {}", reply.error().text());
        return;
    }
    state.lock_sync_timers()->next_adult_refresh =
        state::monotonic_now() + ADULT_REFRESH_AFTER_SUCCESS;

    std::optional<DomainList> domains;
    if (!reply->domains.empty()) {
        domains = DomainList(
            merge_adult_domains(state::default_adult_domains(), reply->domains, normalize));
        // The save below then only copies the new list's text under the lock.
        state::write_adult_domains_ahead(*domains);
    }

    // The replaced list is let go after the lock: freeing every domain need not
    // keep the others waiting.
    DomainList replaced;
    {
        auto data = state.lock_data();
        if (domains) {
            replaced = std::move(data->adult_domains);
            data->adult_domains = std::move(*domains);
        }
        data->adult_version = std::move(reply->version.text);
        state::save_state(state.data_dir(), *data);
    }
    // A new list changes the permanent section: the engine writes it now rather
    // than at its next tick.
    if (domains) state.wake_engine.notify();
}

}  // namespace tamsel::sync
