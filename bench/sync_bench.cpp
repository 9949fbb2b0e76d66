// Figures for the sync against the reference account server on loopback:
// - one pass of sync_once with 1,000 queued changes whose reply brings 1,000
//   changes of another device;
// - refresh_adult_list applying the real adult-site list (about 61,000 domains)
//   and 1,000,000 synthetic domains.
// Each reports its whole time and, as counters, how long the state lock was held:
// a probe thread takes and drops the lock over and over while the operation runs,
// and the longest it waited is the longest hold (lock_max_ms, the worst iteration;
// lock_p50_ms, the median iteration's). probe_idle_ms is the probe's longest wait
// with nothing else taking the lock, measured in the same run: the floor of the
// method on this machine.
//
// Run with TAMSEL_SHARED_DIR pointing at the shared folder for the real list.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "base/json_writer.hpp"
#include "base/record.hpp"
#include "base/try.hpp"
#include "large_state.hpp"
#include "platform/sim/recording_shell.hpp"
#include "state/app_state.hpp"
#include "state/settings.hpp"
#include "state/site_domain.hpp"
#include "state/store.hpp"
#include "support/reference_server.hpp"
#include "sync/apply_reply.hpp"
#include "sync/background.hpp"
#include "sync/session.hpp"
#include "sync/sync_pass.hpp"

namespace tamsel::sync {
namespace {

using Clock = std::chrono::steady_clock;
using tamsel::testing::ReferenceServer;

constexpr const char* EMAIL = "bench@example.com";
constexpr const char* PASSWORD = "bench";
constexpr size_t CHANGES = 1000;
constexpr const char* STAMP = "2026-03-01T10:00:00.000Z";

// Takes and drops the state lock in a loop and keeps the longest wait.
class LockProbe {
public:
    explicit LockProbe(state::AppState& app) : app_(app), thread_([this] { run(); }) {}
    ~LockProbe()
    {
        stop_ = true;
        thread_.join();
    }
    LockProbe(const LockProbe&) = delete;
    LockProbe& operator=(const LockProbe&) = delete;

    void reset() { longest_ns_ = 0; }
    double longest_ms() const { return static_cast<double>(longest_ns_.load()) / 1e6; }

private:
    void run()
    {
        while (!stop_) {
            auto began = Clock::now();
            {
                auto data = app_.lock_data();
            }
            int64_t waited = std::chrono::nanoseconds(Clock::now() - began).count();
            int64_t longest = longest_ns_.load();
            while (waited > longest && !longest_ns_.compare_exchange_weak(longest, waited)) {
            }
            std::this_thread::yield();
        }
    }

    state::AppState& app_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> longest_ns_{0};
    std::thread thread_;
};

std::filesystem::path make_dir()
{
    std::string path = (std::filesystem::temp_directory_path() / "tamsel-bench-XXXXXX").string();
    return TAMSEL_MUST(mkdtemp(path.data()) ? Result<std::string>(path)
                                            : tl::unexpected(Error{"io", "mkdtemp"}));
}

// A signed-in device of the bench account in a fresh directory.
class Device {
public:
    Device(const ReferenceServer& server, state::Data data)
        : dir_(make_dir()),
          app_(dir_, std::move(data), false),
          api_(server.base_url()),
          context_{app_, api_, events_, notifier_, [] { return std::string("Bench"); }}
    {
        if (auto stored = Session(dir_).store(login(server)); !stored) {
            std::fprintf(stderr, "session: %s\n", stored.error().text().c_str());
            std::abort();
        }
        app_.lock_data()->account.signed_in = true;
    }
    ~Device() { std::filesystem::remove_all(dir_); }

    static std::string login(const ReferenceServer& server)
    {
        httplib::Client client(server.base_url());
        auto res = client.Post(
            "/v1/auth/login",
            std::string(R"({"email":")") + EMAIL + R"(","password":")" + PASSWORD + "\"}",
            "application/json");
        auto reply = TAMSEL_MUST(json::parse_json(res ? res->body : std::string()));
        return reply.find("data")->find("token")->as_string();
    }

    state::AppState& app() { return app_; }
    const SyncContext& context() const { return context_; }
    const ApiClient& api() const { return api_; }

private:
    std::filesystem::path dir_;
    state::AppState app_;
    ApiClient api_;
    platform::sim::RecordingEvents events_;
    platform::sim::RecordingNotifier notifier_;
    SyncContext context_;
};

// n task changes with ids "<prefix>-<i>" in the default list.
std::vector<state::Change> task_changes(const std::string& prefix, size_t n)
{
    std::vector<state::Change> changes;
    changes.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        std::string id = prefix + "-" + std::to_string(i);
        state::Task task{id,
                         std::string(state::DEFAULT_LIST_ID),
                         "Task " + std::to_string(i),
                         25,
                         std::nullopt,
                         std::nullopt,
                         "open",
                         static_cast<int64_t>(i),
                         STAMP};
        changes.push_back(state::Change{"task", id, record::to_value(task), STAMP, false});
    }
    return changes;
}

// Another device of the account stores n changes on the server.
void seed_other_device(const ReferenceServer& server, size_t n)
{
    json::Value::Array changes;
    for (const auto& change : task_changes("other", n)) changes.push_back(record::to_value(change));
    json::Value body = json::Value::object();
    body.push("changes", json::Value(std::move(changes)));
    body.push("device_id", "bench-other-device");
    body.push("since", json::Value());
    body.push("today", "2026-03-01");
    httplib::Client client(server.base_url());
    auto res = client.Post("/v1/sync", {{"Authorization", "Bearer " + Device::login(server)}},
                           json::to_compact_sorted(body), "application/json");
    if (!res || res->status != 200) std::abort();
}

struct LockFigures {
    std::vector<double> per_iteration;

