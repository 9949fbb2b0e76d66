#pragma once

// A device for sync tests: its own data directory and AppState, recording pages
// and notifications, and a client of the given account server.

#include <filesystem>
#include <memory>
#include <string>

#include "base/record.hpp"
#include "platform/sim/recording_shell.hpp"
#include "state/app_state.hpp"
#include "state/change_queue.hpp"
#include "state/data.hpp"
#include "support/testing.hpp"
#include "sync/sync_context.hpp"

namespace tamsel::sync::testing {

struct Device {
    explicit Device(const std::string& base_url, ApiTimeouts timeouts = {},
                    state::Data data = state::default_data())
        : app(dir.path(), std::move(data), false),
          api(base_url, timeouts),
          context{app, api, events, notifier, [] { return std::string("Test Mac"); }}
    {
    }

    state::Data data() { return *app.lock_data(); }
    template <typename F>
    void edit(F&& change)
    {
        auto locked = app.lock_data();
        change(*locked);
    }

    // Adds (or replaces) a task and queues its change, as a command would.
    void put_task(const std::string& id, const std::string& title, const std::string& stamp)
    {
        edit([&](state::Data& d) {
            state::Task task{id, d.lists.at(0).id, title, 25, std::nullopt, std::nullopt, "open",
                             0, stamp};
            d.tasks.erase_if([&](const state::Task& t) { return t.id == id; });
            d.tasks.push_back(task);
            state::queue_change(d, "task", id, record::to_value(task), stamp, false);
        });
    }

    tamsel::testing::TempDir dir;
    state::AppState app;
    platform::sim::RecordingEvents events;
    platform::sim::RecordingNotifier notifier;
    ApiClient api;
    SyncContext context;
};

}  // namespace tamsel::sync::testing
