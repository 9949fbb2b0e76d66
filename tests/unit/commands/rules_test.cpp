// The checks shared by several commands.

#include "commands/alarm_rules.hpp"
#include "commands/request_rules.hpp"
#include "support/testing.hpp"

namespace tamsel::commands {
namespace {

TEST(CheckBlockMinutes, FiveToSevenHundredTwentyInclusive)
{
    for (uint32_t ok : {5u, 30u, 720u}) EXPECT_OK(check_block_minutes(ok));
    for (uint32_t bad : {0u, 4u, 721u, 4294967295u}) {
        auto r = check_block_minutes(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error().text(), "invalid: A block lasts 5 minutes to 12 hours.");
    }
}

TEST(CheckReason, TrimsThenCountsCharacters)
{
    // No-break and ideographic spaces are white space too.
    EXPECT_EQ(check_reason("\t need to pay a bill \n").value(), "need to pay a bill");
    EXPECT_EQ(check_reason("\xc2\xa0rent\xe3\x80\x80").value(), "rent");
    EXPECT_EQ(check_reason("a b").value(), "a b");

    for (const char* blank : {"", "   ", "\n\t", "\xe3\x80\x80"})
        EXPECT_EQ(check_reason(blank).error().text(), "invalid: Say why in a few words.");

    // Characters, not bytes: 2000 two-byte letters pass, one more does not.
    std::string letters;
    for (int i = 0; i < 2000; ++i) letters += "\xc3\xa9";
    EXPECT_OK(check_reason("  " + letters + "  "));
    EXPECT_EQ(check_reason(letters + "x").error().text(),
              "invalid: Keep the reason under 2000 characters.");
}

}  // namespace
}  // namespace tamsel::commands
