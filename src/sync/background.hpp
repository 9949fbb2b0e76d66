#pragma once

// The two background tasks the engine starts from its tick: a sync pass, and the
// refresh of the adult-site list whose domains the hosts file blocks for good.
// Neither reports to a caller; both log their failures at debug level and end.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/app_state.hpp"
#include "sync/api_client.hpp"
#include "sync/sync_context.hpp"

namespace tamsel::sync {

// One sync pass; a failure is logged as "background sync: {}".
void background_sync(const SyncContext& context);

// A domain in its normalised form, or none when it is not a domain.
using NormalizeDomain = std::function<std::optional<std::string>(std::string_view)>;

// "/v1/blocklist/adult", with "?since=" and the encoded version when one is stored.
std::string adult_list_path(const std::optional<std::string>& version);

// The new adult-site list: the built-in domains, then each received domain
// normalised, without the ones the normaliser refuses and without repeats (a hash
// set: linear in the number of domains).
std::vector<std::string> merge_adult_domains(const std::vector<std::string>& built_in,
                                             const std::vector<std::string>& received,
                                             const NormalizeDomain& normalize);

// Fetches the list (no token). On failure logs "adult list refresh failed: {}"
// and keeps the retry the engine set. On success paces the next refresh 6 hours
// out, and under the state lock replaces the list (when the reply has domains),
// stores the version text and saves. The list is built before the lock is taken.
// Requires: no lock is held.
void refresh_adult_list(state::AppState& state, const ApiClient& api,
                        const std::optional<std::string>& version,
                        const NormalizeDomain& normalize);

}  // namespace tamsel::sync
