#include "base/percent_encode.hpp"

#include <string_view>

#include "support/testing.hpp"

namespace tamsel {
namespace {

TEST(PercentEncode, KeepsOnlyUnreservedBytesAndThoseAskedFor)
{
    struct Case {
        std::string_view text;
        std::string_view keep;
        std::string_view encoded;
    };
    const Case cases[] = {
        {"AZaz09-._~", "", "AZaz09-._~"},
        // Reserved and other ASCII bytes, upper-case hex.
        {"a b/c?d=e&f#g+h%", "", "a%20b%2Fc%3Fd%3De%26f%23g%2Bh%25"},
        // Each byte of a multi-byte character, none sign-extended.
        {"\xc3\xa9\xff", "", "%C3%A9%FF"},
        {std::string_view("\0x", 2), "", "%00x"},
        // A path keeps its slashes, and only those.
        {"/a b//c?", "/", "/a%20b//c%3F"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(percent_encode(c.text, c.keep), c.encoded) << c.text;
}

}  // namespace
}  // namespace tamsel
