#pragma once

// A Shell on the simulated desktop with a clock moved by hand, for the panel,
// tray and setup tests.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>

#include "platform/sim/manual_clock.hpp"
#include "platform/sim/recording_shell.hpp"
#include "platform/sim/sim_launch_at_login.hpp"
#include "platform/sim/sim_screens.hpp"
#include "platform/sim/sim_tray.hpp"
#include "platform/sim/sim_windows.hpp"
#include "shell/shell.hpp"
#include "state/app_state.hpp"
#include "state/corrected_clock.hpp"
#include "state/lock_ops.hpp"
#include "support/testing.hpp"

namespace tamsel::shell {

// The main thread, as the test says it is.
class FakeMainThread final : public platform::MainThread {
public:
    bool is_main_thread() const override { return on_main; }
    void post(std::function<void()> task) override { task(); }
    bool on_main = true;
};

class ShellTest : public ::testing::Test {
protected:
    using ms = std::chrono::milliseconds;

    Shell& shell()
    {
        if (!shell_)
            shell_.emplace(app_, ShellPorts{windows_, tray_, screens_, main_, clock_, launch_},
                           [this](int status) { exit_status_ = status; });
        return *shell_;
    }

    // A quick block from a minute ago to half an hour on.
    void start_block()
    {
        auto data = app_.lock_data();
        const auto now = state::clock_now();
        state::add_lock(*data, now, "quick", now - std::chrono::minutes(1),
                        now + std::chrono::minutes(30));
    }

    std::optional<platform::sim::SimWindowInfo> window(const std::string& label)
    {
        for (auto& w : windows_.windows())
            if (w.label == label) return w;
        return std::nullopt;
    }

    std::vector<platform::sim::RecordedEvent> events_to(const std::string& window)
    {
        std::vector<platform::sim::RecordedEvent> out;
        for (auto& e : events_.events())
            if (e.window == window) out.push_back(e);
        return out;
    }

    testing::TempDir dir_;
    state::AppState app_{dir_.path(), state::Data{}, false};
    platform::sim::RecordingEvents events_;
    platform::sim::SimWindows windows_{events_};
    platform::sim::SimTray tray_;
    platform::sim::SimScreens screens_;
    FakeMainThread main_;
    platform::sim::ManualClock clock_;
    platform::sim::SimLaunchAtLogin launch_;
    std::optional<int> exit_status_;
    // Last: destroyed first, so its helpers stop before the ports go.
    std::optional<Shell> shell_;
};

}  // namespace tamsel::shell
