#pragma once

// Page commands called by name through their rows of the command table, on a real
// AppState in a temporary data directory, with the zone and the corrected clock
// pinned.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/json_parse.hpp"
#include "base/try.hpp"
#include "commands/command_table.hpp"
#include "platform/sim/recording_shell.hpp"
#include "state/app_state.hpp"
#include "state/corrected_clock.hpp"
#include "state/data.hpp"
#include "support/testing.hpp"
#include "sync/api_client.hpp"

namespace tamsel::commands {

class CommandFixture : public ::testing::Test {
protected:
    ~CommandFixture() override { state::store_clock_correction(0); }

    // The reply of the command's row, as the dispatcher would run it.
    Reply call(std::string_view name, std::string_view args)
    {
        for (const CommandEntry& row : command_table())
            if (row.name == name && row.run)
                return row.run(context_, TAMSEL_MUST(json::parse_json(args)));
        ADD_FAILURE() << "no command " << name;
        return tl::unexpected(Error{"missing", std::string(name)});
    }
    // The error text of a call that must fail.
    std::string error_of(std::string_view name, std::string_view args)
    {
        auto reply = call(name, args);
        EXPECT_FALSE(reply) << name << " " << args;
        return reply ? std::string() : reply.error().text();
    }

    // Moves the corrected clock so that it reads `rfc3339` now; it runs on from there
    // by the milliseconds the test takes.
    void pin_now(std::string_view rfc3339)
    {
        state::Instant wanted = *state::parse_instant(rfc3339);
        state::store_clock_correction((wanted - state::system_now()).count());
    }

    state::Data data() { return *app_.lock_data(); }
    template <typename F>
    void edit(F&& change)
    {
        auto data = app_.lock_data();
        change(*data);
    }
    bool saved() const { return std::filesystem::exists(dir_.path() / "state.json"); }
    size_t emitted() const { return events_.events().size(); }

    testing::ScopedTimeZone zone_{"Europe/Berlin"};
    testing::TempDir dir_;
    state::AppState app_{dir_.path(), state::Data{}, false};
    platform::sim::RecordingEvents events_;
    platform::sim::RecordingNotifier notifier_;
    // Nothing listens here: these commands never reach the account server.
    sync::ApiClient offline_api_{"http://127.0.0.1:1"};
    CommandContext context_{app_, events_, notifier_, offline_api_};
};

}  // namespace tamsel::commands
