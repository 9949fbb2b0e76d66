// Rendering and assembling the managed sections of the hosts file, the re-check's
// comparison, and the plan comparison the worker makes every second. Memory copy
// of the same output is the baseline the MB/s figures are read against. The
// "Kept" figures are the worker's path: the permanent section rendered once for
// an unchanged list, a timed section added, the file's own lines kept.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "support/hosts_text.hpp"

namespace {

using namespace tamsel::engine;
namespace state = tamsel::state;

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

const tamsel::DomainList& domains_for(int64_t which)
{
    static const tamsel::DomainList adult = adult_domains();
    static const tamsel::DomainList synthetic = synthetic_domains(1000000);
    static const tamsel::DomainList twelve = synthetic_domains(12);
    return which == 0 ? adult : which == 1 ? synthetic : twelve;
}

// The list as the engine hands it over: the adult-site list shared, a forever
// block, and (for the 12) a timed section.
HostsPlan plan_for(int64_t which)
{
    if (which == 2)
        return HostsPlan{
            {}, {HostsSection{"block", domains_for(2).list(), "2026-01-05T17:00:00.000Z"}}};
    return HostsPlan{
        state::PermanentDomains({"forever.example"}, domains_for(which), {}),
        {HostsSection{"block", {"news.example", "video.example"}, "2026-01-05T17:00:00.000Z"}}};
}

std::string file_for(const HostsPlan& plan)
{
    return "127.0.0.1 localhost\n::1 localhost ip6-localhost\n" +
           render_managed_sections(plan.permanent, plan.sections);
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

// A fresh render as the worker makes one: the permanent section and the timed
// sections, two texts the file's writer joins (BM_Assemble* measure joining).
void BM_Render(benchmark::State& state)
{
    require_domains(state);
    const HostsPlan plan = plan_for(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        std::string permanent = render_permanent_section(plan.permanent);
        std::string timed = render_timed_sections(plan.sections);
        bytes = permanent.size() + timed.size();
        benchmark::DoNotOptimize(permanent.data());
        benchmark::DoNotOptimize(timed.data());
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
    const std::string current = file_for(plan);
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = assemble_hosts_text(current, plan);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.SetLabel(label_for(state.range(0)));
}

// The worker's render of a plan whose permanent list it rendered before: each
// iteration gets a new plan with the same shared parts, as every tick sends.
void BM_RenderKept(benchmark::State& state)
{
    require_domains(state);
    const HostsPlan plan = plan_for(state.range(0));
    ManagedRenderer renderer;
    renderer.permanent_section(plan.permanent);
    size_t bytes = 0;
    for (auto _ : state) {
        const HostsPlan next = plan;
        std::string text = render_kept(renderer, next);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.SetLabel(label_for(state.range(0)));
}

// The worker's write: the file's own lines kept as it is read in 64 KiB pieces,
// then the kept permanent section and the timed sections put after them as the
// pieces the file is written in.
void BM_AssembleKept(benchmark::State& state)
{
    require_domains(state);
    const HostsPlan plan = plan_for(state.range(0));
    const std::string current = file_for(plan);
    ManagedRenderer renderer;
    renderer.permanent_section(plan.permanent);
    size_t bytes = 0;
    for (auto _ : state) {
        OutsideLines outside;
        for (size_t at = 0; at < current.size(); at += 65536)
            outside.take(std::string_view(current).substr(at, 65536));
        const std::string timed = render_timed_sections(plan.sections);
        const std::string outside_lines = outside.finish();
        const HostsTextPieces text = hosts_text_pieces(
            outside_lines, ManagedText{renderer.permanent_section(plan.permanent), timed});
        bytes = 0;
        for (std::string_view piece : text.text()) bytes += piece.size();
        benchmark::DoNotOptimize(text.pieces.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.SetLabel(label_for(state.range(0)));
}

// The 30-second re-check once the file is read: its managed lines against the
// text last written.
void BM_Recheck(benchmark::State& state)
{
    require_domains(state);
    const HostsPlan plan = plan_for(state.range(0));
    const std::string current = file_for(plan);
    ManagedRenderer renderer;
    const std::string_view permanent = renderer.permanent_section(plan.permanent);
    const std::string timed = render_timed_sections(plan.sections);
    for (auto _ : state) {
        const bool same = managed_text_equals(current, ManagedText{permanent, timed});
        if (!same) state.SkipWithError("the file's sections differ");
        benchmark::DoNotOptimize(same);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * current.size()));
    state.SetLabel(label_for(state.range(0)));
}

void BM_PlanEqual(benchmark::State& state)
{
    require_domains(state);
    const HostsPlan last = plan_for(state.range(0));
    HostsPlan plan = plan_for(state.range(0));  // equal, separately allocated
    plan.permanent.adult = tamsel::DomainList(plan.permanent.adult.items());
    plan.permanent.forever = tamsel::SharedList<std::string>(plan.permanent.forever.list());
    for (auto _ : state) benchmark::DoNotOptimize(hosts_plan_differs(last, plan));
    state.SetLabel(label_for(state.range(0)));
}

// The engine's case: the next tick's plan shares the unchanged permanent list.
void BM_PlanEqualShared(benchmark::State& state)
{
    require_domains(state);
    const HostsPlan last = plan_for(state.range(0));
    const HostsPlan plan = last;
    for (auto _ : state) benchmark::DoNotOptimize(hosts_plan_differs(last, plan));
    state.SetLabel(label_for(state.range(0)));
}

// A list entering the program (loaded or refreshed): its domains packed, each
// checked and lower-cased once, and the names its lines repeat found.
void BM_ListEntry(benchmark::State& state)
{
    require_domains(state);
    const std::vector<std::string> domains = domains_for(state.range(0)).list();
    for (auto _ : state) {
        tamsel::DomainList list(domains);
        benchmark::DoNotOptimize(list.line_bytes());
    }
    state.SetLabel(label_for(state.range(0)));
}

BENCHMARK(BM_CopyBaseline)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Render)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Assemble)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderKept)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AssembleKept)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Recheck)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanEqual)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanEqualShared)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListEntry)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
