/*
 * Checks that a TaskRuntime on four threads still runs all 100 counting tasks after an earlier
 * task throws, and that join waits for every one of them.
 */
#include "sync/task_runtime.hpp"

#include <atomic>
#include <stdexcept>

#include "support/testing.hpp"

namespace tamsel::sync {
namespace {

TEST(TaskRuntime, RunsEveryTaskAcrossThreadsAndSurvivesAThrow)
{
    TaskRuntime runtime(4);
    std::atomic<int> done{0};
    runtime.spawn([] { throw std::runtime_error("boom"); });
    for (int i = 0; i < 100; ++i) runtime.spawn([&] { done.fetch_add(1); });
    runtime.join();
    EXPECT_EQ(done.load(), 100);
}

}  // namespace
}  // namespace tamsel::sync
