// Figures for the rules the engine runs every second: the permanent list of the
// hosts file (built afresh and through PermanentList) and the block windows.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "state/blocks.hpp"
#include "state/data.hpp"
#include "state/forever.hpp"

namespace tamsel::state {
namespace {

// Ends the process with status 1 if the file under TAMSEL_SHARED_DIR, or under the default folder
// when that variable is unset, cannot be opened.
std::vector<std::string> read_adult_hosts()
{
    const char* dir = std::getenv("TAMSEL_SHARED_DIR");
    const std::string path =
        std::string(dir ? dir : TAMSEL_SHARED_DIR_DEFAULT) + "/data/adult-hosts";
    std::ifstream in(path);
    if (!in) {
        fmt::print(stderr, "cannot read {} (set TAMSEL_SHARED_DIR)\n", path);
        std::exit(1);
    }
    std::vector<std::string> domains;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string address, domain;
        if (fields >> address >> domain && address[0] != '#') domains.push_back(domain);
    }
    return domains;
}

const std::vector<std::string>& adult_hosts()
{
    // Read on the first call only and shared by every later benchmark.
    static const std::vector<std::string> domains = read_adult_hosts();
    return domains;
}

// A fixed instant, so the figures do not move with the clock.
const Instant NOW = *parse_instant("2026-03-02T10:00:00Z");

// 100 forever blocks, a few of them also on the adult list, and ten open adult
// requests exempting domains of the list.
Data permanent_data(std::vector<std::string> adult)
{
    Data data;
    for (int i = 0; i < 100; ++i) {
        // Every tenth block takes the adult domain at index i*7 (i = 30 gives adult[210]), so that
        // domain is also on the list.
        std::string domain = i % 10 == 0 && size_t(i) < adult.size()
                                 ? adult[size_t(i) * 7]
                                 : fmt::format("own{}.example", i);
        data.lifetime.push_back({fmt::format("b{}", i), domain, "2026-01-01T00:00:00Z"});
    }
    // Requests exempt adult[0], adult[1000] and so on up to adult[9000] while the list lasts. A
    // list of at most 1,000 domains gets one request, and an empty list gets none.
    for (size_t i = 0; i < 10 && i * 1000 < adult.size(); ++i) {
        UnblockRequest r;
        r.id = fmt::format("r{}", i);
        r.kind = "adult";
        r.domain = adult[i * 1000];
        r.opens_at = "2026-02-01T00:00:00Z";
        data.unblock_requests.push_back(r);
    }
    data.adult_domains = std::move(adult);
    return data;
}

std::vector<std::string> synthetic(size_t n)
{
    std::vector<std::string> domains;
    domains.reserve(n);
    // The names are distinct because each holds i: for example, i = 10000 gives
    // site-27-10000.example.net.
    for (size_t i = 0; i < n; ++i)
        domains.push_back(fmt::format("site-{}-{}.example.net", i % 9973, i));
    return domains;
}

const Data& data_for(int64_t which)
{
    // Both statics are built on the first call whatever its argument, so that call pays for both
    // lists. Any argument but 0 picks the million.
    static const Data real = permanent_data(adult_hosts());
    static const Data million = permanent_data(synthetic(1'000'000));
    return which == 0 ? real : million;
}

void label(benchmark::State& state)
{
    state.SetLabel(fmt::format("{} adult domains", data_for(state.range(0)).adult_domains.size()));
}

void BM_PermanentDomainsBuild(benchmark::State& state)
{
    const Data& data = data_for(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(permanent_domains(data, NOW));
    label(state);
}
BENCHMARK(BM_PermanentDomainsBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The engine's case: nothing changed since the last tick.
void BM_PermanentListUnchanged(benchmark::State& state)
{
    const Data& data = data_for(state.range(0));
    PermanentList cache;
    // Fills the cache first, so each timed call repeats the inputs of the call before it.
    benchmark::DoNotOptimize(cache.get(data, NOW));
    for (auto _ : state) benchmark::DoNotOptimize(cache.get(data, NOW));
    label(state);
}
BENCHMARK(BM_PermanentListUnchanged)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Some input changes at every call: the cache rebuilds each time.
void BM_PermanentListChanging(benchmark::State& state)
{
    // A copy, so the edits below leave the shared variant as the other benchmarks see it.
    Data data = data_for(state.range(0));
    PermanentList cache;
    int i = 0;
    for (auto _ : state) {
        // ++i makes every domain new, so no call sees inputs it has seen before.
        data.lifetime.back().domain = fmt::format("changed{}.example", ++i);
        benchmark::DoNotOptimize(cache.get(data, NOW));
    }
    label(state);
}
BENCHMARK(BM_PermanentListChanging)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What every command transaction pays to copy Data when the adult list is held by value.
void BM_DataCopy(benchmark::State& state)
{
    const Data& data = data_for(state.range(0));
    for (auto _ : state) {
        Data copy = data;
        benchmark::DoNotOptimize(copy);
    }
    label(state);
}
BENCHMARK(BM_DataCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 20 schedules of two or three slots over the week, 200 locks over the last and
// next few days, 20 of them ended early.
Data windows_data()
{
    Data data;
    for (int i = 0; i < 20; ++i) {
        Schedule s;
        s.id = fmt::format("schedule-{}", i);
        if (i % 2) s.name = fmt::format("Schedule {}", i);
        s.days_preset = "custom";
        for (uint8_t d = 0; d < 7; ++d)
            if ((d + i) % 3 != 0) s.days.push_back(d);
        // Slot start hours cycle from 6 to 17. For example, i = 5 gives 11:00–12:30 and
        // 14:15–16:00.
        int h = 6 + i % 12;
        s.slots.push_back({"a", fmt::format("{:02}:00", h), fmt::format("{:02}:30", h + 1), true});
        s.slots.push_back(
            {"b", fmt::format("{:02}:15", h + 3), fmt::format("{:02}:00", h + 5), true});
        // Every fourth schedule also has a slot that runs to the end of the day.
        if (i % 4 == 0) s.slots.push_back({"c", "22:00", "24:00", true});
        s.updated_at = "2026-01-01T00:00:00Z";
        data.schedules.push_back(s);
    }
    for (int i = 0; i < 200; ++i) {
        // Starts run from 48 h before NOW in 29-minute steps, so lock 199 starts about 48 h after
        // it. Lengths run from 25 to 64 minutes.
        Instant start = NOW - std::chrono::hours(48) + std::chrono::minutes(29 * i);
        Lock lock{fmt::format("lock-{}", i),
                  i % 3 ? "quick" : "focus",
                  to_rfc3339(start),
                  to_rfc3339(start + std::chrono::minutes(25 + i % 40)),
                  std::nullopt,
                  "2026-01-01T00:00:00Z"};
        // Every tenth lock, 20 in all, gets an early end 10 minutes after its start.
        if (i % 10 == 0)
            data.block_ends.push_back({fmt::format("end-{}", i), lock.id, "", 100, lock.starts_at,
                                       to_rfc3339(start + std::chrono::minutes(10)), ""});
        data.locks.push_back(lock);
    }
    return data;
}

void BM_BlockWindows(benchmark::State& state)
{
    const Data data = windows_data();
    size_t windows = 0;
    for (auto _ : state) {
        auto w = block_windows(data, NOW);
        // Kept from the last iteration only to show the window count in the label.
        windows = w.size();
        benchmark::DoNotOptimize(w);
    }
    state.SetLabel(fmt::format("20 schedules, 200 locks: {} windows", windows));
}
BENCHMARK(BM_BlockWindows)->Unit(benchmark::kMicrosecond);

void BM_BlockWindowAtAndNextBlock(benchmark::State& state)
{
    const Data data = windows_data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(block_window_at(data, NOW));
        benchmark::DoNotOptimize(next_block(data, NOW));
    }
}
BENCHMARK(BM_BlockWindowAtAndNextBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tamsel::state

BENCHMARK_MAIN();
