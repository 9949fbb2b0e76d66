/*
 * Checks that new_uuid_v4 produces version-4 identifiers as lower-case hyphenated text, and that
 * 200 calls give 200 distinct strings. The helper is_v4_text does the format check, and the last
 * assertion checks that the helper itself rejects upper-case hex digits.
 */
#include "base/uuid.hpp"
#include "support/testing.hpp"

#include <set>

namespace tamsel {
namespace {

// xxxxxxxx-xxxx-4xxx-Yxxx-xxxxxxxxxxxx with lower-case hex digits and Y one of 8, 9, a, b.
bool is_v4_text(const std::string& id)
{
    // Index 14 holds the first digit of the third group and index 19 the first digit of the
    // fourth. The version and variant digits are tested here; the loop below then checks every
    // character's class.
    if (id.size() != 36 || id[14] != '4' || std::string("89ab").find(id[19]) == std::string::npos)
        return false;
    for (size_t i = 0; i < id.size(); ++i) {
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        char c = id[i];
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

TEST(Uuid, VersionFourLowerCaseWithHyphensAndUnique)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string id = new_uuid_v4();
        EXPECT_TRUE(is_v4_text(id)) << id;
        seen.insert(id);
    }
    // A duplicate would collapse in the set, so 200 entries means no two of the 200 identifiers
    // matched.
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_FALSE(is_v4_text("3F1C2A9E-7B4D-4C1E-9A2B-5D6E7F8A9B0C"));
}

}  // namespace
}  // namespace tamsel
