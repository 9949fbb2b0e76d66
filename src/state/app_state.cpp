/*
 * Builds AppState and handles sync requests and the server clock correction. set_clock_correction
 * reads the system time once and passes it to both correction_for and bounded_correction. Only a
 * changed value is logged, stored for the process, written into Data and saved.
 */
#include "state/app_state.hpp"

#include "base/log.hpp"
#include "state/store.hpp"

namespace tamsel::state {

AppState::AppState(std::filesystem::path data_dir, Data data, bool dry_run,
                   std::unique_ptr<DataDirLock> lock)
    : hosts_dirty(std::make_shared<std::atomic<bool>>(true)),
      data_dir_lock_(std::move(lock)),
      data_dir_(std::move(data_dir)),
      dry_run_(dry_run),
      data_(std::move(data))
{
}

void request_sync(AppState& state)
{
    auto timers = state.lock_sync_timers();
    // Keeps the earliest request, so repeated calls do not push the upload back.
    if (!timers->wanted_since) timers->wanted_since = monotonic_now();
}

int64_t correction_for(Instant server_time, Instant system_time)
{
    // A signed difference in milliseconds: positive when the server is ahead of this machine.
    int64_t difference = (server_time - system_time).count();
    if (difference >= -CLOCK_CORRECTION_THRESHOLD_MS && difference <= CLOCK_CORRECTION_THRESHOLD_MS)
        return 0;
    return difference;
}

void set_clock_correction(AppState& state, Instant server_time)
{
    const Instant system_time = system_now();
    const int64_t correction =
        bounded_correction(correction_for(server_time, system_time), system_time);
    // An equal value returns early: no log line, no disk write, and the state lock is never taken.
    if (correction == clock_correction_ms()) return;
    log::info(log::TARGET_STATE, "clock correction now {} ms (server time)", correction);
    store_clock_correction(correction);
    auto data = state.lock_data();
    data->clock_offset_ms = correction;
    save_state(state.data_dir(), *data);
}

}  // namespace tamsel::state
