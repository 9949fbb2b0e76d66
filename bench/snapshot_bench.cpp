// Building and writing the Snapshot for the large state: the view is built on every
// command and every changed engine tick. The copy of Data that every command makes
// is measured beside it as the baseline.

#include <benchmark/benchmark.h>

#include <memory>

#include "large_state.hpp"
#include "state/app_state.hpp"
#include "state/focus.hpp"
#include "state/snapshot.hpp"

namespace {

using namespace tamsel::state;

// Inside a block of the large state, with a session running.
const Instant NOW = *parse_instant("2026-03-31T10:30:00.000Z");

AppState& app_state()
{
    // Built once on first use and shared by all six benchmarks: the large state with the real list
    // and a focus session started at NOW.
    static std::unique_ptr<AppState> state = [] {
        Data data = tamsel::bench::large_state(tamsel::bench::real_adult_domains());
        data.focus = new_focus_run(NOW, "focus", data.tasks.front().id, data.tasks.front().title,
                                   std::nullopt, 25, std::nullopt, {"Notes"});
        return std::make_unique<AppState>("/nonexistent", std::move(data), false);
    }();
    return *state;
}

void BM_CopyData(benchmark::State& st)
{
    // The state lock is held through the whole loop, so nothing else changes the data while it is
    // timed.
    auto data = app_state().lock_data();
    for (auto _ : st) {
        Data copy = *data;
        benchmark::DoNotOptimize(copy);
    }
}

void BM_BuildSnapshot(benchmark::State& st)
{
    AppState& state = app_state();
    auto data = state.lock_data();
    for (auto _ : st) {
        Snapshot s = build_snapshot(state, *data, NOW);
        benchmark::DoNotOptimize(s);
    }
}

void BM_WriteSnapshot(benchmark::State& st)
{
    AppState& state = app_state();
    // Built once before the loop, with the lock held only for this statement, so only the writing
    // is timed.
    Snapshot s = build_snapshot(state, *state.lock_data(), NOW);
    std::string text;
    for (auto _ : st) {
        text = write_snapshot(s);
        benchmark::DoNotOptimize(text.data());
    }
    // The length of the written text, reported beside the time.
    st.counters["bytes"] = static_cast<double>(text.size());
}

void BM_BuildAndWriteSnapshot(benchmark::State& st)
{
    AppState& state = app_state();
    auto data = state.lock_data();
    const Data& d = *data;
    // The counters record the size of the state that the figure belongs to.
    st.counters["tasks"] = static_cast<double>(d.tasks.size());
    st.counters["locks"] = static_cast<double>(d.locks.size());
    st.counters["schedules"] = static_cast<double>(d.schedules.size());
    st.counters["days"] = static_cast<double>(d.days.size());
    for (auto _ : st) {
        // Times the build and the write together; the snapshot lives only for this statement.
        std::string text = write_snapshot(build_snapshot(state, d, NOW));
        benchmark::DoNotOptimize(text.data());
    }
}

void BM_BlockWindows(benchmark::State& st)
{
    auto data = app_state().lock_data();
    for (auto _ : st) {
        // The same call rules_bench times on its own 20 schedules and 200 locks, here run on the
        // large state.
        auto windows = block_windows(*data, NOW);
        benchmark::DoNotOptimize(windows);
    }
}

void BM_PlanSuggestions(benchmark::State& st)
{
    auto data = app_state().lock_data();
    for (auto _ : st) {
        // The day is derived from NOW, so the suggestions are always for the same day.
        auto s = plan_suggestions(*data, local_day(NOW));
        benchmark::DoNotOptimize(s);
    }
}

// Google Benchmark runs these in this order of registration, not in the order in which they are
// defined above.
BENCHMARK(BM_BlockWindows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanSuggestions)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyData)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildSnapshot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteSnapshot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildAndWriteSnapshot)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
