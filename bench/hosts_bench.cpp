// Rendering and assembling the managed sections of the hosts file, and the
// plan comparison the worker makes every second. Memory copy of the same
// output is the baseline the MB/s figures are read against.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/hosts_sections.hpp"

namespace {

using namespace tamsel::engine;

std::vector<std::string> adult_domains()
{
    // The second word of each line of the public list ("0.0.0.0 name").
    const char* shared = std::getenv("TAMSEL_SHARED_DIR");
    std::ifstream in(std::string(shared ? shared : TAMSEL_SHARED_DIR_FALLBACK) +
                     "/data/adult-hosts");
    std::vector<std::string> domains;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, second;
        if (words >> first >> second) domains.push_back(second);
    }
    return domains;
}

std::vector<std::string> synthetic_domains(size_t count)
{
    std::vector<std::string> domains;
    domains.reserve(count);
    for (size_t i = 0; i < count; ++i)
        domains.push_back("site" + std::to_string(i * 7919 % 10000019) + ".example-" +
                          std::to_string(i % 97) + ".com");
    return domains;
}

const std::vector<std::string>& domains_for(int64_t which)
{
    static const std::vector<std::string> adult = adult_domains();
    static const std::vector<std::string> synthetic = synthetic_domains(1000000);
    static const std::vector<std::string> twelve = synthetic_domains(12);
    return which == 0 ? adult : which == 1 ? synthetic : twelve;
}

HostsPlan plan_for(int64_t which)
{
    if (which == 2)
        return HostsPlan{{}, {HostsSection{"block", domains_for(2), "2026-01-05T17:00:00.000Z"}}};
    return HostsPlan{domains_for(which), {}};
}

void require_domains(benchmark::State& state)
{
    if (domains_for(state.range(0)).empty())
        state.SkipWithError("data/adult-hosts not found; set TAMSEL_SHARED_DIR");
}

const char* label_for(int64_t which)
{
    return which == 0 ? "adult list" : which == 1 ? "synthetic 1M" : "timed section of 12";
}

void BM_CopyBaseline(benchmark::State& state)
{
    require_domains(state);
    const HostsPlan plan = plan_for(state.range(0));
    const std::string text = render_managed_sections(plan.permanent, plan.sections);
    for (auto _ : state) {
        // A fresh string each time, as every render makes one.
        std::string copy(text.size(), '\0');
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(label_for(state.range(0)));
}

void BM_Render(benchmark::State& state)
{
    require_domains(state);
    const HostsPlan plan = plan_for(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = render_managed_sections(plan.permanent, plan.sections);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.SetLabel(label_for(state.range(0)));
}

void BM_Assemble(benchmark::State& state)
{
    require_domains(state);
    const HostsPlan plan = plan_for(state.range(0));
    // A file as the worker finds it: the system's lines and the sections of
    // the same plan, written at the previous pass.
    const std::string current = "127.0.0.1 localhost\n::1 localhost ip6-localhost\n" +
                                render_managed_sections(plan.permanent, plan.sections);
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = assemble_hosts_text(current, plan);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.SetLabel(label_for(state.range(0)));
}

void BM_PlanEqual(benchmark::State& state)
{
    require_domains(state);
    const HostsPlan last = plan_for(state.range(0));
    const HostsPlan plan = plan_for(state.range(0));  // equal, separately allocated
    for (auto _ : state) benchmark::DoNotOptimize(hosts_plan_differs(last, plan));
    state.SetLabel(label_for(state.range(0)));
}

BENCHMARK(BM_CopyBaseline)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Render)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Assemble)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanEqual)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
