// The engine's cost when nothing happens, and the main road's latency.
//
// IdleTick: one whole tick (rules under the lock, plan sent, tick event, tray,
// background check) over the large state with the real adult-site list, on a
// pinned manual clock so every tick finds nothing to do.
// QuickBlockToHostsFile: from start_quick_block returning to the hosts file
// holding the timed section, on real threads and the system clock; 20 runs,
// median and maximum printed as counters. Argument 0: the default adult list;
// 1: the real adult-site list, so every write carries its permanent section.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>

#include "base/file_read.hpp"
#include "base/file_replace.hpp"
#include "engine/engine_loop.hpp"
#include "integration/main_road.hpp"
#include "large_state.hpp"
#include "platform/sim/manual_clock.hpp"
#include "platform/sim/recording_shell.hpp"

namespace {

using namespace tamsel;
using namespace std::chrono_literals;

// Discards what the engine tells the shell, so that recording costs nothing.
class NullShell final : public platform::EventSink,
                        public platform::Notifier,
                        public platform::TrayTitle {
public:
    void emit(std::string_view, std::string_view) override {}
    void notify(const std::string&, const std::string&, const std::optional<std::string>&) override
    {
    }
    void set_tray_title(const std::string&) override {}
    void flash_tray(int) override {}
};

void IdleTick(benchmark::State& bench)
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tamsel_engine_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    state::Data data = tamsel::bench::large_state(tamsel::bench::real_adult_domains());
    const size_t permanent = data.adult_domains.size() + data.lifetime.size();
    state::AppState app(dir, std::move(data), false);
    NullShell shell;
    platform::sim::ManualClock clock;
    auto channel = engine::make_hosts_plan_channel();
    engine::Engine engine(app, {shell, shell, shell, clock}, {}, std::move(channel.sender));
    platform::sim::ManualClock waits;
    // Warm up: the first ticks roll the day over and save.
    for (int i = 0; i < 3; ++i) engine.tick();
    for (auto _ : bench) {
        engine.tick();
        bench.PauseTiming();
        // Drain the channel as the worker would, outside the measured time.
        channel.receiver.receive_newest(waits, waits.monotonic_now());
        bench.ResumeTiming();
    }
    bench.counters["permanent_domains"] = static_cast<double>(permanent);
    std::filesystem::remove_all(dir);
}
BENCHMARK(IdleTick)->Unit(benchmark::kMicrosecond);

void QuickBlockToHostsFile(benchmark::State& bench)
{
    for (auto _ : bench) {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("tamsel_main_road_bench_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::vector<double> latencies;
        {
            state::Data data = state::default_data();
            if (bench.range(0) == 1) data.adult_domains = tamsel::bench::real_adult_domains();
            bench.counters["permanent_domains"] = static_cast<double>(data.adult_domains.size());
            testing::MainRoad road(dir, std::move(data));
            // Start-up's first write (the permanent section) is not a command's.
            testing::MainRoad::wait_for(
                [&] {
                    return road.hosts_open_to_site() &&
                           road.hosts_text().find("# === Tamsel Permanent Block") !=
                               std::string::npos;
                },
                10s);
            for (int run = 0; run < 20; ++run) {
                if (!road.start_quick_block(5)) bench.SkipWithError("start_quick_block failed");
                const auto start = std::chrono::steady_clock::now();
                testing::MainRoad::wait_for([&] { return road.hosts_blocks_site(); }, 3s);
                latencies.push_back(std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
                road.end_locks_at(state::clock_now());
                testing::MainRoad::wait_for([&] { return road.hosts_open_to_site(); }, 3s);
                // Start the next run at a different point of the tick second.
                std::this_thread::sleep_for(std::chrono::milliseconds(137 * (run % 7)));
            }
        }
        // The floor, in the same run: the same bytes written whole, as the
        // worker's write does (fresh file, flush, rename, directory flush).
        std::vector<double> plain;
        const auto text = read_whole_file(dir / "hosts");
        for (int run = 0; run < 20 && text; ++run) {
            const auto start = std::chrono::steady_clock::now();
            if (!replace_file_or_copy_into(dir / "plain", dir / ".plain.tmp", *text, 0644))
                bench.SkipWithError("plain write failed");
            plain.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
        std::filesystem::remove_all(dir);
        std::sort(latencies.begin(), latencies.end());
        bench.counters["median_ms"] = (latencies[9] + latencies[10]) / 2;
        bench.counters["max_ms"] = latencies.back();
        if (plain.size() == 20) {
            std::sort(plain.begin(), plain.end());
            bench.counters["plain_write_median_ms"] = (plain[9] + plain[10]) / 2;
            bench.counters["plain_write_max_ms"] = plain.back();
        }
    }
}
BENCHMARK(QuickBlockToHostsFile)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
