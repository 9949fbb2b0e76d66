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

}  // namespace
}  // namespace tamsel
