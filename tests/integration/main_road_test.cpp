#include "main_road.hpp"

#include <gtest/gtest.h>

#include "support/testing.hpp"

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;

TEST(MainRoad, QuickBlockReachesTheHostsFileAndLeavesWhenItEnds)
{
    TempDir dir;
    state::Data data = state::default_data();
    data.adult_domains = {"adult.example"};
    MainRoad road(dir.path(), std::move(data));

    // The first tick writes the permanent section without a timed one.
    ASSERT_TRUE(MainRoad::wait_for(
        [&] { return road.hosts_text().find("adult.example") != std::string::npos; }, WAIT_DEADLINE));
    EXPECT_FALSE(road.hosts_blocks_site());

    auto reply = road.start_quick_block(5);
    ASSERT_OK(reply);
    EXPECT_NE(reply->find("\"block_stretch\""), std::string::npos);
    auto reached = MainRoad::wait_for([&] { return road.hosts_blocks_site(); }, WAIT_DEADLINE);
    ASSERT_TRUE(reached.has_value()) << road.hosts_text();
    EXPECT_NE(road.hosts_text().find("127.0.0.1 localhost"), std::string::npos);
    // The command's change reaches the file before the next tick; that tick
    // announces the block.
    ASSERT_TRUE(MainRoad::wait_for([&] { return !road.notifier().notifications().empty(); }, WAIT_DEADLINE));

    // The block runs its five minutes on the program's clock.
    road.advance(5min);
    auto left = MainRoad::wait_for([&] { return road.hosts_open_to_site(); }, WAIT_DEADLINE);
    ASSERT_TRUE(left.has_value()) << road.hosts_text();
    EXPECT_NE(road.hosts_text().find("adult.example"), std::string::npos);
    EXPECT_TRUE(road.app().hosts_ok.load());

    // Ended at its own time: the notices say so.
    ASSERT_TRUE(
        MainRoad::wait_for([&] { return road.notifier().notifications().size() >= 2; }, WAIT_DEADLINE));
    auto notices = road.notifier().notifications();
    EXPECT_EQ(notices[0].title, "Quick block started");
    EXPECT_EQ(notices[1].title, "Block ended");
}

}  // namespace
}  // namespace tamsel::testing
