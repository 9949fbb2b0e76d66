// Saving and loading state.json for the large state, beside a plain write + fsync +
// rename + directory fsync of the same bytes measured in the same run (the floor any
// durable save pays).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "large_state.hpp"
#include "plain_write.hpp"
#include "state/store.hpp"

namespace {

using tamsel::state::Data;

// Index 0 is the large state with the real adult-site list; 1 is the large state with a million
// synthetic domains.
const Data& state_for(int64_t which)
{
    return tamsel::bench::large_state_variant(which);
}
const char* label(int64_t which)
{
    return tamsel::bench::large_state_label(which);
}

std::filesystem::path scratch_dir()
{
    // One directory for the whole process, made once by mkdtemp, which replaces the XXXXXX. Every
    // benchmark writes into it.
    static std::filesystem::path dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tamsel-bench-XXXXXX").string();
        return std::filesystem::path(mkdtemp(pattern.data()));
    }();
    return dir;
}

void BM_PlainWriteFsyncRename(benchmark::State& st)
{
    std::string bytes;
    // Serialized once outside the loop, so only the durable write of the same bytes is timed.
    tamsel::state::write_data(state_for(st.range(0)), bytes);
    for (auto _ : st) tamsel::bench::plain_durable_write(scratch_dir(), bytes);
    // Bytes per iteration times the number of iterations, so the report shows throughput.
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * bytes.size()));
    st.SetLabel(label(st.range(0)));
}

void BM_SaveState(benchmark::State& st)
{
    const Data& data = state_for(st.range(0));
    // Each save includes its own serialization, unlike the plain write above.
    for (auto _ : st) tamsel::state::save_state(scratch_dir(), data);
    st.SetLabel(label(st.range(0)));
}

void BM_LoadState(benchmark::State& st)
{
    // Saves the variant first, so every load reads a file of the same size.
    tamsel::state::save_state(scratch_dir(), state_for(st.range(0)));
    for (auto _ : st) {
        Data d = tamsel::state::load_state(scratch_dir());
        benchmark::DoNotOptimize(d.adult_domains.size());
    }
    st.SetLabel(label(st.range(0)));
}

}  // namespace

// Wall time is used because fsync waits on the disk, and process CPU time does not count that
// wait.
BENCHMARK(BM_PlainWriteFsyncRename)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveState)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadState)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
