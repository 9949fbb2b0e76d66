// The reason of an unblock request or an early end.

#include "commands/unblock_reason.hpp"

#include "support/testing.hpp"

namespace tamsel::commands {
namespace {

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
