/*
 * Checks checked_hosts_change. It takes the current hosts text, a proposed text and the calling
 * user's id, and either returns the text to write or refuses with an error code and message. Two
 * table-driven tests trace each accepted proposal to its exact output and each refused one to its
 * code. "invalid" marks a bad line inside the caller's sections, and "hosts_changed" marks any
 * change to the lines outside them, which include another user's sections. A third test checks
 * that the refusal message stays short and escaped.
 */
#include "engine/hosts_change_check.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/hosts_markers.hpp"

namespace tamsel::engine {
namespace {

// Untagged permanent markers, each a whole line; the check treats an untagged section as the
// caller's.
const std::string START = std::string(PERMANENT_START) + "\n";
const std::string END = std::string(PERMANENT_END) + "\n";
// A timed section's markers, labelled q, which the check accepts beside the permanent section.
const std::string TIMED_START = "# === Tamsel Scheduled Block [q] -- Active Until 2030-01-01T00:00:00Z ===\n";
const std::string TIMED_END = "# === End Tamsel Scheduled Block [q] ===\n";
// Two user lines, one split by a tab and one by a space, ending in a feed; most accepted cases
// must keep them byte for byte.
const std::string USER = "127.0.0.1\tlocalhost\n10.0.0.2 nas.home\n";
// The user whose helper run is checked, and another user of the machine.
constexpr uint32_t CALLER = 1000;
constexpr uint32_t OTHER = 1001;

// A permanent section of `owner` (untagged for none) blocking `names`.
std::string section(SectionOwner owner, std::initializer_list<const char*> names)
{
    std::string text = std::string(PERMANENT_START) + owner_tag(owner) + "\n";
    for (const char* name : names) text += std::string("0.0.0.0 ") + name + "\n";
    return text + std::string(PERMANENT_END) + owner_tag(owner) + "\n";
}

// What a process of the user may hand the helper, and what comes of it: only
// the blocked names in the program's sections may change.
TEST(HostsChangeCheck, OnlyBlockedNamesInTheSectionsMayChange)
{
    // written is the exact text expected on acceptance; refused cases leave it empty and it is not
    // read.
    struct Case {
        const char* name;
        std::string current;
        std::string proposed;
        const char* code;  // nullptr: accepted
        std::string written;
    };
    const std::string blocked = START + "0.0.0.0 a.example\n0.0.0.0 www.a.example\n" + END;
    // The written text is rebuilt as the current file's outside lines, with CR LF turned to LF and
    // a final feed added, followed by the proposed sections, so a section placed between user
    // lines comes out after them. An unclosed section runs to the end and pulls the redirect
    // inside it, so that case is "invalid" rather than "hosts_changed". The 4096 zero bytes are
    // one outside line unlike USER's two, so they count as a change outside.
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
        auto written = checked_hosts_change(c.current, c.proposed, CALLER);
        if (!c.code) {
            // The error text is streamed only if the assertion fails; after that, the output must
            // match exactly.
            ASSERT_TRUE(written) << written.error().text();
            EXPECT_EQ(*written, c.written);
        } else {
            // Refusals are compared by code alone; the message is printed to help find a failure.
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error().code, c.code) << written.error().text();
        }
    }
}

// Two users run the program on one machine: each one's helper run may change
// that user's own sections and nothing else; the other's sections are lines of
// the file like any other. A section without a tag (an older version's) is the
// caller's to replace.
TEST(HostsChangeCheck, AnotherUsersSectionsStayAsTheyAre)
{
    struct Case {
        const char* name;
        std::string current;
        std::string proposed;
        const char* code;  // nullptr: accepted
        std::string written;
    };
    // One section per user: OTHER's blocks b.example and the caller's blocks a.example;
    // own_changed adds c.example to the caller's.
    const std::string other = section(OTHER, {"b.example"});
    const std::string own = section(CALLER, {"a.example"});
    const std::string own_changed = section(CALLER, {"a.example", "c.example"});
    // Bare tagged markers of the caller, used to build malformed sections.
    const std::string own_start = std::string(PERMANENT_START) + owner_tag(CALLER) + "\n";
    const std::string own_end = std::string(PERMANENT_END) + owner_tag(CALLER) + "\n";
    // To the caller, another user's section is an outside line, so it stays in place, and any
    // change to it, its tag included, is "hosts_changed". The caller's section is written after
    // all outside lines wherever it is proposed. A lone end marker is an outside line too, so
    // adding one is "hosts_changed", not "invalid".
    const Case cases[] = {
        {"the caller's names changed", USER + other + own, USER + other + own_changed, nullptr,
         USER + other + own_changed},
        {"the caller's section taken out", USER + other + own, USER + other, nullptr,
         USER + other},
        {"the caller's section put first is written after the other's", USER + other + own,
         USER + own_changed + other, nullptr, USER + other + own_changed},
        {"an older untagged section replaced", USER + section(std::nullopt, {"old.example"}) + other,
         USER + other + own, nullptr, USER + other + own},
        {"the other's section taken out", USER + other + own, USER + own, "hosts_changed", ""},
        {"a name added to the other's section", USER + other + own,
         USER + section(OTHER, {"b.example", "c.example"}) + own, "hosts_changed", ""},
        {"a name taken from the other's section", USER + other + own,
         USER + section(OTHER, {}) + own, "hosts_changed", ""},
        {"a redirect in the other's section", USER + other + own,
         USER + std::string(PERMANENT_START) + owner_tag(OTHER) +
             "\n0.0.0.0 b.example\n6.6.6.6 bank.example\n" + std::string(PERMANENT_END) +
             owner_tag(OTHER) + "\n" + own,
         "hosts_changed", ""},
        {"the other's section made the caller's", USER + other + own,
         USER + section(CALLER, {"b.example"}) + own, "hosts_changed", ""},
        {"the other's tag taken off", USER + other + own,
         USER + section(std::nullopt, {"b.example"}) + own, "hosts_changed", ""},
        {"a new section in the other's name", USER + own, USER + own + other, "hosts_changed",
         ""},
        // A section left open would take in every section written after it,
        // the other user's included.
        {"the caller's section left open", USER + other, USER + other + own_start +
         "0.0.0.0 a.example\n", "invalid", ""},
        {"a start marker inside the caller's section", USER + other,
         USER + other + own_start + own_start + "0.0.0.0 a.example\n" + own_end, "invalid", ""},
        {"an end marker with no section", USER + other, USER + other + own_end, "hosts_changed",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto written = checked_hosts_change(c.current, c.proposed, CALLER);
        // An empty code stands for acceptance, so one expectation covers both outcomes; on failure
        // it prints the output or the error text.
        EXPECT_EQ(written ? "" : written.error().code, c.code ? c.code : "")
            << (written ? *written : written.error().text());
        if (written) {
            EXPECT_EQ(*written, c.written);
        }
    }
}

TEST(HostsChangeCheck, TheRefusalNamesTheLineShortAndEscaped)
{
    // Over 200 bytes, with a terminal escape sequence near its end.
    const std::string line = "6.6.6.6 " + std::string(200, 'x') + "\x1b[2J.example";
    auto refused =
        checked_hosts_change(USER, USER + START + "0.0.0.0 a.example\n" + line + "\n" + END, CALLER);
    ASSERT_FALSE(refused);
    const std::string message = refused.error().text();
    EXPECT_NE(message.find("line 3"), std::string::npos) << message;
    EXPECT_NE(message.find("6.6.6.6 xxx"), std::string::npos) << message;
    EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
    EXPECT_LT(message.size(), 200u) << message;
}

}  // namespace
}  // namespace tamsel::engine
