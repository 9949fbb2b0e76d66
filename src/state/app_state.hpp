#pragma once

// The one shared state of the program: the data directory, Data behind the state
// lock, the sync timers behind the timer lock, the fixed dry-run flag and the
// atomic flags that threads exchange without a lock.
//
// Lock order: the state lock may be held while the timer lock is taken (the view
// builder reads `online` that way); the timer lock is never held while the state
// lock is taken. No lock is held while emitting, sending a hosts plan or waiting
// for the network.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "state/change_signal.hpp"
#include "state/corrected_clock.hpp"
#include "state/data.hpp"
#include "state/data_dir_lock.hpp"

namespace tamsel::state {

// Readings of the monotonic clock, which stops while the machine sleeps.
using MonoInstant = std::chrono::steady_clock::time_point;

struct SyncTimers {
    // Local changes wait for upload since this instant.
    std::optional<MonoInstant> wanted_since;
    // End of the last sync run, successful or not.
    std::optional<MonoInstant> last_sync;
    // When the adult-site list is next fetched.
    std::optional<MonoInstant> next_adult_refresh;
    // The server was reachable at the last attempt.
    bool online = false;
};

// Exclusive access to a value while the holder lives.
template <typename T>
class Locked {
public:
    Locked(std::mutex& mutex, T& value) : lock_(mutex), value_(&value) {}
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

private:
    std::unique_lock<std::mutex> lock_;
    T* value_;
};

class AppState {
public:
    // `lock`, when given, is the data directory's and is held as long as the
    // state lives: no second running copy may write the same directory.
    AppState(std::filesystem::path data_dir, Data data, bool dry_run,
             std::unique_ptr<DataDirLock> lock = nullptr);
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    const std::filesystem::path& data_dir() const { return data_dir_; }
    bool dry_run() const { return dry_run_; }

    // Takes the state lock. A holder that fails leaves the lock usable.
    Locked<Data> lock_data() { return Locked<Data>(data_mutex_, data_); }
    // Takes the timer lock. Requires: not called while the state lock is held,
    // except by the view builder reading `online`.
    Locked<SyncTimers> lock_sync_timers() { return Locked<SyncTimers>(timer_mutex_, timers_); }

    // Set by the hosts watcher, swapped to false by the hosts worker. Shared by
    // reference with the watcher's thread. Starts set so the first pass checks the file.
    const std::shared_ptr<std::atomic<bool>> hosts_dirty;
    // The last write of the hosts file succeeded.
    std::atomic<bool> hosts_ok{false};
    // One sync runs at a time.
    std::atomic<bool> sync_running{false};
    // Held by a signed-in early end across its request to the account server, so
    // that concurrent calls send one charge. Never taken while the state lock is held.
    std::mutex end_early_request;
    // Notified by every committed transaction; the engine wakes on it.
    ChangeSignal wake_engine;

private:
    const std::unique_ptr<DataDirLock> data_dir_lock_;
    const std::filesystem::path data_dir_;
    const bool dry_run_;
    std::mutex data_mutex_;
    Data data_;  // Guarded by data_mutex_.
    std::mutex timer_mutex_;
    SyncTimers timers_;  // Guarded by timer_mutex_.
};

// Asks for an upload: sets `wanted_since` to now on the monotonic clock of the
// installed clock port (the one the engine compares it with) when it is empty.
// Requires: the state lock is not held.
void request_sync(AppState& state);

// Learns the clock correction from a server instant: differences within the
// threshold count as none; an unchanged correction writes nothing; otherwise the
// correction is stored, then written into Data and saved under the state lock.
void set_clock_correction(AppState& state, Instant server_time);

// The correction a server instant asks for, against the system's own time:
// whole milliseconds toward zero, and 0 within the threshold.
int64_t correction_for(Instant server_time, Instant system_time);

}  // namespace tamsel::state
