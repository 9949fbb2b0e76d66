// Writing and reading state.json for the large state, with the real adult-site list
// and with a synthetic list of a million domains to show how the cost grows.
// BM_WriteData saves a state whose adult-site list was saved before (its text is
// kept with the list, the usual case); BM_WriteDataFresh a list never written.

#include <benchmark/benchmark.h>

#include "large_state.hpp"
#include "state/data.hpp"

namespace {

using tamsel::state::Data;

const Data& state_for(int64_t which) { return tamsel::bench::large_state_variant(which); }
const char* label(int64_t which) { return tamsel::bench::large_state_label(which); }

void BM_WriteData(benchmark::State& st)
{
    const Data& data = state_for(st.range(0));
    if (data.adult_domains.empty()) {
        st.SkipWithError("the adult-site list was not found: set TAMSEL_SHARED_DIR");
        return;
    }
    std::string out;
    tamsel::state::write_data(data, out);
    for (auto _ : st) {
        out.clear();
        tamsel::state::write_data(data, out);
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(out.size()));
    st.counters["bytes"] = static_cast<double>(out.size());
    st.counters["adult_domains"] = static_cast<double>(data.adult_domains.size());
    st.SetLabel(label(st.range(0)));
}

void BM_WriteDataFresh(benchmark::State& st)
{
    Data data = state_for(st.range(0));
    if (data.adult_domains.empty()) {
        st.SkipWithError("the adult-site list was not found: set TAMSEL_SHARED_DIR");
        return;
    }
    std::string out;
    for (auto _ : st) {
        st.PauseTiming();
        // A list of its own: nothing kept from the last run.
        data.adult_domains = tamsel::DomainList(data.adult_domains.items());
        out.clear();
        st.ResumeTiming();
        tamsel::state::write_data(data, out);
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(out.size()));
    st.counters["bytes"] = static_cast<double>(out.size());
    st.SetLabel(label(st.range(0)));
}

void BM_ReadData(benchmark::State& st)
{
    std::string text;
    tamsel::state::write_data(state_for(st.range(0)), text);
    for (auto _ : st) {
        auto data = tamsel::state::read_data(text);
        if (!data) {
            st.SkipWithError(data.error().text().c_str());
            break;
        }
        benchmark::DoNotOptimize(data->tasks.data());
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(text.size()));
    st.counters["bytes"] = static_cast<double>(text.size());
    st.SetLabel(label(st.range(0)));
}

BENCHMARK(BM_WriteData)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDataFresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadData)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
