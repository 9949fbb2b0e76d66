#include "engine/hosts_change_check.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/hosts_markers.hpp"

namespace tamsel::engine {
namespace {

const std::string START = std::string(PERMANENT_START) + "\n";
const std::string END = std::string(PERMANENT_END) + "\n";
const std::string TIMED_START = "# === Tamsel Scheduled Block [q] -- Active Until 2030-01-01T00:00:00Z ===\n";
const std::string TIMED_END = "# === End Tamsel Scheduled Block [q] ===\n";
const std::string USER = "127.0.0.1\tlocalhost\n10.0.0.2 nas.home\n";

// What a process of the user may hand the helper, and what comes of it: only
// the blocked names in the program's sections may change.
TEST(HostsChangeCheck, OnlyBlockedNamesInTheSectionsMayChange)
{
    struct Case {
        const char* name;
        std::string current;
        std::string proposed;
        const char* code;  // nullptr: accepted
        std::string written;
    };
    const std::string blocked = START + "0.0.0.0 a.example\n0.0.0.0 www.a.example\n" + END;
    const Case cases[] = {
        {"a section added", USER, USER + blocked, nullptr, USER + blocked},
        {"a timed section beside the permanent one", USER + blocked,
         USER + blocked + TIMED_START + "0.0.0.0 b-2.example\n" + TIMED_END, nullptr,
         USER + blocked + TIMED_START + "0.0.0.0 b-2.example\n" + TIMED_END},
        {"the sections taken out", USER + blocked, USER, nullptr, USER},
        {"no hosts file yet", "", blocked, nullptr, blocked},
        {"the user's CR LF lines as the program writes them back",
         "127.0.0.1\tlocalhost\r\n::1 ip6-localhost", USER.substr(0, 0) +
         "127.0.0.1\tlocalhost\n::1 ip6-localhost\n" + blocked, nullptr,
         "127.0.0.1\tlocalhost\n::1 ip6-localhost\n" + blocked},
        {"a section in the middle is written after the user's lines",
         USER, "127.0.0.1\tlocalhost\n" + blocked + "10.0.0.2 nas.home\n", nullptr, USER + blocked},
        {"a redirect in a section", USER,
         USER + START + "0.0.0.0 a.example\n6.6.6.6 bank.example\n" + END, "invalid", ""},
        {"a loopback redirect in a section", USER, USER + START + "127.0.0.1 bank.example\n" + END,
         "invalid", ""},
        {"two names on a blocking line", USER,
         USER + START + "0.0.0.0 a.example bank.example\n" + END, "invalid", ""},
        {"a name without a dot", USER, USER + START + "0.0.0.0 localhost\n" + END, "invalid", ""},
        {"upper case and a tab", USER, USER + START + "0.0.0.0\tA.example\n" + END, "invalid", ""},
        {"an empty line in a section", USER, USER + START + "\n" + END, "invalid", ""},
        {"a name with a leading dot", USER, USER + START + "0.0.0.0 .a.example\n" + END,
         "invalid", ""},
        {"a space after the name", USER, USER + START + "0.0.0.0 a.example \n" + END, "invalid",
         ""},
        {"an unclosed section that runs to the end", USER,
         USER + START + "0.0.0.0 a.example\n6.6.6.6 bank.example\n", "invalid", ""},
        {"a user's line taken out", USER, "10.0.0.2 nas.home\n" + blocked, "hosts_changed", ""},
        {"a redirect added outside", USER, USER + "6.6.6.6 bank.example\n" + blocked,
         "hosts_changed", ""},
        {"a user's line pulled into a section", USER,
         START + "127.0.0.1\tlocalhost\n" + END + "10.0.0.2 nas.home\n", "hosts_changed", ""},
        {"zeros in place of the text", USER, std::string(4096, '\0'), "hosts_changed", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto written = checked_hosts_change(c.current, c.proposed);
        if (!c.code) {
            ASSERT_TRUE(written) << written.error().text();
            EXPECT_EQ(*written, c.written);
        } else {
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error().code, c.code) << written.error().text();
        }
    }
}

TEST(HostsChangeCheck, TheRefusalNamesTheLineShortAndEscaped)
{
    const std::string line = "6.6.6.6 " + std::string(200, 'x') + "\x1b[2J.example";
    auto refused = checked_hosts_change(USER, USER + START + "0.0.0.0 a.example\n" + line + "\n" + END);
    ASSERT_FALSE(refused);
    const std::string message = refused.error().text();
    EXPECT_NE(message.find("line 3"), std::string::npos) << message;
    EXPECT_NE(message.find("6.6.6.6 xxx"), std::string::npos) << message;
    EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
    EXPECT_LT(message.size(), 200u) << message;
}

}  // namespace
}  // namespace tamsel::engine
