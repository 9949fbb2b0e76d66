/*
 * Drives SimHostsAccess through many hosts-file writes and reads in a temporary directory plus one
 * DNS flush, then checks that the per-name counts cover every call while the recent-call list
 * keeps only the latest RECENT_CALLS entries, newest last.
 */
#include "platform/sim/sim_hosts_access.hpp"

#include <gtest/gtest.h>

#include "support/hosts_read.hpp"
#include "support/testing.hpp"

namespace tamsel::platform::sim {
namespace {

TEST(SimHostsAccess, CountsEveryCallAndKeepsOnlyTheLatest)
{
    testing::TempDir dir;
    SimHostsAccess access(dir.path() / "hosts");
    // Three times the window, so the recent list must have dropped older calls.
    const size_t writes = 3 * SimHostsAccess::RECENT_CALLS;
    for (size_t i = 0; i < writes; ++i) {
        ASSERT_TRUE(access.write_hosts_file("127.0.0.1 localhost\n",
                                            stamp_of_path(dir.path() / "hosts").value()));
        ASSERT_TRUE(testing::read_hosts_text(access));
    }
    access.flush_dns_cache(true);

    EXPECT_EQ(access.count("write_hosts_file"), writes);
    EXPECT_EQ(access.count("read_hosts_file"), writes);
    EXPECT_EQ(access.count("flush_dns_cache"), 1u);
    EXPECT_EQ(access.count("install_sudoers_rule"), 0u);

    const auto calls = access.calls();
    ASSERT_EQ(calls.size(), SimHostsAccess::RECENT_CALLS);
    // The flush passed true and was recorded as "privileged".
    EXPECT_EQ(calls.back(), (std::vector<std::string>{"flush_dns_cache", "privileged"}));
    EXPECT_EQ(calls[calls.size() - 2].front(), "read_hosts_file");
    EXPECT_EQ(calls[calls.size() - 3].front(), "write_hosts_file");
}

}  // namespace
}  // namespace tamsel::platform::sim
