#pragma once

// Page commands through the dispatcher on a real AppState in a temporary data
// directory: each call goes in by name with its JSON arguments, as a page sends
// it, and comes back as the page's reply. Tasks run on the calling thread, so a
// call has finished when `invoke` returns.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/dispatcher.hpp"
#include "base/json_parse.hpp"
#include "base/try.hpp"
#include "commands/command_table.hpp"
#include "platform/sim/recording_shell.hpp"
#include "state/app_state.hpp"
#include "state/corrected_clock.hpp"
#include "state/data.hpp"
#include "support/invoke_and_wait.hpp"
#include "support/testing.hpp"

namespace tamsel::testing {

inline json::Value parse(std::string_view text)
{
    return TAMSEL_MUST(json::parse_json(text));
}

// The value under a path of keys, or null when a key is missing.
inline const json::Value* find(const json::Value& value,
                               std::initializer_list<std::string_view> path)
{
    const json::Value* at = &value;
    for (auto key : path)
        if (at != nullptr) at = at->find(key);
    return at;
}

// A task of the default list, last changed long ago.
inline state::Task make_task(std::string id, std::string status, int64_t sort_order = 0)
{
    return state::Task{std::move(id),
                       std::string(state::DEFAULT_LIST_ID),
                       "Task " + std::to_string(sort_order),
                       25,
                       std::nullopt,
                       std::nullopt,
                       std::move(status),
                       sort_order,
                       "2026-01-01T00:00:00.000Z"};
}

// A call that must fail with exactly this text.
struct Refusal {
    const char* cmd;
    const char* args;
    const char* error;
};

class CommandFixture : public ::testing::Test {
protected:
    CommandFixture()
        : app_(dir_.path(), state::default_data(), false),
          dispatcher_(
              commands::CommandContext{app_, events_, notifier_, api_},
              [](std::function<void()> task) { task(); }, commands::command_table())
    {
    }

    // One page call and its reply; a name that is not served fails the test.
    commands::Reply invoke(std::string cmd, std::string_view args = "{}")
    {
        auto reply =
            testing::invoke_and_wait(dispatcher_, app::PageCall{cmd, parse(args), "panel"});
        if (!reply && reply.error().message == app::command_not_found(cmd))
            ADD_FAILURE() << "no command " << cmd;
        return reply;
    }
    // A call that must succeed, its Snapshot parsed.
    json::Value ok(std::string cmd, std::string_view args = "{}")
    {
        auto reply = invoke(cmd, args);
        EXPECT_TRUE(reply) << cmd << " " << args << ": " << reply.error().text();
        return reply ? parse(*reply) : json::Value();
    }

    // Every call fails with its text and leaves everything as it was: Data,
    // state.json, the pages and the sync.
    void expect_refused(std::initializer_list<Refusal> cases)
    {
        state::Data before = data();
        bool was_saved = saved();
        auto wanted = app_.lock_sync_timers()->wanted_since;
        size_t events = events_.events().size();
        for (const Refusal& c : cases) {
            auto reply = invoke(c.cmd, c.args);
            if (reply) {
                ADD_FAILURE() << c.cmd << " " << c.args << " succeeded";
                continue;
            }
            EXPECT_EQ(reply.error().text(), c.error) << c.cmd << " " << c.args;
        }
        EXPECT_EQ(data(), before);
        EXPECT_EQ(saved(), was_saved);
        EXPECT_EQ(events_.events().size(), events);
        EXPECT_EQ(app_.lock_sync_timers()->wanted_since, wanted);
    }

    state::Data data() { return *app_.lock_data(); }
    template <typename F>
    void edit(F&& change)
    {
        auto data = app_.lock_data();
        change(*data);
    }
    bool saved() const { return std::filesystem::exists(dir_.path() / "state.json"); }
    bool sync_wanted() { return app_.lock_sync_timers()->wanted_since.has_value(); }
    size_t state_changes() const
    {
        size_t n = 0;
        for (const auto& e : events_.events()) n += e.event == "state_changed";
        return n;
    }

    TempDir dir_;
    state::AppState app_;
    platform::sim::RecordingEvents events_;
    platform::sim::RecordingNotifier notifier_;
    // No account server listens here; the commands of these tests never call one.
    sync::ApiClient api_{"http://127.0.0.1:1"};
    app::Dispatcher dispatcher_;
};

}  // namespace tamsel::testing
