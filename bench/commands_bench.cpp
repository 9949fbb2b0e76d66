// Figures for page commands over large inputs: search_adult_list over the real
// adult-site list and over a million synthetic domains, with a short and a long
// query, update_settings with 500 sites, and the start_quick_block round trip with
// the real list beside a plain durable write of the same state.json bytes in the
// same run. Each runs whole, through the command (state lock, and for the changes
// the transaction with its save, its Snapshot and its event). The round trip on
// the large state is also run in pairs with the plain write, which print the
// quartiles of the ratio (BM_QuickBlockAgainstPlainWriteInPairs).
//
// Run with TAMSEL_SHARED_DIR pointing at the shared folder.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/file_read.hpp"
#include "base/json_parse.hpp"
#include "base/try.hpp"
#include "commands/block_commands.hpp"
#include "commands/settings_commands.hpp"
#include "commands/site_commands.hpp"
#include "large_state.hpp"
#include "plain_write.hpp"
#include "platform/sim/recording_shell.hpp"
#include "state/app_state.hpp"
#include "state/store.hpp"
#include "sync/api_client.hpp"

namespace tamsel::commands {
namespace {

// Drops every event: the benchmarks measure the command, not a recorder.
class NullEvents final : public platform::EventSink {
public:
    void emit(std::string_view, std::string_view) override {}
};

// A command context on a state of its own in a fresh temporary directory.
class Bench {
public:
    explicit Bench(state::Data data)
        : dir_(make_dir()),
          app_(dir_, std::move(data), false),
          context_{app_, events_, notifier_, api_}
    {
    }
    ~Bench() { std::filesystem::remove_all(dir_); }
    CommandContext& context() { return context_; }
    const std::filesystem::path& dir() const { return dir_; }

private:
    static std::filesystem::path make_dir()
    {
        std::string path =
            (std::filesystem::temp_directory_path() / "tamsel-bench-XXXXXX").string();
        return TAMSEL_MUST(mkdtemp(path.data()) ? Result<std::string>(path)
                                                : tl::unexpected(Error{"io", "mkdtemp"}));
    }

