#pragma once

// The main road of the program on real threads: a command starts a quick block,
// the engine ticks on the simulated desktop's clock (real time that a test may move
// on) and sends its plan, the hosts worker writes
// a hosts file in a temporary directory through the recording privileged port.
// Shared by the end-to-end test and the latency benchmark; free of test macros.

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stop_token>
#include <thread>

#include "base/file_read.hpp"
#include "base/json_parse.hpp"
#include "commands/block_commands.hpp"
#include "engine/engine_loop.hpp"
#include "engine/hosts_worker.hpp"
#include "platform/sim/recording_shell.hpp"
#include "platform/sim/sim_clock.hpp"
#include "platform/sim/sim_hosts_access.hpp"
#include "state/app_state.hpp"

namespace tamsel::testing {

inline constexpr const char* MAIN_ROAD_SITE = "blocked.example";

class MainRoad {
public:
    explicit MainRoad(const std::filesystem::path& dir, state::Data data)
        : MainRoad(dir, std::move(data), dir / "hosts", nullptr)
    {
    }

    // The worker writes `hosts_file` through `writer` (which must outlive the
    // road) instead of the recording port; the file is left as it is.
    MainRoad(const std::filesystem::path& dir, state::Data data,
             const std::filesystem::path& hosts_file, platform::HostsAccess* writer)
        : hosts_file_(hosts_file), access_(hosts_file_), writer_(writer ? *writer : access_)
    {
        // The program's clock: commands, the engine and the worker all read it.
        state::install_clock(&clock_);
        if (!writer) std::ofstream(hosts_file_) << "127.0.0.1 localhost\n";
        access_.set_rule_installed(true);
        data.onboarding_done = true;
        data.settings.sites = {{MAIN_ROAD_SITE, "Blocked", "social", true}};
        app_ = std::make_unique<state::AppState>(dir / "data", std::move(data), false);
        std::filesystem::create_directories(dir / "data");

        auto channel = engine::make_hosts_plan_channel();
        engine::HostsWorkerContext worker_context{
            false,
            app_->hosts_dirty.get(),
            &app_->hosts_ok,
            [app = app_.get()] { return app->lock_data()->onboarding_done; },
            {}};
        worker_ = std::thread([this, context = std::move(worker_context),
                               receiver = std::move(channel.receiver)]() mutable {
            engine::run_hosts_worker(std::move(context), writer_, clock_, std::move(receiver));
        });
        engine::EngineHooks hooks;
        engine_ = std::make_unique<engine::Engine>(
            *app_, engine::EnginePorts{events_, notifier_, tray_, clock_}, std::move(hooks),
            std::move(channel.sender));
        engine_thread_ = std::jthread([this](std::stop_token stop) {
            engine::run_engine(*engine_, clock_, std::move(stop));
        });
    }

    ~MainRoad()
    {
        engine_thread_.request_stop();
        engine_thread_.join();
        engine_.reset();  // closes the channel, which ends the worker
        worker_.join();
        state::install_clock(nullptr);
    }

    commands::Reply start_quick_block(uint32_t minutes)
    {
        // No account: nothing here reaches the server.
        sync::ApiClient api("http://127.0.0.1:1");
        commands::CommandContext context{*app_, events_, notifier_, api};
        auto args = json::parse_json("{\"minutes\": " + std::to_string(minutes) + "}");
        return commands::start_quick_block(context, *args);
    }

    std::string hosts_text() const { return current_hosts_text(); }
    bool hosts_blocks_site() const
    {
        return current_hosts_text().find(MAIN_ROAD_SITE) != std::string::npos;
    }
    // A whole file holds its first line and not the site.
    bool hosts_open_to_site() const
    {
        const std::string& text = current_hosts_text();
        return text.find("127.0.0.1 localhost") != std::string::npos &&
               text.find(MAIN_ROAD_SITE) == std::string::npos;
    }

    // Polls every 2 ms; answers how long it took, or nothing at the timeout.
    static std::optional<std::chrono::milliseconds> wait_for(const std::function<bool()>& done,
                                                             std::chrono::milliseconds timeout)
    {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < timeout) {
            if (done())
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return std::nullopt;
    }

    // Time passes on the program's clock at once.
    void advance(std::chrono::milliseconds by) { clock_.advance(by); }

    // Moves the end of every lock to `at`, as if the block had run its length.
    void end_locks_at(state::Instant at)
    {
        auto data = app_->lock_data();
        for (auto& lock : data->locks.edit()) lock.ends_at = state::to_rfc3339(at);
    }

    state::AppState& app() { return *app_; }
    platform::sim::RecordingNotifier& notifier() { return notifier_; }
    platform::sim::SimHostsAccess& access() { return access_; }

private:
    // The file's text, read again only when the file was replaced or changed since
    // the last read: a poll every 2 ms of a file with a large permanent section
    // must not itself be the load it measures. Test thread only.
    const std::string& current_hosts_text() const
    {
        struct stat info {};
        if (::stat(hosts_file_.c_str(), &info) != 0) {
            read_text_.clear();
            read_stamp_.reset();
            return read_text_;
        }
        const FileStamp stamp{static_cast<int64_t>(info.st_ino),
                              info.st_size,
                              info.st_mtim.tv_sec,
                              info.st_mtim.tv_nsec,
                              info.st_ctim.tv_sec,
                              info.st_ctim.tv_nsec};
        if (read_stamp_ == stamp) return read_text_;
        auto text = read_whole_file(hosts_file_, std::move(read_text_));
        read_text_ = text ? std::move(*text) : std::string();
        read_stamp_ = stamp;
        return read_text_;
    }

    using FileStamp = std::array<int64_t, 6>;

    std::filesystem::path hosts_file_;
    mutable std::string read_text_;
    mutable std::optional<FileStamp> read_stamp_;
    platform::sim::SimHostsAccess access_;
    platform::HostsAccess& writer_;
    platform::sim::SimClock clock_;
    platform::sim::RecordingEvents events_;
    platform::sim::RecordingNotifier notifier_;
    platform::sim::RecordingTray tray_;
    std::unique_ptr<state::AppState> app_;
    std::unique_ptr<engine::Engine> engine_;
    std::thread worker_;
    std::jthread engine_thread_;
};

}  // namespace tamsel::testing