    void report(benchmark::State& st, double idle_ms)
    {
        std::sort(per_iteration.begin(), per_iteration.end());
        st.counters["lock_max_ms"] = per_iteration.back();
        st.counters["lock_p50_ms"] = per_iteration[per_iteration.size() / 2];
        st.counters["probe_idle_ms"] = idle_ms;
    }
};

// The probe's longest wait while nothing else takes the lock, over `span`.
double probe_idle_ms(LockProbe& probe, std::chrono::milliseconds span)
{
    probe.reset();
    std::this_thread::sleep_for(span);
    return probe.longest_ms();
}

void BM_SyncPass1000Changes(benchmark::State& st)
{
    ReferenceServer server;
    server.add_account(EMAIL, PASSWORD);
    seed_other_device(server, CHANGES);
    Device device(server, state::default_data());
    const std::vector<state::Change> queued = task_changes("own", CHANGES);
    LockProbe probe(device.app());
    LockFigures figures;
    size_t received = 0;

    for (auto _ : st) {
        st.PauseTiming();
        {
            // The same queue and no cursor, so every pass sends and receives 1,000.
            auto data = device.app().lock_data();
            data->pending = queued;
            data->account.sync_since.reset();
        }
        probe.reset();
        st.ResumeTiming();
        auto passed = sync_once(device.context());
        st.PauseTiming();
        figures.per_iteration.push_back(probe.longest_ms());
        if (!passed) {
            st.SkipWithError(passed.error().text().c_str());
            return;
        }
        auto data = device.app().lock_data();
        received = std::count_if(data->tasks.begin(), data->tasks.end(),
                                 [](const auto& t) { return t.id.starts_with("other-"); });
        if (!data->pending.empty()) st.SkipWithError("the queue was not emptied");
        st.ResumeTiming();
    }
    st.counters["received"] = static_cast<double>(received);
    figures.report(st, probe_idle_ms(probe, std::chrono::milliseconds(200)));
}
BENCHMARK(BM_SyncPass1000Changes)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// The two parts of the pass's longest hold, alone: applying the reply to Data
// (1,000 sent, 1,000 received into a state that holds them already, as from the
// second pass on) and saving the state that results.
void BM_ApplySyncReply1000(benchmark::State& st)
{
    const std::vector<state::Change> sent = task_changes("own", CHANGES);
    const std::vector<state::Change> received = task_changes("other", CHANGES);
    state::Data base = state::default_data();
    base.pending = sent;
    apply_sync_reply(base, {}, received, {});
    for (auto _ : st) {
        st.PauseTiming();
        state::Data data = base;
        st.ResumeTiming();
        auto notices = apply_sync_reply(data, sent, received, {});
        benchmark::DoNotOptimize(notices);
    }
}
BENCHMARK(BM_ApplySyncReply1000)->Unit(benchmark::kMillisecond);

void BM_SaveAfterSyncReply1000(benchmark::State& st)
{
    state::Data data = state::default_data();
    data.pending = task_changes("own", CHANGES);
    apply_sync_reply(data, data.pending, task_changes("other", CHANGES), {});
    const std::filesystem::path dir = make_dir();
    for (auto _ : st) state::save_state(dir, data);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveAfterSyncReply1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 0: the real adult-site list; 1: a million synthetic domains.
void BM_RefreshAdultList(benchmark::State& st)
{
    std::vector<std::string> domains =
        st.range(0) == 0 ? bench::real_adult_domains() : bench::synthetic_domains(1'000'000);
    if (domains.empty()) {
        st.SkipWithError("no adult-hosts list (set TAMSEL_SHARED_DIR)");
        return;
    }
    st.SetLabel(st.range(0) == 0 ? "adult-hosts list" : "1,000,000 synthetic domains");
    ReferenceServer server;
    server.add_account(EMAIL, PASSWORD);
    const size_t served = domains.size();
    server.set_adult_list(json::Value("bench-1"), std::move(domains));
    Device device(server, state::default_data());
    LockProbe probe(device.app());
    LockFigures figures;

    for (auto _ : st) {
        probe.reset();
        // No stored version: the whole list every time.
        refresh_adult_list(device.app(), device.api(), std::nullopt, state::normalize_domain);
        st.PauseTiming();
        figures.per_iteration.push_back(probe.longest_ms());
        size_t kept = device.app().lock_data()->adult_domains.size();
        if (kept <= state::default_adult_domains().size())
            st.SkipWithError("the list was not applied");
        st.ResumeTiming();
    }
    st.counters["domains"] = static_cast<double>(served);
    figures.report(st, probe_idle_ms(probe, std::chrono::milliseconds(200)));
}
BENCHMARK(BM_RefreshAdultList)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

}  // namespace
}  // namespace tamsel::sync

BENCHMARK_MAIN();
