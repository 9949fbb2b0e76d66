/*
 * Tests the GTK main loop: tasks posted from another thread run on the main thread in order, a
 * task posted from a task is queued instead of run inline, a stop before run holds with the first
 * status winning, and tasks posted after the loop ended never run in a later loop.
 */
#include "platform/gtk/gtk_main_loop.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tamsel::platform::gtk {
namespace {

TEST(GtkMainLoop, TasksFromAnotherThreadRunOnTheMainThreadInOrder)
{
    auto loop = make_gtk_main_loop();
    std::vector<int> seen;  // Touched only on the main thread.
    bool all_on_main = true;
    // Written on the poster thread, hence atomic; it must end false, as that thread is not the
    // main one.
    std::atomic<bool> poster_is_main{true};
    std::thread poster([&] {
        poster_is_main = loop->is_main_thread();
        for (int i = 0; i < 100; ++i)
            loop->post([&, i] {
                all_on_main = all_on_main && loop->is_main_thread();
                seen.push_back(i);
                // Stopping in the last task makes run return 7 only after all 100 tasks ran.
                if (i == 99) loop->stop(7);
            });
    });
    EXPECT_EQ(loop->run(), 7);
    poster.join();
    EXPECT_FALSE(poster_is_main);
    EXPECT_TRUE(all_on_main);
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
}

TEST(GtkMainLoop, TaskPostedOnTheMainThreadRunsAfterPostReturns)
{
    auto loop = make_gtk_main_loop();
    std::vector<const char*> order;
    loop->post([&] {
        loop->post([&] {
            order.push_back("inner");
            loop->stop(0);
        });
        // Pushed before "inner", which shows that post from the main thread returns without
        // running the task.
        order.push_back("after post");
    });
    EXPECT_EQ(loop->run(), 0);
    EXPECT_EQ(order, (std::vector<const char*>{"after post", "inner"}));
}

TEST(GtkMainLoop, StopBeforeRunEndsItAndTheFirstStatusWins)
{
    auto loop = make_gtk_main_loop();
    std::thread stopper([&] {
        loop->stop(3);
        loop->stop(5);
    });
    stopper.join();
    EXPECT_EQ(loop->run(), 3);
}

TEST(GtkMainLoop, TasksPostedAfterTheLoopEndedAreDropped)
{
    bool ran = false;
    {
        auto loop = make_gtk_main_loop();
        loop->post([&] { loop->stop(0); });
        EXPECT_EQ(loop->run(), 0);
        // Posted after run returned; the loop is destroyed at the end of this scope with the task
        // still pending.
        loop->post([&] { ran = true; });
    }
    // A later loop on the same context must not run the old task.
    auto next = make_gtk_main_loop();
    next->post([&] { next->stop(0); });
    EXPECT_EQ(next->run(), 0);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace tamsel::platform::gtk
