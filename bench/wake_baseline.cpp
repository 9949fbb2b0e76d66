// The floor of any loop that wakes once a second: the CPU time an empty thread
// spends being woken every second for N seconds (default 60), from the
// scheduler's exact count. bench/nudges_thread_cpu.sh runs it beside tamsel-sim.

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

long long ran_ns(long tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    long long ns = 0;
    stat >> ns;
    return ns;
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    long tid = 0;
    long long before = 0;
    long long after = 0;
    std::thread sleeper([&] {
        tid = syscall(SYS_gettid);
        before = ran_ns(tid);
        std::mutex mutex;
        std::condition_variable never;
        std::unique_lock lock(mutex);
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < seconds; ++i) {
            next += std::chrono::seconds(1);
            while (never.wait_until(lock, next) != std::cv_status::timeout) {
            }
        }
        after = ran_ns(tid);
    });
    sleeper.join();
    std::printf("empty thread woken every second: %lld us over %d s\n", (after - before) / 1000,
                seconds);
}