    std::filesystem::path dir_;
    state::AppState app_;
    NullEvents events_;
    platform::sim::RecordingNotifier notifier_;
    sync::ApiClient api_{"http://127.0.0.1:1"};
    CommandContext context_;
};

state::Data with_adult_list(std::vector<std::string> domains)
{
    state::Data data = state::default_data();
    data.adult_domains = std::move(domains);
    return data;
}

// 0: the real list, 1: a million synthetic domains. Short query: a few letters that
// many domains hold; long query: the better part of one domain.
void BM_SearchAdultList(benchmark::State& st)
{
    const bool real = st.range(0) == 0;
    const bool short_query = st.range(1) == 0;
    static const std::vector<std::string> real_list = bench::real_adult_domains();
    static Bench real_bench(with_adult_list(real_list));
    static Bench synthetic_bench(with_adult_list(bench::synthetic_domains(1'000'000)));
    Bench& bench = real ? real_bench : synthetic_bench;
    if (real && real_list.empty()) {
        st.SkipWithError("no adult-hosts list (set TAMSEL_SHARED_DIR)");
        return;
    }
    // The long query is a whole address as a user pastes it.
    const std::string query =
        real ? (short_query ? "tube" : "https://www." + real_list[real_list.size() / 2] + "/x")
             : (short_query ? "vid" : "https://www.site0999999-videos.xxx/x");
    json::Value args = json::Value::object();
    args.push("query", query);
    size_t found = 0;
    for (auto _ : st) {
        auto reply = search_adult_list(bench.context(), args);
        found = reply ? reply->size() : 0;
        benchmark::DoNotOptimize(reply);
    }
    st.SetLabel(fmt::format("{} list, {} query, reply {} bytes", real ? "real" : "1M",
                            short_query ? "short" : "long", found));
}
BENCHMARK(BM_SearchAdultList)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

json::Value settings_with_sites(size_t n)
{
    std::string sites;
    static const char* const GROUPS[] = {"social", "news", "shopping"};
    for (size_t i = 0; i < n; ++i)
        sites += fmt::format(R"({}{{"domain":"https://www.site{}.example/path","name":"{}",)"
                             R"("group":"{}","on":{}}})",
                             i ? "," : "", i, i % 2 ? "" : "Named", GROUPS[i % 3],
                             i % 2 ? "true" : "false");
    return TAMSEL_MUST(json::parse_json(fmt::format(R"({{"settings":{{"sites":[{}]}}}})", sites)));
}

void BM_UpdateSettings500Sites(benchmark::State& st)
{
    Bench bench(state::default_data());
    const json::Value args = settings_with_sites(500);
    for (auto _ : st) {
        auto reply = update_settings(bench.context(), args);
        if (!reply) st.SkipWithError(reply.error().text().c_str());
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_UpdateSettings500Sites)->Unit(benchmark::kMicrosecond);

// The checks and the cleaning alone, without the transaction and its save.
void BM_CleanSettings500Sites(benchmark::State& st)
{
    const json::Value args = settings_with_sites(500);
    const auto settings = TAMSEL_MUST(record::from_value<state::Settings>(*args.find("settings")));
    for (auto _ : st) {
        if (!check_settings(settings)) st.SkipWithError("check failed");
        auto sites = clean_sites(settings.sites);
        benchmark::DoNotOptimize(sites);
    }
}
BENCHMARK(BM_CleanSettings500Sites)->Unit(benchmark::kMicrosecond);

// 0: the default state with the real adult-site list (what a user who turned the
// list on has); 1: the large state with the real list.
state::Data round_trip_state(int64_t which)
{
    if (which == 0) return with_adult_list(bench::real_adult_domains());
    return bench::large_state(bench::real_adult_domains());
}

// round_trip_state for a benchmark that needs the real list: none, with the
// benchmark skipped, when there is no list to read.
std::optional<state::Data> round_trip_start(benchmark::State& st, int64_t which)
{
    state::Data start = round_trip_state(which);
    if (start.adult_domains.size() >= 1000) return start;
    st.SkipWithError("no adult-hosts list (set TAMSEL_SHARED_DIR)");
    return std::nullopt;
}

// Saves `start` as the program saves its state after any change: from then on its
// lists keep their texts, as the state of a program that has saved once does.
void saved_once(Bench& bench, const state::Data& start)
{
    if (!state::write_state(bench.dir(), start)) std::abort();
}

// start_quick_block as a page calls it: the transaction with its save, Snapshot and
// event, and the reply. The state goes back to the first one between runs (outside
// the measured time), so every run adds the same lock to the same state.
void BM_StartQuickBlockRoundTrip(benchmark::State& st)
{
    const auto loaded = round_trip_start(st, st.range(0));
    if (!loaded) return;
    const state::Data& start = *loaded;
    Bench bench(start);
    saved_once(bench, start);
    const json::Value args = TAMSEL_MUST(json::parse_json(R"({"minutes": 25})"));
    size_t reply_bytes = 0;
    for (auto _ : st) {
        auto reply = start_quick_block(bench.context(), args);
        if (!reply) {
            st.SkipWithError(reply.error().text().c_str());
            break;
        }
        reply_bytes = reply->size();
        st.PauseTiming();
        *bench.context().state.lock_data() = start;
        st.ResumeTiming();
    }
    const auto saved = read_whole_file(bench.dir() / "state.json");
    st.counters["state_bytes"] = saved ? static_cast<double>(saved->size()) : 0;
    st.counters["reply_bytes"] = static_cast<double>(reply_bytes);
}
BENCHMARK(BM_StartQuickBlockRoundTrip)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor of the round trip: the bytes the command saved, written plainly and
// durably into the same kind of directory.
void BM_PlainDurableWriteOfTheSameState(benchmark::State& st)
{
    const state::Data start = round_trip_state(st.range(0));
    Bench bench(start);
    const json::Value args = TAMSEL_MUST(json::parse_json(R"({"minutes": 25})"));
    if (!start_quick_block(bench.context(), args)) {
        st.SkipWithError("start_quick_block failed");
        return;
    }
    const std::string bytes = TAMSEL_MUST(read_whole_file(bench.dir() / "state.json"));
    for (auto _ : st) bench::plain_durable_write(bench.dir(), bytes);
    st.counters["state_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_PlainDurableWriteOfTheSameState)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A clock reading: the thread's CPU time and the wall time, in milliseconds.
struct Clocks {
    double cpu_ms = 0;
    double wall_ms = 0;
};

Clocks read_clocks()
{
    timespec cpu{};
    timespec wall{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    clock_gettime(CLOCK_MONOTONIC, &wall);
    return {static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6,
            static_cast<double>(wall.tv_sec) * 1e3 + static_cast<double>(wall.tv_nsec) / 1e6};
}

template <typename Run>
Clocks time_of(Run&& run)
{
    const Clocks before = read_clocks();
    run();
    const Clocks after = read_clocks();
    return {after.cpu_ms - before.cpu_ms, after.wall_ms - before.wall_ms};
}

// The value below which `share` of the figures lie (0.5: the median).
double quantile(std::vector<double> figures, double share)
{
    if (figures.empty()) return 0;
    std::sort(figures.begin(), figures.end());
    const double at = share * static_cast<double>(figures.size() - 1);
    const auto low = static_cast<size_t>(at);
    const size_t high = std::min(low + 1, figures.size() - 1);
    return figures[low] + (figures[high] - figures[low]) * (at - static_cast<double>(low));
}

void put_quartiles(benchmark::State& st, const std::string& name,
                   const std::vector<double>& figures)
{
    st.counters[name + "_q1"] = quantile(figures, 0.25);
    st.counters[name + "_med"] = quantile(figures, 0.5);
    st.counters[name + "_q3"] = quantile(figures, 0.75);
}

// start_quick_block on the large state against a plain durable write of the bytes
// it saved, the two run in pairs (alternating which goes first), so that both meet
// the same load on the machine and the same state of the disk. Each pair gives a
// ratio; the counters are the quartiles of the ratios (CPU and wall) and of each
// side's own times in milliseconds.
void BM_QuickBlockAgainstPlainWriteInPairs(benchmark::State& st)
{
    const auto loaded = round_trip_start(st, 1);
    if (!loaded) return;
    const state::Data& start = *loaded;
    Bench bench(start);
    saved_once(bench, start);
    const json::Value args = TAMSEL_MUST(json::parse_json(R"({"minutes": 25})"));
    if (!start_quick_block(bench.context(), args)) {
        st.SkipWithError("start_quick_block failed");
        return;
    }
    const std::string bytes = TAMSEL_MUST(read_whole_file(bench.dir() / "state.json"));
    *bench.context().state.lock_data() = start;

    std::vector<double> cpu_ratio, wall_ratio, command_cpu, command_wall, plain_cpu, plain_wall;
    bool command_first = true;
    for (auto _ : st) {
        Clocks command;
        Clocks plain;
        const auto run_command = [&] {
            command = time_of([&] {
                if (!start_quick_block(bench.context(), args))
                    st.SkipWithError("start_quick_block failed");
            });
            *bench.context().state.lock_data() = start;
        };
        const auto run_plain = [&] {
            plain = time_of([&] { bench::plain_durable_write(bench.dir(), bytes); });
        };
        if (command_first) {
            run_command();
            run_plain();
        } else {
            run_plain();
            run_command();
        }
        command_first = !command_first;
        cpu_ratio.push_back(command.cpu_ms / plain.cpu_ms);
        wall_ratio.push_back(command.wall_ms / plain.wall_ms);
        command_cpu.push_back(command.cpu_ms);
        command_wall.push_back(command.wall_ms);
        plain_cpu.push_back(plain.cpu_ms);
        plain_wall.push_back(plain.wall_ms);
    }
    put_quartiles(st, "cpu_ratio", cpu_ratio);
    put_quartiles(st, "wall_ratio", wall_ratio);
    put_quartiles(st, "command_cpu_ms", command_cpu);
    put_quartiles(st, "plain_cpu_ms", plain_cpu);
    put_quartiles(st, "command_wall_ms", command_wall);
    put_quartiles(st, "plain_wall_ms", plain_wall);
}
BENCHMARK(BM_QuickBlockAgainstPlainWriteInPairs)
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tamsel::commands

BENCHMARK_MAIN();
