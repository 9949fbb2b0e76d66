// Saving and loading state.json for the large state, beside a plain write + fsync +
// rename of the same bytes measured in the same run (the floor any durable save pays).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "large_state.hpp"
#include "state/store.hpp"

namespace {

using tamsel::state::Data;

const Data& state_for(int64_t which) { return tamsel::bench::large_state_variant(which); }
const char* label(int64_t which) { return tamsel::bench::large_state_label(which); }

std::filesystem::path scratch_dir()
{
    static std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamsel-bench-XXXXXX").string();
        return std::filesystem::path(mkdtemp(pattern.data()));
    }();
    return dir;
}

void plain_durable_write(const std::filesystem::path& dir, const std::string& bytes)
{
    auto temp = (dir / "plain.tmp").string();
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n <= 0)
            break;
        off += static_cast<size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    ::rename(temp.c_str(), (dir / "plain.json").c_str());
}

void BM_PlainWriteFsyncRename(benchmark::State& st)
{
    std::string bytes;
    tamsel::state::write_data(state_for(st.range(0)), bytes);
    for (auto _ : st)
        plain_durable_write(scratch_dir(), bytes);
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * bytes.size()));
    st.SetLabel(label(st.range(0)));
}

void BM_SaveState(benchmark::State& st)
{
    const Data& data = state_for(st.range(0));
    for (auto _ : st)
        tamsel::state::save_state(scratch_dir(), data);
    st.SetLabel(label(st.range(0)));
}

void BM_LoadState(benchmark::State& st)
{
    tamsel::state::save_state(scratch_dir(), state_for(st.range(0)));
    for (auto _ : st) {
        Data d = tamsel::state::load_state(scratch_dir());
        benchmark::DoNotOptimize(d.adult_domains.data());
    }
    st.SetLabel(label(st.range(0)));
}

}  // namespace

BENCHMARK(BM_PlainWriteFsyncRename)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveState)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadState)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
