#include "base/text_case.hpp"

#include "support/testing.hpp"

namespace tamsel {
namespace {

TEST(TextCase, UpperFirstChangesOnlyTheFirstCharacter)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"reddit", "Reddit"},
        {"eBay", "EBay"},
        {"", ""},
        {"9gag", "9gag"},
        {"\xC3\xA9tsy", "\xC3\x89tsy"},  // é -> É
        {"\xC3\x9F"
         "ab",
         "SSab"},                                  // ß -> SS
        {"\xEF\xAC\x81le", "FIle"},                // the ligature fi -> FI
        {"\xD0\xB4\xD0\xB0", "\xD0\x94\xD0\xB0"},  // Cyrillic д -> Д, the rest unchanged
        {"\xFF"
         "abc",
         "\xFF"
         "abc"},           // not UTF-8: unchanged
        {"\xC3", "\xC3"},  // cut short: unchanged
    };
    for (const auto& c : cases) EXPECT_EQ(upper_first(c.in), c.out) << c.in;
}

TEST(TextCase, LowerFirstAndUpperCaseTests)
{
    EXPECT_EQ(lower_first("Write"), "write");
    EXPECT_EQ(lower_first("\u00c9cole"), "\u00e9cole");
    EXPECT_EQ(lower_first("\u0130x"), "i\u0307x");  // dotted capital I -> i + combining dot
    EXPECT_EQ(lower_first("\xFF"
                          "A"),
              "\xFF"
              "A");
    EXPECT_EQ(lower_first(""), "");

    EXPECT_TRUE(is_upper_at("PR", 1));
    EXPECT_TRUE(is_upper_at("a\u00c9", 1));
    EXPECT_TRUE(is_upper_at("\u00e9\u0414", 1));  // counted in characters, not bytes
    EXPECT_FALSE(is_upper_at("Pr", 1));
    EXPECT_FALSE(is_upper_at("P1", 1));
    EXPECT_FALSE(is_upper_at("P", 1));
    EXPECT_FALSE(is_upper_at("P\xFF", 1));
}

TEST(TextCase, ToLowerMapsEveryCharacter)
{
    EXPECT_EQ(to_lower("HTTPS://WWW.Example.COM"), "https://www.example.com");
    EXPECT_EQ(to_lower("\u00c9COLE \u0414\u0410"), "\u00e9cole \u0434\u0430");
    EXPECT_EQ(to_lower("\u212a"), "k");            // the Kelvin sign lowers to ASCII
    EXPECT_EQ(to_lower("A\u0130B"), "ai\u0307b");  // one character to two
    EXPECT_EQ(to_lower(std::string("A\xFF") + "B\xC3"),
              std::string("a\xFF") + "b\xC3");  // stray bytes kept in place
    EXPECT_EQ(to_lower(""), "");
}

TEST(TextCase, TrimSpaceRemovesUnicodeWhiteSpace)
{
    EXPECT_EQ(trim_space(" \t a b \n"), "a b");
    EXPECT_EQ(trim_space("\u00a0\u3000x\u2003"), "x");
    EXPECT_EQ(trim_space("\u00a0"), "");
    EXPECT_EQ(trim_space("x\xA0"), "x\xA0");  // a lone continuation byte is not a space
    EXPECT_EQ(trim_space("\u00e9"), "\u00e9");
}

TEST(TextCase, FirstCharsCountsCharactersNotBytes)
{
    EXPECT_EQ(first_chars("abc", 2), "ab");
    EXPECT_EQ(first_chars("abc", 3), "abc");
    EXPECT_EQ(first_chars("abc", 9), "abc");
    EXPECT_EQ(first_chars("abc", 0), "");
    // Two-, three- and four-byte characters are never cut in the middle.
    EXPECT_EQ(first_chars("\u00e9\u20ac\U0001F600x", 3), "\u00e9\u20ac\U0001F600");
    EXPECT_EQ(first_chars("\U0001F600\U0001F600", 1), "\U0001F600");
}

}  // namespace
}  // namespace tamsel
