// How soon a block started on another device reaches this device's hosts file:
// device A starts a quick block and syncs; device B (the engine and the hosts
// worker running on real threads, as in the program) runs one sync pass, and a
// poller notes when B's hosts file blocks the site. Printed per round: from the
// start of B's pass to the file, and how long the pass itself took (its three
// requests to the reference server on loopback). Then A ends the block and both
// sync again, so that every round starts from an open file.
//
//     build/bench/synced_block_bench [rounds]

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "base/json_value.hpp"
#include "base/record.hpp"
#include "integration/main_road.hpp"
#include "platform/sim/recording_shell.hpp"
#include "state/change_queue.hpp"
#include "state/lock_ops.hpp"
#include "support/reference_server.hpp"
#include "support/testing.hpp"
#include "sync/sign_in.hpp"
#include "sync/sync_pass.hpp"

namespace {

using namespace tamsel;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* EMAIL = "bench@example.com";
constexpr const char* PASSWORD = "bench";

bool sign_in(const sync::SyncContext& context)
{
    json::Value body = json::Value::object();
    body.push("email", EMAIL);
    body.push("password", PASSWORD);
    sync::ApiRequest login{
        .body = &body, .method = sync::Method::Post, .path = "/v1/auth/login", .token = {}};
    auto auth = sync::api_call<sync::AuthResp>(context.api, login);
    return auth && sync::after_sign_in(context, *auth);
}

state::Data device_data()
{
    state::Data data = state::default_data();
    data.onboarding_done = true;
    data.settings.sites = {{tamsel::testing::MAIN_ROAD_SITE, "Blocked", "social", true}};
    return data;
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void print_figures(const char* what, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    std::printf("  %s: p50 %.1f ms, p90 %.1f ms, max %.1f ms\n", what, samples[samples.size() / 2],
                samples[samples.size() * 9 / 10], samples.back());
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    tamsel::testing::ReferenceServer server;
    server.add_account(EMAIL, PASSWORD);
    tamsel::testing::TempDir dir;

    // Device B: the program's engine and hosts worker on its own data.
    std::filesystem::create_directories(dir.path() / "b");
    tamsel::testing::MainRoad road(dir.path() / "b", device_data());
    platform::sim::RecordingEvents b_events;
    platform::sim::RecordingNotifier b_notifier;
    sync::ApiClient b_api(server.base_url());
    sync::SyncContext b{road.app(), b_api, b_events, b_notifier, [] { return std::string("B"); }};

    // Device A: only its state and its sync.
    std::filesystem::create_directories(dir.path() / "a");
    state::AppState a_state(dir.path() / "a", device_data(), false);
    platform::sim::RecordingEvents a_events;
    platform::sim::RecordingNotifier a_notifier;
    sync::ApiClient a_api(server.base_url());
    sync::SyncContext a{a_state, a_api, a_events, a_notifier, [] { return std::string("A"); }};

    if (!sign_in(b) || !sign_in(a)) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    if (!tamsel::testing::MainRoad::wait_for([&] { return road.hosts_open_to_site(); }, 5s)) {
        std::fprintf(stderr, "device B's hosts file was never written\n");
        return 1;
    }

    std::vector<double> to_file;
    std::vector<double> pass;
    for (int round = 0; round < rounds; ++round) {
        std::string lock_id;
        {
            auto data = a_state.lock_data();
            const auto now = state::clock_now();
            lock_id = state::add_lock(*data, now, "quick", now, now + 30min);
        }
        if (!sync::sync_once(a)) return std::fprintf(stderr, "A's sync failed\n"), 1;

        std::atomic<bool> stop{false};
        std::atomic<int64_t> blocked_at{0};
        std::thread poller([&] {
            while (!stop && !road.hosts_blocks_site()) std::this_thread::sleep_for(200us);
            blocked_at = Clock::now().time_since_epoch().count();
        });
        const auto began = Clock::now();
        const bool synced = static_cast<bool>(sync::sync_once(b));
        const auto ended = Clock::now();
        const auto deadline = Clock::now() + 5s;
        while (blocked_at == 0 && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
        stop = true;
        poller.join();
        if (!synced || !road.hosts_blocks_site()) {
            std::fprintf(stderr, "round %d: the block never reached B's hosts file\n", round);
            return 1;
        }
        to_file.push_back(ms(Clock::time_point(Clock::duration(blocked_at.load())) - began));
        pass.push_back(ms(ended - began));

        // A ends its block; B follows, and its file opens again.
        {
            auto data = a_state.lock_data();
            const auto now = state::clock_now();
            auto& locks = data->locks.edit();
            auto found = std::find_if(locks.begin(), locks.end(),
                                      [&](const state::Lock& l) { return l.id == lock_id; });
            json::Value value = record::to_value(*found);
            locks.erase(found);
            state::queue_change(*data, "lock", lock_id, std::move(value), state::to_rfc3339(now),
                                true);
        }
        if (!sync::sync_once(a) || !sync::sync_once(b) ||
            !tamsel::testing::MainRoad::wait_for([&] { return road.hosts_open_to_site(); }, 5s)) {
            std::fprintf(stderr, "round %d: the block never left B's hosts file\n", round);
            return 1;
        }
    }
    std::printf("a block synced from another device, %d rounds\n", rounds);
    print_figures("start of the pass to the hosts file", to_file);
    print_figures("the pass itself", pass);
    return 0;
}
