// Figures for two page commands over large inputs: search_adult_list over the real
// adult-site list and over a million synthetic domains, with a short and a long
// query, and update_settings with 500 sites. Both run whole, through the command
// (state lock, and for the settings the transaction with its save).
//
// Run with TAMSEL_SHARED_DIR pointing at the shared folder.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>

#include "base/json_parse.hpp"
#include "base/try.hpp"
#include "commands/settings_commands.hpp"
#include "commands/site_commands.hpp"
#include "large_state.hpp"
#include "platform/sim/recording_shell.hpp"
#include "state/app_state.hpp"
#include "sync/api_client.hpp"

namespace tamsel::commands {
namespace {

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
    platform::sim::RecordingEvents events_;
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

}  // namespace
}  // namespace tamsel::commands

BENCHMARK_MAIN();
